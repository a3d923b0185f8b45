/*
 * Turns Unicode text into one-byte glyph codes for the standard PDF fonts. The text is first
 * composed, so that a letter and its accent become one character, then read code point by code
 * point, and each one adds exactly one glyph, if only a question mark. PdfText keeps the codes in
 * one string and creates its per-glyph font flags only when the first Symbol glyph arrives; from
 * then on both grow together.
 */
#include "export/pdf_text.h"

#include <QString>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tambelio {

namespace {

constexpr unsigned char kUnknown = '?';

// Windows-1252 places these characters in 0x80 to 0x9F, where Latin-1 has control codes.
constexpr std::array<std::pair<char16_t, unsigned char>, 27> kWinAnsiExtras{{
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
}};

// Codes of the Symbol font's built-in encoding.
constexpr std::array<std::pair<char16_t, unsigned char>, 10> kSymbolArrows{{
    {0x2190, 0xAC},  // arrowleft
    {0x2191, 0xAD},  // arrowup
    {0x2192, 0xAE},  // arrowright
    {0x2193, 0xAF},  // arrowdown
    {0x2194, 0xAB},  // arrowboth
    {0x21D0, 0xDC},  // arrowdblleft
    {0x21D1, 0xDD},  // arrowdblup
    {0x21D2, 0xDE},  // arrowdblright
    {0x21D3, 0xDF},  // arrowdbldown
    {0x21D4, 0xDB},  // arrowdblboth
}};

std::optional<unsigned char> lookUp(const auto& table, char32_t c) {
    const auto* found = std::find_if(table.begin(), table.end(),
                                     [c](const auto& entry) { return entry.first == c; });
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool isUnicodeSpace(char32_t c) {
    return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

void appendCodePoint(PdfText& out, char32_t c) {
    // These two ranges have the same values in Latin-1 and WinAnsi, so the code point is the byte.
    // U+00A0 passes here as 0xA0, which isSpace does not count as a space, so lines do not break
    // there.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
        out.append(static_cast<unsigned char>(c), false);
    } else if (const auto code = lookUp(kWinAnsiExtras, c)) {
        out.append(*code, false);
    } else if (const auto arrow = lookUp(kSymbolArrows, c)) {
        out.append(*arrow, true);
    } else if (isUnicodeSpace(c)) {
        out.append(' ', false);
    } else {
        out.append(kUnknown, false);
    }
}

// Accents typed as a letter and a combining mark become the single accented letter.
bool mayCombine(QStringView text) {
    // Combining marks start at U+0300, so plain Latin-1 text skips the cost of normalizing. Other
    // high characters also pass this test, which only costs a needless normalization.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0300; });
}

}  // namespace

void PdfText::append(unsigned char code, bool symbol) {
    // The first Symbol glyph gives every earlier glyph a false flag. After "ab", an arrow makes
    // the flags false, false, then true.
    if (symbol && m_symbol.empty()) {
        m_symbol.assign(m_codes.size(), false);
    }
    m_codes.push_back(static_cast<char>(code));
    if (!m_symbol.empty()) {
        m_symbol.push_back(symbol);
    }
}

void PdfText::append(const PdfText& other, std::size_t from, std::size_t to) {
    if (!other.hasSymbols() && !hasSymbols()) {
        m_codes.append(other.m_codes, from, to - from);
        return;
    }
    // Going glyph by glyph keeps the flags in step, and a slice without arrows taken from a text
    // with arrows still ends up with no flags. Indices are not checked here: `to` must not exceed
    // the size of `other`.
    for (std::size_t i = from; i < to; ++i) {
        append(other.code(i), other.isSymbol(i));
    }
}

PdfText PdfText::mid(std::size_t from, std::size_t to) const {
    PdfText part;
    part.append(*this, from, to);
    return part;
}

PdfText toPdfText(QStringView text) {
    QString composed;
    if (mayCombine(text)) {
        composed = text.toString().normalized(QString::NormalizationForm_C);
        // The view now points into `composed`, which therefore has to live until the loop ends.
        text = composed;
    }
    PdfText out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendCodePoint(out, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            out.append(kUnknown, false);
        } else {
            appendCodePoint(out, c.unicode());
        }
    }
    return out;
}

}  // namespace tambelio
