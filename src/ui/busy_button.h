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

// Lays out `button` (named `key`, with a pointing hand) as icon (or spinner, hidden until the
// caller shows it) and bold text, centred; the pieces are named `key` + "-icon", "-spinner",
// "-text" and let clicks through to the button.
BusyButtonParts fillBusyButton(QPushButton* button, const QString& key, const QString& text,
                               char16_t iconCodePoint, const QColor& spinnerColor);

}  // namespace tambelio
