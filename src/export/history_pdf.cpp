#include "export/history_pdf.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

#include "core/text_format.h"
#include "export/history_report.h"
#include "export/pdf_document.h"

namespace tambelio {

namespace {

// A4 landscape with 2 cm margins.
constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;
constexpr double kMargin = 72.0 * 2.0 / 2.54;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
// Height of a line of text as a multiple of its size.
constexpr double kLineSpacing = 1.2;
// Slack for widths computed in floating point.
constexpr double kEpsilon = 0.01;

constexpr double kTitleGap = 10;
constexpr double kRuleSpace = 10;
constexpr double kRuleHeight = 2;
constexpr double kFooterSpace = 10;
constexpr double kFigureGap = 8;
constexpr double kFigureRadius = 6;
constexpr double kFigurePadding = 10;
constexpr double kFigureLabelGap = 3;
constexpr double kFiguresSpace = 14;
constexpr double kCellPaddingX = 5;
constexpr double kCellPaddingY = 4;
constexpr double kRuleWidth = 1;

constexpr PdfColor kNavy = PdfColor::rgb(0x0E3A5B);
constexpr PdfColor kAmber = PdfColor::rgb(0xF2A900);
constexpr PdfColor kLightGrey = PdfColor::rgb(0xF5F5F5);
constexpr PdfColor kBlack = PdfColor::rgb(0x000000);
constexpr PdfColor kWhite = PdfColor::rgb(0xFFFFFF);

struct Style {
    PdfFont font;
    double size;
    PdfColor color;
    double lineHeight() const { return size * kLineSpacing; }
};

constexpr Style kTitle{PdfFont::bold, 18, kNavy};
constexpr Style kParkingName{PdfFont::regular, 12, PdfColor::rgb(0x424242)};
constexpr Style kPeriod{PdfFont::regular, 11, kBlack};
constexpr Style kFooter{PdfFont::regular, 8, PdfColor::rgb(0x757575)};
constexpr Style kFigureLabel{PdfFont::regular, 8, PdfColor::rgb(0x616161)};
constexpr Style kFigureValue{PdfFont::bold, 14, kNavy};
constexpr Style kNoStays{PdfFont::regular, 11, kBlack};
constexpr Style kColumnTitle{PdfFont::bold, 9, kWhite};
constexpr Style kCell{PdfFont::regular, 8.5, kBlack};

constexpr int kCasquesColumn = 6;
constexpr int kMontantColumn = 7;

enum class Align { left, centre, right };

using Lines = std::vector<PdfText>;

struct Row {
    std::array<Lines, kHistoryColumnCount> cells;
    double height = 0;
};

// Rows [first, end) of the table, under a column-title row whose top is at `top`.
struct TablePage {
    double top = 0;
    std::size_t first = 0;
    std::size_t end = 0;
};

struct Figure {
    Lines label;
    Lines value;
};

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
        if (pos > start) {
            visit(start, pos);
        }
    }
}

class HistoryPdfWriter {
public:
    HistoryPdfWriter(const HistoryFilter& filter, const LocalDateTime& now,
                     const QString& parkingName, const std::vector<ParkingSession>& stays)
        : m_now(now), m_stays(stays) {
        m_title = toPdfText(u"TAMBELIO");
        m_parkingName = toPdfText(parkingName);
        m_period = toPdfText(QString(QStringLiteral("Historique du ") + historyPeriod(filter)));
        m_edited = toPdfText(QString(QStringLiteral("Édité le ") + formatDateTime(now)));
    }

    QByteArray render() {
        layOutFrame();
        layOutFigures();
        if (m_stays.empty()) {
            m_noStays = wrap(toPdfText(u"Aucune entrée sur cette période."), kNoStays, kTextWidth);
        } else {
            layOutTable();
        }
        const std::size_t pageCount = std::max<std::size_t>(1, m_tablePages.size());
        for (std::size_t page = 0; page < pageCount; ++page) {
            drawPage(page, pageCount);
        }
        return m_doc.save();
    }

private:
    // ---- measuring

    double width(const PdfText& text, const Style& style, std::size_t from = 0,
                 std::size_t to = PdfDocument::kToEnd) {
        return m_doc.width(text, style.font, style.size, from, to);
    }

    // Greedy word wrap; a word wider than a line is cut between two glyphs. Spaces where a
    // line breaks are dropped; never less than one line.
    Lines wrap(const PdfText& text, const Style& style, double maxWidth) {
        if (width(text, style) <= maxWidth + kEpsilon) {
            return {text};
        }
        Lines lines;
        bool open = false;
        std::size_t lineStart = 0;
        std::size_t lineEnd = 0;
        double lineWidth = 0;
        forEachWord(text, [&](std::size_t start, std::size_t end) {
            if (open) {
                const double extended = lineWidth + width(text, style, lineEnd, end);
                if (extended <= maxWidth + kEpsilon) {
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
                if (i > lineStart && lineWidth + glyph > maxWidth + kEpsilon) {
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
        if (lines.empty()) {
            lines.emplace_back();
        }
        return lines;
    }

    // The text cut so that it and a final "…" fit in `maxWidth`.
    PdfText withEllipsis(const PdfText& text, const Style& style, double maxWidth) {
        PdfText ellipsis;
        ellipsis.append(0x85, false);
        const double room = maxWidth - width(ellipsis, style);
        std::size_t end = text.size();
        while (end > 0 && width(text, style, 0, end) > room + kEpsilon) {
            --end;
        }
        while (end > 0 && text.isSpace(end - 1)) {
            --end;
        }
        PdfText cut = text.mid(0, end);
        cut.append(ellipsis, 0, 1);
        return cut;
    }

    PdfText elide(const PdfText& text, const Style& style, double maxWidth) {
        if (width(text, style) <= maxWidth + kEpsilon) {
            return text;
        }
        return withEllipsis(text, style, maxWidth);
    }

    // ---- layout

    void layOutFrame() {
        m_headerHeight = kTitle.lineHeight();
        m_ruleTop = kMargin + m_headerHeight + kRuleSpace;
        m_bodyTop = m_ruleTop + kRuleHeight + kRuleSpace;
        m_footerTop = kPageHeight - kMargin - kFooter.lineHeight();
        m_bodyBottom = m_footerTop - kFooterSpace;
    }

    void layOutFigures() {
        const HistoryFigures figures = historyFigures(m_stays);
        QStringList byType;
        for (const TypeFigures& type : figures.byType) {
            byType << label(type.type) + u' ' + QString::number(type.count);
        }
        const std::array<std::pair<QString, QString>, 4> texts{{
            {QStringLiteral("Entrées"), QString::number(figures.count)},
            {QStringLiteral("Chiffre d'affaires"), formatReportMoney(figures.revenue)},
            {QStringLiteral("Encore au parking"), QString::number(figures.inside)},
            {QStringLiteral("Par type"),
             byType.isEmpty() ? QStringLiteral(" ") : byType.join(QStringLiteral(" · "))},
        }};
        m_figureWidth = (kTextWidth - 3 * kFigureGap) / 4;
        const double inner = m_figureWidth - 2 * kFigurePadding;
        std::size_t labelLines = 1;
        std::size_t valueLines = 1;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            m_figures[i].label = wrap(toPdfText(texts[i].first), kFigureLabel, inner);
            m_figures[i].value = wrap(toPdfText(texts[i].second), kFigureValue, inner);
            labelLines = std::max(labelLines, m_figures[i].label.size());
            valueLines = std::max(valueLines, m_figures[i].value.size());
        }
        m_figureValueOffset =
            kFigurePadding + labelLines * kFigureLabel.lineHeight() + kFigureLabelGap;
        m_figureHeight =
            m_figureValueOffset + valueLines * kFigureValue.lineHeight() + kFigurePadding;
    }

    void layOutTable() {
        std::vector<std::array<PdfText, kHistoryColumnCount>> texts;
        texts.reserve(m_stays.size());
        for (const ParkingSession& stay : m_stays) {
            const HistoryCells cells = historyRow(stay, m_now);
            auto& row = texts.emplace_back();
            for (int c = 0; c < kHistoryColumnCount; ++c) {
                row[c] = toPdfText(cells[c]);
            }
        }
        std::array<PdfText, kHistoryColumnCount> titles;
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            titles[c] = toPdfText(historyColumnTitles()[c]);
        }
        sizeColumns(titles, texts);

        m_titleRow = layOutRow(titles, kColumnTitle, PdfDocument::kToEnd);
        const double rowRoom = m_bodyBottom - m_bodyTop - m_titleRow.height;
        const auto maxLines = static_cast<std::size_t>(std::max(
            1.0, std::floor((rowRoom - 2 * kCellPaddingY + kEpsilon) / kCell.lineHeight())));
        m_rows.reserve(texts.size());
        for (const auto& row : texts) {
            m_rows.push_back(layOutRow(row, kCell, maxLines));
        }
        paginate();
    }

    // Each column as wide as its widest cell on one line, all scaled to the text width. When
    // they do not fit, the narrow columns keep their width and the widest share what is left
    // equally, their text wrapping.
    void sizeColumns(const std::array<PdfText, kHistoryColumnCount>& titles,
                     const std::vector<std::array<PdfText, kHistoryColumnCount>>& rows) {
        std::array<double, kHistoryColumnCount> natural{};
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            natural[c] = width(titles[c], kColumnTitle);
            for (const auto& row : rows) {
                natural[c] = std::max(natural[c], width(row[c], kCell));
            }
            natural[c] += 2 * kCellPaddingX;
        }
        const double naturalSum = std::accumulate(natural.begin(), natural.end(), 0.0);
        if (naturalSum <= kTextWidth) {
            for (int c = 0; c < kHistoryColumnCount; ++c) {
                m_widths[c] = natural[c] * kTextWidth / naturalSum;
            }
        } else {
            std::array<double, kHistoryColumnCount> sorted = natural;
            std::sort(sorted.begin(), sorted.end());
            double room = kTextWidth;
            double share = 0;
            for (int i = 0; i < kHistoryColumnCount; ++i) {
                share = room / (kHistoryColumnCount - i);
                if (sorted[i] > share) {
                    break;
                }
                room -= sorted[i];
            }
            for (int c = 0; c < kHistoryColumnCount; ++c) {
                m_widths[c] = std::min(natural[c], share);
            }
        }
        m_columnX[0] = kMargin;
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            m_columnX[c + 1] = m_columnX[c] + m_widths[c];
        }
        m_columnX[kHistoryColumnCount] = kMargin + kTextWidth;
    }

    Row layOutRow(const std::array<PdfText, kHistoryColumnCount>& texts, const Style& style,
                  std::size_t maxLines) {
        Row row;
        std::size_t lines = 1;
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            const double inner = m_widths[c] - 2 * kCellPaddingX;
            Lines cell = wrap(texts[c], style, inner);
            if (cell.size() > maxLines) {
                cell.resize(maxLines);
                cell.back() = withEllipsis(cell.back(), style, inner);
            }
            lines = std::max(lines, cell.size());
            row.cells[c] = std::move(cell);
        }
        row.height = 2 * kCellPaddingY + lines * style.lineHeight();
        return row;
    }

    // Rows never split; the column titles head the table on every page it runs over.
    void paginate() {
        TablePage page{m_bodyTop + m_figureHeight + kFiguresSpace, 0, 0};
        bool fresh = false;
        double y = page.top + m_titleRow.height;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const bool fits = y + m_rows[i].height <= m_bodyBottom + kEpsilon;
            if (!fits && !(fresh && i == page.first)) {
                page.end = i;
                m_tablePages.push_back(page);
                page = {m_bodyTop, i, i};
                fresh = true;
                y = page.top + m_titleRow.height;
            }
            y += m_rows[i].height;
        }
        page.end = m_rows.size();
        m_tablePages.push_back(page);
    }

    // ---- drawing

    // One line of text whose line box starts at `top`.
    void drawLine(double x, double top, const PdfText& text, const Style& style) {
        const double ascent = m_doc.ascent(style.font, style.size);
        const double descent = m_doc.descent(style.font, style.size);
        const double baseline = top + (style.lineHeight() - ascent - descent) / 2 + ascent;
        m_doc.drawText(x, baseline, text, style.font, style.size, style.color);
    }

    void drawLines(double left, double top, double boxWidth, const Lines& lines, const Style& style,
                   Align align) {
        for (const PdfText& line : lines) {
            double x = left;
            if (align != Align::left) {
                const double free = boxWidth - width(line, style);
                x += align == Align::centre ? free / 2 : free;
            }
            drawLine(x, top, line, style);
            top += style.lineHeight();
        }
    }

    void drawPage(std::size_t index, std::size_t count) {
        m_doc.addPage(kPageWidth, kPageHeight);
        m_doc.fillRect(kMargin, m_ruleTop, kTextWidth, kRuleHeight, kAmber);
        const bool first = index == 0;
        if (first) {
            drawFigureBoxes();
        }
        const TablePage* table =
            index < m_tablePages.size() && m_tablePages[index].end > m_tablePages[index].first
                ? &m_tablePages[index]
                : nullptr;
        if (table != nullptr) {
            drawTableGrid(*table);
        }
        drawHeader();
        drawFooter(index, count);
        if (first) {
            drawFigureTexts();
            if (m_stays.empty()) {
                drawLines(kMargin, m_bodyTop + m_figureHeight + kFiguresSpace, kTextWidth,
                          m_noStays, kNoStays, Align::left);
            }
        }
        if (table != nullptr) {
            drawTableTexts(*table);
        }
    }

    void drawHeader() {
        const double top = kMargin;
        const auto lineTop = [&](const Style& style) {
            return top + (m_headerHeight - style.lineHeight()) / 2;
        };
        drawLine(kMargin, lineTop(kTitle), m_title, kTitle);
        const double periodWidth = width(m_period, kPeriod);
        const double periodX = kMargin + kTextWidth - periodWidth;
        drawLine(periodX, lineTop(kPeriod), m_period, kPeriod);
        const double nameX = kMargin + width(m_title, kTitle) + kTitleGap;
        const double nameRoom = periodX - kTitleGap - nameX;
        if (nameRoom > 0) {
            drawLine(nameX, lineTop(kParkingName), elide(m_parkingName, kParkingName, nameRoom),
                     kParkingName);
        }
    }

    void drawFooter(std::size_t index, std::size_t count) {
        drawLine(kMargin, m_footerTop, m_edited, kFooter);
        const PdfText page =
            toPdfText(QString(QStringLiteral("Page %1/%2").arg(index + 1).arg(count)));
        drawLine(kMargin + kTextWidth - width(page, kFooter), m_footerTop, page, kFooter);
    }

    double figureX(std::size_t i) const { return kMargin + i * (m_figureWidth + kFigureGap); }

    void drawFigureBoxes() {
        for (std::size_t i = 0; i < m_figures.size(); ++i) {
            m_doc.fillRoundedRect(figureX(i), m_bodyTop, m_figureWidth, m_figureHeight,
                                  kFigureRadius, kLightGrey);
        }
    }

    void drawFigureTexts() {
        const double inner = m_figureWidth - 2 * kFigurePadding;
        for (std::size_t i = 0; i < m_figures.size(); ++i) {
            const double x = figureX(i) + kFigurePadding;
            drawLines(x, m_bodyTop + kFigurePadding, inner, m_figures[i].label, kFigureLabel,
                      Align::left);
            drawLines(x, m_bodyTop + m_figureValueOffset, inner, m_figures[i].value, kFigureValue,
                      Align::left);
        }
    }

    void drawTableGrid(const TablePage& page) {
        const double left = kMargin;
        m_doc.fillRect(left, page.top, kTextWidth, m_titleRow.height, kNavy);
        std::vector<PdfSegment> rules;
        double y = page.top;
        rules.push_back({left, y, left + kTextWidth, y});
        y += m_titleRow.height;
        rules.push_back({left, y, left + kTextWidth, y});
        for (std::size_t i = page.first; i < page.end; ++i) {
            const double height = m_rows[i].height;
            // The 2nd, 4th, … stay of the whole list.
            if (i % 2 == 1) {
                m_doc.fillRect(left, y, kTextWidth, height, kLightGrey);
            }
            y += height;
            rules.push_back({left, y, left + kTextWidth, y});
        }
        for (const double x : m_columnX) {
            rules.push_back({x, page.top, x, y});
        }
        m_doc.strokeSegments(rules, kRuleWidth, kBlack);
    }

    void drawTableTexts(const TablePage& page) {
        double y = page.top;
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            const Lines& lines = m_titleRow.cells[c];
            const double block = lines.size() * kColumnTitle.lineHeight();
            drawLines(m_columnX[c] + kCellPaddingX, y + (m_titleRow.height - block) / 2,
                      m_widths[c] - 2 * kCellPaddingX, lines, kColumnTitle,
                      c == kMontantColumn ? Align::right : Align::centre);
        }
        y += m_titleRow.height;
        for (std::size_t i = page.first; i < page.end; ++i) {
            const Row& row = m_rows[i];
            for (int c = 0; c < kHistoryColumnCount; ++c) {
                const Align align = c == kCasquesColumn   ? Align::centre
                                    : c == kMontantColumn ? Align::right
                                                          : Align::left;
                drawLines(m_columnX[c] + kCellPaddingX, y + kCellPaddingY,
                          m_widths[c] - 2 * kCellPaddingX, row.cells[c], kCell, align);
            }
            y += row.height;
        }
    }

    PdfDocument m_doc;
    LocalDateTime m_now;
    const std::vector<ParkingSession>& m_stays;

    PdfText m_title;
    PdfText m_parkingName;
    PdfText m_period;
    PdfText m_edited;

    double m_headerHeight = 0;
    double m_ruleTop = 0;
    double m_bodyTop = 0;
    double m_footerTop = 0;
    double m_bodyBottom = 0;

    std::array<Figure, 4> m_figures;
    double m_figureWidth = 0;
    double m_figureHeight = 0;
    double m_figureValueOffset = 0;

    Lines m_noStays;

    std::array<double, kHistoryColumnCount> m_widths{};
    std::array<double, kHistoryColumnCount + 1> m_columnX{};
    Row m_titleRow;
    std::vector<Row> m_rows;
    std::vector<TablePage> m_tablePages;
};

}  // namespace

QByteArray renderHistoryPdf(const HistoryFilter& filter, const LocalDateTime& now,
                            const QString& parkingName, const std::vector<ParkingSession>& stays) {
    HistoryPdfWriter writer(filter, now, parkingName, stays);
    return writer.render();
}

QCoro::Task<QByteArray> buildHistoryPdf(HistoryFilter filter, LocalDateTime now,
                                        QString parkingName, std::vector<ParkingSession> stays) {
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QFuture<QByteArray> done = promise->future();
    // The thread owns its copies: it may outlive a caller that stops waiting.
    QThread* thread =
        QThread::create([promise, filter = std::move(filter), now,
                         parkingName = std::move(parkingName), stays = std::move(stays)] {
            try {
                promise->addResult(renderHistoryPdf(filter, now, parkingName, stays));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    QByteArray bytes = co_await done;
    co_return bytes;
}

}  // namespace tambelio
