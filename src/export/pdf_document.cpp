/*
 * Draws pages through libharu and returns the finished file as bytes. Shapes and text share the
 * current page and a cache of its fill colour, font and text mode, so addPage must come before any
 * drawing. Glyph widths are read once into tables, which serve both for measuring text and for
 * advancing along a line. Drawing calls do not test for failure themselves: the callback records
 * the error, and a later check, in addPage or save at the latest, throws it.
 */
#include "export/pdf_document.h"

#include <hpdf.h>

#include <QString>
#include <algorithm>
#include <optional>

#include "core/errors.h"

namespace tambelio {

namespace {

// libharu reports its errors through a C callback: no exception may cross it, so the first
// error is kept and raised by our own code afterwards.
struct HaruError {
    HPDF_STATUS code = HPDF_OK;
};

// `data` is the address given to HPDF_New, so the HaruError must not move while the document
// lives; it sits in the heap-allocated Private.
void HPDF_STDCALL keepFirstError(HPDF_STATUS code, HPDF_STATUS /*detail*/, void* data) {
    auto* error = static_cast<HaruError*>(data);
    if (error->code == HPDF_OK) {
        error->code = code;
    }
}

[[noreturn]] void raise(HPDF_STATUS code) {
    // The code is padded to four hex digits: 21 shows as 0x0015.
    throw TambelioError(QStringLiteral("erreur du générateur PDF (code 0x%1)")
                            .arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0')));
}

// Bézier handles of a quarter circle.
constexpr double kArc = 0.5523;

using Widths = std::array<int, 256>;

// Measures each byte code alone, in thousandths of the font size. Code 0 keeps width 0, since text
// reaches libharu as a zero-terminated string.
Widths glyphWidths(HPDF_Font font) {
    Widths widths{};
    for (int code = 1; code < 256; ++code) {
        const HPDF_BYTE byte = static_cast<HPDF_BYTE>(code);
        widths[code] = static_cast<int>(HPDF_Font_TextWidth(font, &byte, 1).width);
    }
    return widths;
}

}  // namespace

struct PdfDocument::Private {
    HaruError error;
    HPDF_Doc doc = nullptr;
    std::array<HPDF_Font, 2> fonts{};
    std::array<Widths, 2> widths{};
    HPDF_Font symbol = nullptr;
    Widths symbolWidths{};

    HPDF_Page page = nullptr;
    double pageHeight = 0;
    // True between BeginText and EndText. libharu refuses path operations inside a text object, so
    // each shape method calls endText first.
    bool inText = false;
    // Empty means the colour of the page is not known, which forces the next setFill to write it.
    std::optional<PdfColor> fillColor;
    HPDF_Font pageFont = nullptr;
    double pageFontSize = 0;

    void check() const {
        if (error.code != HPDF_OK) {
            raise(error.code);
        }
    }

    HPDF_Font font(PdfFont face) const { return fonts[face == PdfFont::bold ? 1 : 0]; }

    // Loaded only for a text that holds an arrow, so other documents list no Symbol font.
    HPDF_Font symbolFont() {
        // Font and width table are filled together, so symbolWidths is valid only after this call.
        // The check comes before measuring, so a font that failed to load is not measured.
        if (symbol == nullptr) {
            symbol = HPDF_GetFont(doc, "Symbol", nullptr);
            check();
            symbolWidths = glyphWidths(symbol);
        }
        return symbol;
    }

    // PDF measures y upwards from the bottom: on a page 842 high, y 100 becomes 742.
    double pdfY(double y) const { return pageHeight - y; }

    void beginText() {
        // Consecutive texts share one text object, which stays open until a shape, a new page or
        // save closes it.
        if (!inText) {
            HPDF_Page_BeginText(page);
            inText = true;
        }
    }

    void endText() {
        if (inText) {
            HPDF_Page_EndText(page);
            inText = false;
        }
    }

    void setFill(PdfColor color) {
        if (fillColor != color) {
            HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(color.r),
                                 static_cast<HPDF_REAL>(color.g), static_cast<HPDF_REAL>(color.b));
            fillColor = color;
        }
    }

    void setFont(HPDF_Font font, double size) {
        if (font != pageFont || size != pageFontSize) {
            HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
            pageFont = font;
            pageFontSize = size;
        }
    }

    // Moves `x` past the run so that the next one starts where this one ends: 2500 units at size
    // 10 advance it by 25 points.
    void showRun(double& x, double baseline, const std::string& codes, HPDF_Font font, double size,
                 const Widths& runWidths) {
        if (codes.empty()) {
            return;
        }
        setFont(font, size);
        HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(pdfY(baseline)),
                          codes.c_str());
        int units = 0;
        for (const char c : codes) {
            // Without the cast, codes above 127 would become negative indexes where char is
            // signed.
            units += runWidths[static_cast<unsigned char>(c)];
        }
        x += units * size / 1000.0;
    }
};

PdfDocument::PdfDocument() : d(std::make_unique<Private>()) {
    d->doc = HPDF_New(keepFirstError, &d->error);
    if (d->doc == nullptr) {
        // The callback may have recorded nothing when creation fails, so an allocation error
        // stands in.
        raise(d->error.code != HPDF_OK ? d->error.code : HPDF_FAILD_TO_ALLOC_MEM);
    }
    HPDF_SetCompressionMode(d->doc, HPDF_COMP_ALL);
    // Index 0 is regular and 1 is bold, in both `fonts` and `widths`; the lookups elsewhere rely
    // on it.
    d->fonts[0] = HPDF_GetFont(d->doc, "Helvetica", "WinAnsiEncoding");
    d->fonts[1] = HPDF_GetFont(d->doc, "Helvetica-Bold", "WinAnsiEncoding");
    d->check();
    d->widths[0] = glyphWidths(d->fonts[0]);
    d->widths[1] = glyphWidths(d->fonts[1]);
}

PdfDocument::~PdfDocument() {
    // Pages and fonts belong to the document and are released with it.
    HPDF_Free(d->doc);
}

double PdfDocument::width(const PdfText& text, PdfFont font, double size, std::size_t from,
                          std::size_t to) {
    // Turns kToEnd into the real length; an empty range gives 0.
    to = std::min(to, text.size());
    const Widths& plain = d->widths[font == PdfFont::bold ? 1 : 0];
    int units = 0;
    if (!text.hasSymbols()) {
        for (std::size_t i = from; i < to; ++i) {
            units += plain[text.code(i)];
        }
    } else {
        // The symbol table must be loaded before it is read, which is why this method is not
        // const.
        d->symbolFont();
        for (std::size_t i = from; i < to; ++i) {
            units += (text.isSymbol(i) ? d->symbolWidths : plain)[text.code(i)];
        }
    }
    return units * size / 1000.0;
}

double PdfDocument::ascent(PdfFont font, double size) const {
    return HPDF_Font_GetAscent(d->font(font)) * size / 1000.0;
}

double PdfDocument::descent(PdfFont font, double size) const {
    // The font gives its descent as a negative number, hence the sign: -200 at size 10 gives 2
    // points.
    return -HPDF_Font_GetDescent(d->font(font)) * size / 1000.0;
}

void PdfDocument::addPage(double width, double height) {
    // The open text object belongs to the old page, so it is closed before d->page changes.
    d->endText();
    d->check();
    d->page = HPDF_AddPage(d->doc);
    HPDF_Page_SetWidth(d->page, static_cast<HPDF_REAL>(width));
    HPDF_Page_SetHeight(d->page, static_cast<HPDF_REAL>(height));
    d->pageHeight = height;
    // A new page starts with its own graphics state. Keeping the old cache would skip the colour
    // or font calls this page needs.
    d->fillColor.reset();
    d->pageFont = nullptr;
    d->pageFontSize = 0;
}

void PdfDocument::fillRect(double x, double y, double width, double height, PdfColor color) {
    d->endText();
    d->setFill(color);
    // libharu places a rectangle by its lower-left corner, so the bottom edge, y + height, is the
    // one converted.
    HPDF_Page_Rectangle(d->page, static_cast<HPDF_REAL>(x),
                        static_cast<HPDF_REAL>(d->pdfY(y + height)), static_cast<HPDF_REAL>(width),
                        static_cast<HPDF_REAL>(height));
    HPDF_Page_Fill(d->page);
}

void PdfDocument::fillRoundedRect(double x, double y, double width, double height, double radius,
                                  PdfColor color) {
    d->endText();
    d->setFill(color);
    const double left = x;
    const double right = x + width;
    const double top = d->pdfY(y);
    const double bottom = d->pdfY(y + height);
    // Caps the radius at half the shorter side so that corners cannot overlap: 100 by 20 with
    // radius 15 uses 10.
    const double r = std::min(radius, std::min(width, height) / 2);
    const double k = r * kArc;
    const auto f = [](double v) { return static_cast<HPDF_REAL>(v); };
    HPDF_Page page = d->page;
    // The outline runs counterclockwise from the bottom edge: right side, top, left side, with one
    // curve per corner. In these flipped coordinates `top` is greater than `bottom`.
    HPDF_Page_MoveTo(page, f(left + r), f(bottom));
    HPDF_Page_LineTo(page, f(right - r), f(bottom));
    HPDF_Page_CurveTo(page, f(right - r + k), f(bottom), f(right), f(bottom + r - k), f(right),
                      f(bottom + r));
    HPDF_Page_LineTo(page, f(right), f(top - r));
    HPDF_Page_CurveTo(page, f(right), f(top - r + k), f(right - r + k), f(top), f(right - r),
                      f(top));
    HPDF_Page_LineTo(page, f(left + r), f(top));
    HPDF_Page_CurveTo(page, f(left + r - k), f(top), f(left), f(top - r + k), f(left), f(top - r));
    HPDF_Page_LineTo(page, f(left), f(bottom + r));
    HPDF_Page_CurveTo(page, f(left), f(bottom + r - k), f(left + r - k), f(bottom), f(left + r),
                      f(bottom));
    HPDF_Page_ClosePath(page);
    HPDF_Page_Fill(page);
}

void PdfDocument::strokeSegments(const std::vector<PdfSegment>& segments, double lineWidth,
                                 PdfColor color) {
    // Stroking without a path is an error in libharu, and a recorded error would make the whole
    // document fail.
    if (segments.empty()) {
        return;
    }
    d->endText();
    HPDF_Page page = d->page;
    HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(lineWidth));
    HPDF_Page_SetRGBStroke(page, static_cast<HPDF_REAL>(color.r), static_cast<HPDF_REAL>(color.g),
                           static_cast<HPDF_REAL>(color.b));
    // All segments join one path, so they share a single stroke call.
    for (const PdfSegment& s : segments) {
        HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(s.x1), static_cast<HPDF_REAL>(d->pdfY(s.y1)));
        HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(s.x2), static_cast<HPDF_REAL>(d->pdfY(s.y2)));
    }
    HPDF_Page_Stroke(page);
}

void PdfDocument::drawText(double x, double baseline, const PdfText& text, PdfFont font,
                           double size, PdfColor color) {
    if (text.isEmpty()) {
        return;
    }
    d->beginText();
    d->setFill(color);
    const Widths& plain = d->widths[font == PdfFont::bold ? 1 : 0];
    if (!text.hasSymbols()) {
        d->showRun(x, baseline, text.codes(), d->font(font), size, plain);
        return;
    }
    HPDF_Font symbol = d->symbolFont();
    std::size_t start = 0;
    // Cuts the text into runs of one font each: letter, arrow, letter gives three runs, [0,1),
    // [1,2) and [2,3).
    while (start < text.size()) {
        const bool isSymbol = text.isSymbol(start);
        std::size_t end = start + 1;
        while (end < text.size() && text.isSymbol(end) == isSymbol) {
            ++end;
        }
        d->showRun(x, baseline, text.mid(start, end).codes(), isSymbol ? symbol : d->font(font),
                   size, isSymbol ? d->symbolWidths : plain);
        start = end;
    }
}

QByteArray PdfDocument::save() {
    d->endText();
    // Errors recorded while drawing are thrown here, before anything is written.
    d->check();
    if (HPDF_SaveToStream(d->doc) != HPDF_OK) {
        d->check();
    }
    const HPDF_UINT32 size = HPDF_GetStreamSize(d->doc);
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    HPDF_UINT32 read = 0;
    while (read < size) {
        // `chunk` goes in as the space left and comes back as the bytes read. A read of zero bytes
        // ends the loop, which could otherwise run forever.
        HPDF_UINT32 chunk = size - read;
        const HPDF_STATUS status =
            HPDF_ReadFromStream(d->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()) + read, &chunk);
        read += chunk;
        if (status == HPDF_STREAM_EOF || chunk == 0) {
            break;
        }
        if (status != HPDF_OK) {
            raise(status);
        }
    }
    d->check();
    // The buffer was not initialised, so a short read must throw rather than return an undefined
    // tail.
    if (read != size) {
        raise(HPDF_STREAM_EOF);
    }
    return bytes;
}

}  // namespace tambelio
