#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "export/pdf_text.h"

// A PDF document drawn with libharu in the standard fonts, Helvetica and Helvetica-Bold in
// WinAnsi (not embedded) and Symbol for the arrows. Coordinates are points measured from the
// top-left corner of the page. Errors of the writer surface as a TambelioError with a French
// message, at the latest when the document is saved.
namespace tambelio {

enum class PdfFont { regular, bold };

struct PdfColor {
    double r = 0;
    double g = 0;
    double b = 0;
    static constexpr PdfColor rgb(std::uint32_t hex) {
        return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
    }
    bool operator==(const PdfColor&) const = default;
};

struct PdfSegment {
    double x1, y1, x2, y2;
};

class PdfDocument {
public:
    static constexpr std::size_t kToEnd = std::numeric_limits<std::size_t>::max();

    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Width in points of glyphs [from, to) of `text` at `size` points.
    double width(const PdfText& text, PdfFont font, double size, std::size_t from = 0,
                 std::size_t to = kToEnd);
    // Above and below the baseline, in points, at `size` points (descent is positive).
    double ascent(PdfFont font, double size) const;
    double descent(PdfFont font, double size) const;

    // Starts a new page; drawing goes to it.
    void addPage(double width, double height);
    void fillRect(double x, double y, double width, double height, PdfColor color);
    void fillRoundedRect(double x, double y, double width, double height, double radius,
                         PdfColor color);
    void strokeSegments(const std::vector<PdfSegment>& segments, double lineWidth, PdfColor color);
    void drawText(double x, double baseline, const PdfText& text, PdfFont font, double size,
                  PdfColor color);

    // The whole document; throws when the writer failed at any point.
    QByteArray save();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tambelio
