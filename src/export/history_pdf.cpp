/*
 * Turns a list of stays into the bytes of a PDF report. A writer made for one report converts the
 * fixed texts in its constructor; its render call then lays out the figures, next the table that
 * starts beneath them, and only then draws. Both phases share one document: the text layout is
 * built on it and the page methods draw on it, while the stored widths, heights and rows carry the
 * measurements from layout to drawing. The coroutine at the end runs the same rendering on another
 * thread.
 */
#include "export/history_pdf.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/blocking_call.h"
#include "core/text_format.h"
#include "export/history_pdf_style.h"
#include "export/history_pdf_table.h"
#include "export/history_report.h"
#include "export/pdf_document.h"
#include "export/pdf_text_layout.h"

namespace tambelio {

namespace {

using namespace historypdf;

// Between the title, the parking name and the period in the header.
constexpr double kTitleGap = 10;
// The four figure boxes on the first page, and the space between them and the table.
constexpr double kFigureGap = 8;
constexpr double kFigureRadius = 6;
constexpr double kFigurePadding = 10;
constexpr double kFigureLabelGap = 3;
constexpr double kFiguresSpace = 14;
constexpr double kGridLineWidth = 1;

// The columns not aligned left: helmets centred, amounts right.
constexpr int kCasquesColumn = 6;
// Both indexes count from 0 in the order of the column titles and row cells, so they must change
// whenever a column is added or moved before them.
constexpr int kMontantColumn = 7;

enum class Align { left, centre, right };

// Progress reaches 0.3 after layout and 0.9 after the last page; the remaining tenth is left for
// saving the document.
constexpr double kLayoutShare = 0.3;
constexpr double kDrawShare = 0.6;

// One box's label and value, already wrapped to the inner width of the box, so drawing needs no
// further measuring.
struct Figure {
    PdfLines label;
    PdfLines value;
};

// Lays out what only the first page holds (the figures, or the note of an empty list) and the
// table, then draws page after page: the page count is known before the first footer.
class HistoryPdfWriter {
public:
    // The stays are kept by reference, not copied, so the caller's vector must outlive the writer.
    // The other inputs are copied or converted here.
    HistoryPdfWriter(const HistoryFilter& filter, const LocalDateTime& now,
                     const QString& parkingName, const std::vector<ParkingSession>& stays)
        : m_now(now), m_stays(stays) {
        m_title = toPdfText(u"TAMBELIO");
        m_parkingName = toPdfText(parkingName);
        m_period = toPdfText(QString(QStringLiteral("Historique du ") + historyPeriod(filter)));
        m_edited = toPdfText(QString(QStringLiteral("Édité le ") + formatDateTime(now)));
    }

    // Meant to be called once per writer: pages are added to the single document member, so a
    // second call would add to the same document.
    QByteArray render(const ExportProgress& progress) {
        const auto tell = [&](double done) {
            if (progress) {
                progress(done);
            }
        };
        // Must come first: it sets the box height that contentTop() adds, and the table's page
        // breaks depend on that top.
        layOutFigures();
        if (m_stays.empty()) {
            m_noStays =
                m_text.wrap(toPdfText(u"Aucune entrée sur cette période."), kNoStays, kTextWidth);
        } else {
            m_table = layOutTable(m_text, m_stays, m_now, contentTop());
        }
        // Laying out the rows takes about a third of the time, drawing them the rest.
        tell(kLayoutShare);
        // An empty list leaves the table without pages, yet one page is still needed for the
        // figures and the note.
        const std::size_t pageCount = std::max<std::size_t>(1, m_table.pages.size());
        for (std::size_t page = 0; page < pageCount; ++page) {
            drawPage(page, pageCount);
            // With 3 pages this reports 0.5, 0.7 and 0.9.
            tell(kLayoutShare +
                 (kDrawShare * static_cast<double>(page + 1)) / static_cast<double>(pageCount));
        }
        QByteArray bytes = m_doc.save();
        tell(1);
        return bytes;
    }

private:
    // Four boxes side by side, as tall as the most lines any of them needs.
    void layOutFigures() {
        const HistoryFigures figures = historyFigures(m_stays);
        QStringList byType;
        for (const TypeFigures& type : figures.byType) {
            byType << label(type.type) + u' ' + QString::number(type.count);
        }
        // The order here is the order of the boxes from left to right. With no types to list, a
        // single space stands in for the last value.
        const std::array<std::pair<QString, QString>, 4> texts{{
            {QStringLiteral("Entrées"), QString::number(figures.count)},
            {QStringLiteral("Chiffre d'affaires"), formatReportMoney(figures.revenue)},
            {QStringLiteral("Encore au parking"), QString::number(figures.inside)},
            {QStringLiteral("Par type"),
             byType.isEmpty() ? QStringLiteral(" ") : byType.join(QStringLiteral(" · "))},
        }};
        // Four boxes and the three gaps between them fill the text width: (728.5 - 24) / 4 gives
        // about 176.1 points a box, and 156.1 inside its padding.
        m_figureWidth = (kTextWidth - 3 * kFigureGap) / 4;
        const double inner = m_figureWidth - 2 * kFigurePadding;
        // Starting from 1 keeps room for a line of each kind even if a text wraps to none.
        std::size_t labelLines = 1;
        std::size_t valueLines = 1;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            m_figures[i].label = m_text.wrap(toPdfText(texts[i].first), kFigureLabel, inner);
            m_figures[i].value = m_text.wrap(toPdfText(texts[i].second), kFigureValue, inner);
            labelLines = std::max(labelLines, m_figures[i].label.size());
            valueLines = std::max(valueLines, m_figures[i].value.size());
        }
        // Measured from the top of the box and common to all four, so the values start level even
        // when only one label wraps.
        m_figureValueOffset =
            kFigurePadding + labelLines * kFigureLabel.lineHeight() + kFigureLabelGap;
        m_figureHeight =
            m_figureValueOffset + valueLines * kFigureValue.lineHeight() + kFigurePadding;
    }

    // Where the table, or the note of an empty list, starts on the first page.
    double contentTop() const { return kBodyTop + m_figureHeight + kFiguresSpace; }

    // One line of text whose line box starts at `top`.
    void drawLine(double x, double top, const PdfText& text, const PdfTextStyle& style) {
        // Centres the glyphs' height in the line box. With a line height of 12, an ascent of 8 and
        // a descent of 2, 2 points are spare, so the baseline lies 1 + 8 = 9 below the top.
        const double ascent = m_doc.ascent(style.font, style.size);
        const double descent = m_doc.descent(style.font, style.size);
        const double baseline = top + (style.lineHeight() - ascent - descent) / 2 + ascent;
        m_doc.drawText(x, baseline, text, style.font, style.size, style.color);
    }

    // Expects lines already wrapped or cut to the box: the width only serves to place centred and
    // right-aligned lines, and nothing is clipped to it.
    void drawLines(double left, double top, double boxWidth, const PdfLines& lines,
                   const PdfTextStyle& style, Align align) {
        for (const PdfText& line : lines) {
            double x = left;
            if (align != Align::left) {
                const double free = boxWidth - m_text.width(line, style);
                x += align == Align::centre ? free / 2 : free;
            }
            drawLine(x, top, line, style);
            top += style.lineHeight();
        }
    }

    // Shapes first, texts last, so that no fill covers a text.
    void drawPage(std::size_t index, std::size_t count) {
        m_doc.addPage(kPageWidth, kPageHeight);
        m_doc.fillRect(kMargin, kRuleTop, kTextWidth, kRuleHeight, kAmber);
        const bool first = index == 0;
        if (first) {
            drawFigureBoxes();
        }
        // The first page's range is empty when not even the first row fits under the figures. The
        // table is then skipped there, so its column titles never stand alone without a row.
        const TablePage* table =
            index < m_table.pages.size() && m_table.pages[index].end > m_table.pages[index].first
                ? &m_table.pages[index]
                : nullptr;
        if (table != nullptr) {
            drawTableGrid(*table);
        }
        drawHeader();
        drawFooter(index, count);
        if (first) {
            drawFigureTexts();
            if (m_stays.empty()) {
                drawLines(kMargin, contentTop(), kTextWidth, m_noStays, kNoStays, Align::left);
            }
        }
        if (table != nullptr) {
            drawTableTexts(*table);
        }
    }

    // The title on the left, the period on the right, and between them the parking name, cut
    // when it does not fit.
    void drawHeader() {
        const double top = kMargin;
        // Centres each style's line box in the header height, so texts of different sizes share
        // one middle line.
        const auto lineTop = [&](const PdfTextStyle& style) {
            return top + (kHeaderHeight - style.lineHeight()) / 2;
        };
        drawLine(kMargin, lineTop(kTitle), m_title, kTitle);
        const double periodWidth = m_text.width(m_period, kPeriod);
        const double periodX = kMargin + kTextWidth - periodWidth;
        drawLine(periodX, lineTop(kPeriod), m_period, kPeriod);
        const double nameX = kMargin + m_text.width(m_title, kTitle) + kTitleGap;
        // The title and the period are placed at full width first; the name gets what is left less
        // a gap on each side, and is dropped when nothing is left.
        const double nameRoom = periodX - kTitleGap - nameX;
        if (nameRoom > 0) {
            drawLine(nameX, lineTop(kParkingName),
                     m_text.elide(m_parkingName, kParkingName, nameRoom), kParkingName);
        }
    }

    void drawFooter(std::size_t index, std::size_t count) {
        drawLine(kMargin, kFooterTop, m_edited, kFooter);
        const PdfText page =
            toPdfText(QString(QStringLiteral("Page %1/%2").arg(index + 1).arg(count)));
        drawLine(kMargin + kTextWidth - m_text.width(page, kFooter), kFooterTop, page, kFooter);
    }

    // The boxes step by width plus gap, so the fourth ends exactly at the right margin.
    double figureX(std::size_t i) const { return kMargin + i * (m_figureWidth + kFigureGap); }

    void drawFigureBoxes() {
        for (std::size_t i = 0; i < m_figures.size(); ++i) {
            m_doc.fillRoundedRect(figureX(i), kBodyTop, m_figureWidth, m_figureHeight,
                                  kFigureRadius, kLightGrey);
        }
    }

    void drawFigureTexts() {
        // Must be the same inner width as in layOutFigures, where the lines were wrapped.
        const double inner = m_figureWidth - 2 * kFigurePadding;
        for (std::size_t i = 0; i < m_figures.size(); ++i) {
            const double x = figureX(i) + kFigurePadding;
            drawLines(x, kBodyTop + kFigurePadding, inner, m_figures[i].label, kFigureLabel,
                      Align::left);
            drawLines(x, kBodyTop + m_figureValueOffset, inner, m_figures[i].value, kFigureValue,
                      Align::left);
        }
    }

    // The navy title band, the shading of every second stay and the rules, in one stroke.
    void drawTableGrid(const TablePage& page) {
        const double left = kMargin;
        const double titleHeight = m_table.titleRow.height;
        m_doc.fillRect(left, page.top, kTextWidth, titleHeight, kNavy);
        // Rules are only collected while the rows are filled and are stroked at the end, so the
        // shading of a row cannot cover them.
        std::vector<PdfSegment> rules;
        double y = page.top;
        rules.push_back({left, y, left + kTextWidth, y});
        y += titleHeight;
        rules.push_back({left, y, left + kTextWidth, y});
        for (std::size_t i = page.first; i < page.end; ++i) {
            const double height = m_table.rows[i].height;
            // The 2nd, 4th, … stay of the whole list.
            if (i % 2 == 1) {
                // The parity comes from the index in the whole list, not on the page, so the
                // striping carries on across a page break.
                m_doc.fillRect(left, y, kTextWidth, height, kLightGrey);
            }
            y += height;
            rules.push_back({left, y, left + kTextWidth, y});
        }
        // By now y is the bottom of the last row. The column positions include the table's right
        // edge, so this also draws the closing line.
        for (const double x : m_table.columnX) {
            rules.push_back({x, page.top, x, y});
        }
        m_doc.strokeSegments(rules, kGridLineWidth, kBlack);
    }

    void drawTableTexts(const TablePage& page) {
        const TableRow& titles = m_table.titleRow;
        double y = page.top;
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            const PdfLines& lines = titles.cells[c];
            // Shorter titles are centred vertically in the title row; the one with the most lines
            // starts right at the cell padding.
            const double block = lines.size() * kColumnTitle.lineHeight();
            drawLines(m_table.columnX[c] + kCellPaddingX, y + (titles.height - block) / 2,
                      m_table.widths[c] - 2 * kCellPaddingX, lines, kColumnTitle,
                      c == kMontantColumn ? Align::right : Align::centre);
        }
        // Has to advance by the same heights as drawTableGrid, or the texts drift away from their
        // rules and shading.
        y += titles.height;
        for (std::size_t i = page.first; i < page.end; ++i) {
            const TableRow& row = m_table.rows[i];
            for (int c = 0; c < kHistoryColumnCount; ++c) {
                const Align align = c == kCasquesColumn   ? Align::centre
                                    : c == kMontantColumn ? Align::right
                                                          : Align::left;
                drawLines(m_table.columnX[c] + kCellPaddingX, y + kCellPaddingY,
                          m_table.widths[c] - 2 * kCellPaddingX, row.cells[c], kCell, align);
            }
            y += row.height;
        }
    }

    // Declared before the text layout, which is constructed from it: members are initialised in
    // declaration order.
    PdfDocument m_doc;
    PdfTextLayout m_text{m_doc};
    LocalDateTime m_now;
    const std::vector<ParkingSession>& m_stays;

    PdfText m_title;
    PdfText m_parkingName;
    PdfText m_period;
    PdfText m_edited;

    std::array<Figure, 4> m_figures;
    double m_figureWidth = 0;
    double m_figureHeight = 0;
    double m_figureValueOffset = 0;

    // Filled only when there are no stays; otherwise the table below is filled instead.
    PdfLines m_noStays;
    TableLayout m_table;
};

}  // namespace

QByteArray renderHistoryPdf(const HistoryFilter& filter, const LocalDateTime& now,
                            const QString& parkingName, const std::vector<ParkingSession>& stays,
                            const ExportProgress& progress) {
    HistoryPdfWriter writer(filter, now, parkingName, stays);
    return writer.render(progress);
}

QCoro::Task<QByteArray> buildHistoryPdf(HistoryFilter filter, LocalDateTime now,
                                        QString parkingName, std::vector<ParkingSession> stays) {
    // The inputs are moved into the lambda, so the writer's reference to the stays points at the
    // lambda's own vector and not at this coroutine's parameters. No progress callback is passed
    // on.
    QCoro::Task<QByteArray> rendering = runOnThread<QByteArray>(
        [filter = std::move(filter), now, parkingName = std::move(parkingName),
         stays = std::move(stays)] { return renderHistoryPdf(filter, now, parkingName, stays); });
    QByteArray bytes = co_await std::move(rendering);
    co_return bytes;
}

}  // namespace tambelio
