#pragma once

#include <QStringView>
#include <cstddef>
#include <string>
#include <vector>

// Text as the standard PDF fonts print it, without embedding a font: one byte per glyph,
// a WinAnsi (Windows-1252) code for Helvetica or, for the arrows that WinAnsi lacks, a code
// of the Symbol font.
namespace tambelio {

class PdfText {
public:
    PdfText() = default;

    std::size_t size() const { return m_codes.size(); }
    bool isEmpty() const { return m_codes.empty(); }
    unsigned char code(std::size_t i) const { return static_cast<unsigned char>(m_codes[i]); }
    bool isSymbol(std::size_t i) const { return !m_symbol.empty() && m_symbol[i]; }
    bool hasSymbols() const { return !m_symbol.empty(); }
    // A space between words (never a Symbol glyph).
    bool isSpace(std::size_t i) const { return m_codes[i] == ' ' && !isSymbol(i); }
    // The codes, for a run that holds no Symbol glyph.
    const std::string& codes() const { return m_codes; }

    void append(unsigned char code, bool symbol);
    // Glyphs [from, to) of `other`.
    void append(const PdfText& other, std::size_t from, std::size_t to);
    PdfText mid(std::size_t from, std::size_t to) const;

    bool operator==(const PdfText&) const = default;

private:
    std::string m_codes;
    // Empty while no glyph comes from Symbol; otherwise one flag per glyph.
    std::vector<bool> m_symbol;
};

// Each character as its WinAnsi code; the arrows ← ↑ → ↓ ↔ ⇐ ⇑ ⇒ ⇓ ⇔ from Symbol; the other
// spaces of Unicode as a plain space. Anything else — a character outside WinAnsi, an emoji,
// a lone surrogate, a control character — prints as "?".
PdfText toPdfText(QStringView text);

}  // namespace tambelio
