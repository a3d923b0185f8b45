#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;

namespace tambelio {

class Spinner;

// The pieces of a button whose icon gives way to a spinner while its work runs.
struct BusyButtonParts {
    QLabel* icon;
    Spinner* spinner;
};

// Lays out `button` as icon (or spinner, shown by the caller) and bold text, centred; the
// pieces are named `key` + "-icon", "-spinner", "-text" and let clicks through to the button.
BusyButtonParts fillBusyButton(QPushButton* button, const QString& key, const QString& text,
                               char16_t iconCodePoint, const QColor& spinnerColor);

}  // namespace tambelio
