#pragma once

#include <QByteArray>
#include <QStringView>

namespace tambelio {

// Appends `text` as UTF-8 element content: "&", "<" and ">" as entities, quotes as they are,
// and the characters XML 1.0 forbids (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE, U+FFFF) left out, so that the document always
// parses whatever a guard typed.
void appendXmlText(QByteArray& out, QStringView text);

}  // namespace tambelio
