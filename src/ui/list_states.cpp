/*
 * Places a spinner and at most one empty state in a layout on the list's viewport. A failure is
 * shown as an empty state too, so it replaces a former one through setEmpty. Loading and empty are
 * switched apart: neither setter hides the other's widget.
 */
#include "ui/list_states.h"

#include <QAbstractScrollArea>
#include <QVBoxLayout>

#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

ListStates::ListStates(QAbstractScrollArea* list, const QString& prefix)
    : QObject(list),
      m_prefix(prefix),
      m_layout(new QVBoxLayout(list->viewport())),
      m_spinner(new Spinner(QColor::fromRgb(colors::kBrandNavy))) {
    m_layout->setContentsMargins(16, 4, 16, 16);
    m_spinner->setObjectName(prefix + QStringLiteral("-spinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(m_spinner, 1, Qt::AlignCenter);
}

void ListStates::setLoading(bool loading) {
    m_spinner->setVisible(loading);
}

void ListStates::setEmpty(EmptyState* state) {
    // The old state goes first, so `state` must be a new widget or null, not the one now shown.
    delete m_empty;
    m_empty = state;
    if (state == nullptr) {
        return;
    }
    state->setObjectName(m_prefix + QStringLiteral("-empty"));
    state->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(state, 1);
    state->show();
}

void ListStates::setFailure(const QString& error) {
    const QString message =
        error + QStringLiteral("\nTirez la liste vers le bas ou appuyez sur F5 pour réessayer.");
    // A reload that fails with the same text keeps the widget in place instead of rebuilding it.
    if (m_empty == nullptr || m_empty->message() != message) {
        setEmpty(new EmptyState(icons::kWarning, QStringLiteral("Chargement impossible"), message));
    }
}

}  // namespace tambelio
