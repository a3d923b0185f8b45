#include "export/history_pdf_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "export/history_pdf_style.h"

namespace tambelio::historypdf {

namespace {

using RowTexts = std::array<PdfText, kHistoryColumnCount>;

// The column titles wrap as much as they need.
constexpr std::size_t kNoLineLimit = std::numeric_limits<std::size_t>::max();

RowTexts columnTitles() {
    RowTexts titles;
    for (int c = 0; c < kHistoryColumnCount; ++c) {
        titles[c] = toPdfText(historyColumnTitles()[c]);
    }
    return titles;
}

std::vector<RowTexts> stayTexts(const std::vector<ParkingSession>& stays,
                                const LocalDateTime& now) {
    std::vector<RowTexts> texts;
    texts.reserve(stays.size());
    for (const ParkingSession& stay : stays) {
        const HistoryCells cells = historyRow(stay, now);
        RowTexts& row = texts.emplace_back();
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            row[c] = toPdfText(cells[c]);
        }
    }
    return texts;
}

// Each column as wide as its widest cell on one line, all scaled to the text width. When
// they do not fit, the narrow columns keep their width and the widest share what is left
// equally, their text wrapping.
void sizeColumns(PdfTextLayout& text, const RowTexts& titles, const std::vector<RowTexts>& rows,
                 TableLayout& table) {
    std::array<double, kHistoryColumnCount> natural{};
    for (int c = 0; c < kHistoryColumnCount; ++c) {
        natural[c] = text.width(titles[c], kColumnTitle);
        for (const RowTexts& row : rows) {
            natural[c] = std::max(natural[c], text.width(row[c], kCell));
        }
        natural[c] += 2 * kCellPaddingX;
    }
    const double naturalSum = std::accumulate(natural.begin(), natural.end(), 0.0);
    if (naturalSum <= kTextWidth) {
        for (int c = 0; c < kHistoryColumnCount; ++c) {
            table.widths[c] = natural[c] * kTextWidth / naturalSum;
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
            table.widths[c] = std::min(natural[c], share);
        }
    }
    table.columnX[0] = kMargin;
    for (int c = 0; c < kHistoryColumnCount; ++c) {
        table.columnX[c + 1] = table.columnX[c] + table.widths[c];
    }
    // The right edge exactly, whatever the rounding of the sum.
    table.columnX[kHistoryColumnCount] = kMargin + kTextWidth;
}

TableRow layOutRow(PdfTextLayout& text, const RowTexts& texts, const PdfTextStyle& style,
                   const std::array<double, kHistoryColumnCount>& widths, std::size_t maxLines) {
    TableRow row;
    std::size_t lines = 1;
    for (int c = 0; c < kHistoryColumnCount; ++c) {
        const double inner = widths[c] - 2 * kCellPaddingX;
        PdfLines cell = text.wrap(texts[c], style, inner);
        if (cell.size() > maxLines) {
            cell.resize(maxLines);
            cell.back() = text.cutWithEllipsis(cell.back(), style, inner);
        }
        lines = std::max(lines, cell.size());
        row.cells[c] = std::move(cell);
    }
    row.height = 2 * kCellPaddingY + lines * style.lineHeight();
    return row;
}

// Rows never split; the column titles head the table on every page it runs over. A row too
// tall for a page of its own still takes one, so the table always moves on.
std::vector<TablePage> paginate(const TableLayout& table, double firstTop) {
    std::vector<TablePage> pages;
    TablePage page{firstTop, 0, 0};
    bool fresh = false;
    double y = page.top + table.titleRow.height;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const bool fits = y + table.rows[i].height <= kBodyBottom + kPdfLayoutSlack;
        if (!fits && !(fresh && i == page.first)) {
            page.end = i;
            pages.push_back(page);
            page = {kBodyTop, i, i};
            fresh = true;
            y = page.top + table.titleRow.height;
        }
        y += table.rows[i].height;
    }
    page.end = table.rows.size();
    pages.push_back(page);
    return pages;
}

}  // namespace

TableLayout layOutTable(PdfTextLayout& text, const std::vector<ParkingSession>& stays,
                        const LocalDateTime& now, double firstTop) {
    const std::vector<RowTexts> texts = stayTexts(stays, now);
    const RowTexts titles = columnTitles();
    TableLayout table;
    sizeColumns(text, titles, texts, table);

    table.titleRow = layOutRow(text, titles, kColumnTitle, table.widths, kNoLineLimit);
    // No row may be taller than the room under the column titles.
    const double rowRoom = kBodyBottom - kBodyTop - table.titleRow.height;
    const auto maxLines = static_cast<std::size_t>(std::max(
        1.0, std::floor((rowRoom - 2 * kCellPaddingY + kPdfLayoutSlack) / kCell.lineHeight())));
    table.rows.reserve(texts.size());
    for (const RowTexts& row : texts) {
        table.rows.push_back(layOutRow(text, row, kCell, table.widths, maxLines));
    }
    table.pages = paginate(table, firstTop);
    return table;
}

}  // namespace tambelio::historypdf
