/*
 * Fits glyph runs into a given width by measuring them through the document. Wrapping visits the
 * words in order and grows an open line, given by its start, end and width, until the next word no
 * longer fits; elision drops glyphs from the end until the rest leaves room for the ellipsis.
 * Every comparison adds the same slack to the limit.
 */
#include "export/pdf_text_layout.h"

namespace tambelio {

namespace {

// "…" in WinAnsi.
constexpr unsigned char kEllipsis = 0x85;

// Bounds of the maximal runs of non-space glyphs of a text.
template <typename Visit>
void forEachWord(const PdfText& text, Visit visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text.isSpace(pos)) {
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < text.size() && !text.isSpace(pos)) {
            ++pos;
        }
        // Trailing spaces bring both positions to the end of the text, and no empty word is
        // reported.
        if (pos > start) {
            visit(start, pos);
        }
    }
}

}  // namespace

double PdfTextLayout::width(const PdfText& text, const PdfTextStyle& style, std::size_t from,
                            std::size_t to) {
    return m_doc.width(text, style.font, style.size, from, to);
}

PdfLines PdfTextLayout::wrap(const PdfText& text, const PdfTextStyle& style, double maxWidth) {
    // A text that fits keeps all its spaces, leading and trailing ones included.
    if (width(text, style) <= maxWidth + kPdfLayoutSlack) {
        return {text};
    }
    PdfLines lines;
    bool open = false;
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;
    double lineWidth = 0;
    forEachWord(text, [&](std::size_t start, std::size_t end) {
        if (open) {
            // The word joins the line with the spaces before it, or opens the next one.
            const double extended = lineWidth + width(text, style, lineEnd, end);
            // With a limit of 100, a line of 60, a space of 3 and a word of 40 give 103, so the
            // word starts a new line and the space is dropped.
            if (extended <= maxWidth + kPdfLayoutSlack) {
                lineEnd = end;
                lineWidth = extended;
                return;
            }
            lines.push_back(text.mid(lineStart, lineEnd));
        }
        open = true;
        lineStart = start;
        lineWidth = 0;
        for (std::size_t i = start; i < end; ++i) {
            const double glyph = width(text, style, i, i + 1);
            // The first glyph of a line is accepted whatever its width, so a limit narrower than
            // one glyph still makes progress and yields no empty line. After a cut, the width
            // restarts and ends as that of the last piece, which the next word may join.
            if (i > lineStart && lineWidth + glyph > maxWidth + kPdfLayoutSlack) {
                lines.push_back(text.mid(lineStart, i));
                lineStart = i;
                lineWidth = 0;
            }
            lineWidth += glyph;
        }
        lineEnd = end;
    });
    if (open) {
        lines.push_back(text.mid(lineStart, lineEnd));
    }
    // A text of spaces only, too wide for the line, has no word and gives one empty line.
    if (lines.empty()) {
        lines.emplace_back();
    }
    return lines;
}

PdfText PdfTextLayout::elide(const PdfText& text, const PdfTextStyle& style, double maxWidth) {
    if (width(text, style) <= maxWidth + kPdfLayoutSlack) {
        return text;
    }
    return cutWithEllipsis(text, style, maxWidth);
}

PdfText PdfTextLayout::cutWithEllipsis(const PdfText& text, const PdfTextStyle& style,
                                       double maxWidth) {
    PdfText ellipsis;
    ellipsis.append(kEllipsis, false);
    // This is negative when the limit is narrower than the ellipsis; the loop then stops at zero
    // glyphs and the result is the ellipsis alone.
    const double room = maxWidth - width(ellipsis, style);
    std::size_t end = text.size();
    while (end > 0 && width(text, style, 0, end) > room + kPdfLayoutSlack) {
        --end;
    }
    while (end > 0 && text.isSpace(end - 1)) {
        --end;
    }
    PdfText cut = text.mid(0, end);
    cut.append(ellipsis, 0, 1);
    return cut;
}

}  // namespace tambelio
