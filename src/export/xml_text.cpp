/*
 * Escapes UTF-16 text and encodes it as UTF-8 in a single pass, appending to the caller's buffer.
 * Surrogate pairs are joined first, so the filter and the encoder both work on whole code points.
 */
#include "export/xml_text.h"

namespace tambelio {

namespace {

bool isAllowedInXml(char32_t c) {
    if (c < 0x20) {
        return c == 0x09 || c == 0x0A || c == 0x0D;
    }
    // Valid pairs are already joined when this runs, so a value in the surrogate range is a lone
    // half.
    return !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

// Picks the shortest form for the value, six bits per continuation byte. U+00E9 becomes 0xC3 (0xC0
// | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

void appendXmlText(QByteArray& out, QStringView text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (c) {
            case U'&':
                out.append("&amp;");
                break;
            case U'<':
                out.append("&lt;");
                break;
            case U'>':
                out.append("&gt;");
                break;
            default:
                // A forbidden character is dropped without a replacement, and the text around it
                // closes up.
                if (isAllowedInXml(c)) {
                    appendUtf8(out, c);
                }
        }
    }
}

}  // namespace tambelio
