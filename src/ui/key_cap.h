#pragma once

class QAbstractButton;
class QString;

namespace tambelio {

// Shows the key that triggers `button` as a small key cap at its right edge, so that a guard
// learns the shortcut by looking.
void addKeyCap(QAbstractButton* button, const QString& key);

}  // namespace tambelio
