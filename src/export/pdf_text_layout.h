#pragma once

#include <cstddef>
#include <vector>

#include "export/pdf_document.h"
#include "export/pdf_text.h"

// Text fitted into boxes of a given width, measured with the fonts of one document: wrapped
// into lines, or cut with "…".
namespace tambelio {

// Lengths computed in floating point are compared with this much slack, so that a text
// measured exactly as wide as its box still fits.
inline constexpr double kPdfLayoutSlack = 0.01;

struct PdfTextStyle {
    // Lines of text are this many times their size apart.
    static constexpr double kLineSpacing = 1.2;

    PdfFont font;
    double size;
    PdfColor color;

    constexpr double lineHeight() const { return size * kLineSpacing; }
};

using PdfLines = std::vector<PdfText>;

class PdfTextLayout {
public:
    // The document measures (and loads the Symbol font for a text with arrows): it must outlive
    // this object.
    explicit PdfTextLayout(PdfDocument& doc) : m_doc(doc) {}

    // Width in points of glyphs [from, to) of `text`.
    double width(const PdfText& text, const PdfTextStyle& style, std::size_t from = 0,
                 std::size_t to = PdfDocument::kToEnd);

    // Greedy word wrap; a word wider than a line is cut between two glyphs. Spaces where a
    // line breaks are dropped; never less than one line.
    PdfLines wrap(const PdfText& text, const PdfTextStyle& style, double maxWidth);

    // The text as it is when it fits, otherwise cut with "…" (see cutWithEllipsis).
    PdfText elide(const PdfText& text, const PdfTextStyle& style, double maxWidth);

    // The text cut so that it and a final "…" fit in `maxWidth`, even when it already fitted:
    // the mark of a text whose end was left out. Spaces before the "…" are dropped.
    PdfText cutWithEllipsis(const PdfText& text, const PdfTextStyle& style, double maxWidth);

private:
    PdfDocument& m_doc;
};

}  // namespace tambelio
