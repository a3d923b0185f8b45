/*
 * Replaces text unit by unit with 7-bit ASCII, so the output has as many units as the input;
 * toPrinterRow runs that pass first and then masks the control characters it lets through.
 */
#include "tickets/printer_ascii.h"

namespace tambelio {

namespace {

char16_t asciiFor(char16_t c) {
    switch (c) {
        case u'é':
        case u'è':
        case u'ê':
        case u'ë':
            return u'e';
        case u'à':
        case u'â':
            return u'a';
        case u'î':
        case u'ï':
            return u'i';
        case u'ô':
        case u'°':
            return u'o';
        case u'ù':
        case u'û':
            return u'u';
        case u'ç':
            return u'c';
        case u'É':
        case u'È':
        case u'Ê':
            return u'E';
        case u'À':
            return u'A';
        case u'Ç':
            return u'C';
        case u'Ô':
            return u'O';
        default:
            return c > 127 ? u'?' : c;
    }
}

}  // namespace

QString toPrinterAscii(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[i] = QChar(asciiFor(text[i].unicode()));
    }
    return out;
}

QString toPrinterRow(const QString& text) {
    QString out = toPrinterAscii(text);
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = u'?';
        }
    }
    return out;
}

}  // namespace tambelio
