#pragma once

class QLineEdit;

namespace tambelio {

// Makes `field` start each typed word with a capital letter, as a phone keyboard does for
// names: a lower-case letter typed at the start of the text or after a space comes out in
// upper case. Text pasted or set by the program is left as it is.
void capitaliseWords(QLineEdit* field);

}  // namespace tambelio
