/*
 * Shows a card with a title, a body and action buttons, and turns the button pressed into the
 * result of a coroutine. A click closes the overlay with the action's key, which travels through
 * the channel to the waiting showDialog and comes back as a string. The card is placed again when
 * the overlay is resized or its own content changes.
 */
#include "ui/overlay_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/error_hooks.h"
#include "ui/animation.h"
#include "ui/result_channel.h"

namespace tambelio {

OverlayDialog::OverlayDialog(QWidget* anchor, const QString& title, QWidget* body,
                             const QList<DialogAction>& actions)
    : Overlay(anchor), m_card(new QWidget(this)) {
    setObjectName(QStringLiteral("dialog"));
    m_card->setObjectName(QStringLiteral("dialog-card"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(14);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, m_card);
        heading->setObjectName(QStringLiteral("dialog-title"));
        heading->setWordWrap(true);
        layout->addWidget(heading);
    }
    if (body != nullptr) {
        // The layout hands the body to the card, so it is deleted with the dialog.
        layout->addWidget(body);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const DialogAction& action : actions) {
        auto* button = new QPushButton(action.text, m_card);
        button->setObjectName(action.key);
        button->setProperty("variant",
                            action.variant.isEmpty() ? QStringLiteral("text") : action.variant);
        connect(button, &QPushButton::clicked, this,
                guarded([this, key = action.key, accept = action.accept] {
                    // Keeps `accept` from running again during the closing animation; the check
                    // inside close() comes too late for that.
                    if (isClosing()) {
                        return;
                    }
                    // An action without `accept` closes at once; one whose `accept` returns false
                    // leaves the dialog open.
                    if (!accept || accept()) {
                        close(key);
                    }
                }));
        row->addWidget(button);
    }
    layout->addLayout(row);
    // The card follows its content: an error line shown later makes it taller.
    m_card->installEventFilter(this);
    place();
    show();
    raise();
    focusFirst();
    anim::fadeSlideIn(m_card, QPointF(0.0, 0.04), 200);
}

QPushButton* OverlayDialog::button(const QString& key) const {
    return m_card->findChild<QPushButton*>(key);
}

QRect OverlayDialog::panelRect() const {
    return m_card->geometry();
}

void OverlayDialog::place() {
    // Leaves 24 pixels on each side, within 200 to 420: an overlay 360 wide gives a card of 312,
    // one 600 wide gives 420, one 220 wide gives 200.
    const int w = std::min(width() - 48, 420);
    m_card->setFixedWidth(std::max(w, 200));
    // heightForWidth is -1 when nothing in the card wraps; the size hint then gives the height.
    const int h = m_card->heightForWidth(m_card->width()) > 0
                      ? m_card->heightForWidth(m_card->width())
                      : m_card->sizeHint().height();
    m_card->setGeometry((width() - m_card->width()) / 2, (height() - h) / 2, m_card->width(), h);
}

void OverlayDialog::resizeEvent(QResizeEvent* event) {
    Overlay::resizeEvent(event);
    place();
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card && event->type() == QEvent::LayoutRequest) {
        place();
    }
    // The host's events arrive in this filter too, and the base call is what resizes the overlay
    // with its host.
    return Overlay::eventFilter(watched, event);
}

QCoro::Task<QString> showDialog(QWidget* anchor, const QString& title, QWidget* body,
                                const QList<DialogAction>& actions) {
    // `title` and `actions` are references, so they are used before the first co_await, after
    // which the caller's objects may be gone.
    auto* dialog = new OverlayDialog(anchor, title, body, actions);
    // Held here because the dialog may be deleted before this coroutine ends.
    const std::shared_ptr<ResultChannel> channel = dialog->channel();
    const QVariant result = co_await waitForResult(channel);
    // Closing without result leaves an invalid QVariant, which reads as an empty string.
    co_return result.toString();
}

QCoro::Task<QString> showDialog(QWidget* anchor, const QString& title, const QString& message,
                                const QList<DialogAction>& actions) {
    auto* body = new QLabel(message);
    body->setObjectName(QStringLiteral("dialog-message"));
    body->setWordWrap(true);
    // A QLabel pointer selects the widget overload, so this does not call itself.
    auto task = showDialog(anchor, title, body, actions);
    const QString key = co_await std::move(task);
    co_return key;
}

}  // namespace tambelio
