/*
 * Builds a grid of checkable buttons, shows it in a dialog and turns the dialog's string result
 * back into a choice. A clicked chip closes the dialog with its text behind a marker prefix; the
 * coroutine then strips the prefix. A result without it, such as the cancel button's key, becomes
 * nullopt.
 */
#include "ui/chip_dialog.h"

#include <QGridLayout>
#include <QPushButton>

#include "ui/overlay_dialog.h"

namespace tambelio {

namespace {
constexpr int kPerRow = 4;
// Dialog results of chips, apart from the keys of the dialog's own buttons.
const QString kChosen = QStringLiteral("chosen:");

OverlayDialog* dialogAbove(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<OverlayDialog*>(w)) {
            return dialog;
        }
    }
    return nullptr;
}
}  // namespace

QCoro::Task<std::optional<QString>> pickChoice(QWidget* anchor, const QString& title,
                                               const QStringList& choices, const QString& current,
                                               const QString& keyPrefix) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("choice-chips"));
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < choices.size(); ++i) {
        const QString& choice = choices[i];
        auto* chip = new QPushButton(choice, body);
        chip->setObjectName(keyPrefix + choice);
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setChecked(choice == current);
        chip->setCursor(Qt::PointingHandCursor);
        // The dialog is looked up at click time, since the chips are connected before their body
        // is handed to showDialog.
        QObject::connect(chip, &QPushButton::clicked, chip, [chip, choice] {
            // A click toggles a checkable button, so clicking the current choice would otherwise
            // show it unselected.
            chip->setChecked(true);
            if (OverlayDialog* dialog = dialogAbove(chip)) {
                dialog->close(kChosen + choice);
            }
        });
        // With four per row, index 5 lands in row 1, column 1.
        grid->addWidget(chip, i / kPerRow, i % kPerRow);
    }
    const QList<DialogAction> actions{
        {QStringLiteral("Annuler"), QStringLiteral("choice-cancel"), QStringLiteral("text")}};
    const QString key = co_await showDialog(anchor, title, body, actions);
    if (!key.startsWith(kChosen)) {
        co_return std::nullopt;
    }
    // An empty choice comes back as an empty string, distinct from nullopt.
    co_return key.mid(kChosen.size());
}

}  // namespace tambelio
