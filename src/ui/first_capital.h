#pragma once

class QLineEdit;

namespace tambelio {

// Makes `field` start with a capital letter, as a name does: a lower-case letter typed at the
// start of the text (after spaces at most) comes out in upper case. The rest is kept as typed
// ("Parking du Marché"), and text pasted or set by the program is left as it is.
void capitaliseFirstLetter(QLineEdit* field);

}  // namespace tambelio
