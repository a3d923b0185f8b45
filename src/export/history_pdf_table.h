#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "export/history_report.h"
#include "export/pdf_text_layout.h"

// The stays table of the history report, laid out before anything is drawn: the columns
// across the text width, each cell wrapped into lines, the rows spread over pages under the
// column titles.
namespace tambelio::historypdf {

struct TableRow {
    std::array<PdfLines, kHistoryColumnCount> cells;
    // With the padding above and below the tallest cell.
    double height = 0;
};

// Rows [first, end) of the table, under a column-title row whose top is at `top`.
struct TablePage {
    double top = 0;
    std::size_t first = 0;
    std::size_t end = 0;
};

struct TableLayout {
    std::array<double, kHistoryColumnCount> widths{};
    // The left edge of each column, then the right edge of the table.
    std::array<double, kHistoryColumnCount + 1> columnX{};
    TableRow titleRow;
    // One per stay, in the order of the list.
    std::vector<TableRow> rows;
    // The first at `firstTop`, the others at the top of the body of the pages after it.
    std::vector<TablePage> pages;
};

// A row taller than a page is cut to the page, its overflowing cells ending with "…".
TableLayout layOutTable(PdfTextLayout& text, const std::vector<ParkingSession>& stays,
                        const LocalDateTime& now, double firstTop);

}  // namespace tambelio::historypdf
