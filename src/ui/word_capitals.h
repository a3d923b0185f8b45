#pragma once

class QLineEdit;

namespace tambelio {

// Upper-cases a letter typed at the start of a word of `field`, as a phone keyboard's
// automatic capitals do for names. Pasted text and letters typed inside a word stay as typed.
void capitaliseWords(QLineEdit* field);

}  // namespace tambelio
