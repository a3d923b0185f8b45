/*
 * Builds the workbook by appending XML to byte arrays, one function per kind of part, then hands
 * the parts to the zip writer. Both sheets go through SheetData, which tracks the current row so
 * that each cell can carry its own reference. The parts depend on one another by plain text:
 * relationship ids, part paths, sheet names and style indexes must agree between functions, and
 * the compiler checks none of this.
 */
#include "export/history_xlsx.h"

#include <array>
#include <initializer_list>

#include "export/history_report.h"
#include "export/xml_text.h"
#include "export/zip_package.h"

namespace tambelio {

namespace {

// Progress is told every this many rows, up to this share of the whole.
constexpr std::size_t kRowsPerProgress = 500;
constexpr double kRowsShare = 0.8;

constexpr char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelationshipTypes[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Style numbers of styles.xml's cellXfs.
enum Style { kNoStyle = -1, kTitle = 1, kHeader = 2, kAmount = 3, kTotalAmount = 4 };

// Column letters A to I.
char column(int index) {
    // Holds for indexes 0 to 25 only: 0 gives A, 8 gives I, and past Z it would give no column
    // letter.
    return char('A' + index);
}

// Rows and cells of one worksheet's sheetData, without white space.
class SheetData {
public:
    // Keeps a reference, so the array must outlive this object. The sheet functions append to the
    // same array before and after the rows.
    explicit SheetData(QByteArray& xml) : m_xml(xml) {}

    void beginRow(int row) {
        // Kept as text because open() joins it to the column letter: 'H' in row 4 becomes the
        // reference H4.
        m_row = QByteArray::number(row);
        m_xml += "<row r=\"" + m_row + "\">";
    }
    void endRow() { m_xml += "</row>"; }

    // The string sits in the cell itself, so the package needs no shared strings part. The
    // preserve attribute keeps leading and trailing blanks.
    void text(char col, QStringView value, int style = kNoStyle) {
        open(col);
        m_xml += " t=\"inlineStr\"";
        styleAttribute(style);
        m_xml += "><is><t xml:space=\"preserve\">";
        appendXmlText(m_xml, value);
        m_xml += "</t></is></c>";
    }
    void number(char col, qint64 value, int style = kNoStyle) {
        open(col);
        styleAttribute(style);
        m_xml += "><v>" + QByteArray::number(value) + "</v></c>";
    }
    // The formula goes in unescaped, so it must hold no XML special characters. No result is
    // stored beside it; the application that opens the workbook computes it.
    void formula(char col, const QByteArray& formula, int style) {
        open(col);
        styleAttribute(style);
        m_xml += "><f>" + formula + "</f></c>";
    }

private:
    // Leaves the tag unclosed so that the caller can add attributes; the caller must then write
    // the closing bracket.
    void open(char col) {
        m_xml += "<c r=\"";
        m_xml += col;
        m_xml += m_row + '"';
    }
    void styleAttribute(int style) {
        // Without the attribute a cell takes style 0, the plain first entry of cellXfs.
        if (style != kNoStyle) {
            m_xml += " s=\"" + QByteArray::number(style) + '"';
        }
    }

    QByteArray& m_xml;
    QByteArray m_row;
};

QByteArray contentTypes() {
    QByteArray xml = kDeclaration;
    xml +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // The default for the xml extension is too general for the workbook parts, so each needs its
    // own entry here. A part added to the package needs one too.
    const auto override = [&xml](const char* part, const char* type) {
        xml += "<Override PartName=\"";
        xml += part;
        xml += "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.";
        xml += type;
        xml += "+xml\"/>";
    };
    override("/xl/workbook.xml", "sheet.main");
    override("/xl/worksheets/sheet1.xml", "worksheet");
    override("/xl/worksheets/sheet2.xml", "worksheet");
    override("/xl/styles.xml", "styles");
    xml += "</Types>";
    return xml;
}

// Each item is id, type, target. The type is only the last segment of the full type name, and
// targets are relative to the folder of the part that owns the relationships.
QByteArray relationships(std::initializer_list<std::array<const char*, 3>> items) {
    QByteArray xml = kDeclaration;
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, type, target] : items) {
        xml += "<Relationship Id=\"";
        xml += id;
        xml += "\" Type=\"";
        xml += kRelationshipTypes;
        xml += '/';
        xml += type;
        xml += "\" Target=\"";
        xml += target;
        xml += "\"/>";
    }
    xml += "</Relationships>";
    return xml;
}

QByteArray workbook(qsizetype stayCount) {
    QByteArray xml = kDeclaration;
    xml += "<workbook xmlns=\"";
    xml += kMainNs;
    xml += "\" xmlns:r=\"";
    xml += kRelationshipTypes;
    xml +=
        "\"><sheets><sheet name=\"Historique\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"Résumé\" sheetId=\"2\" r:id=\"rId2\"/></sheets>";
    // The hidden name repeats the range of the sheet's autoFilter and must stay equal to it: 10
    // stays fill rows 4 to 13, so it ends at $I$13. With no stays neither is written.
    if (stayCount >= 1) {
        xml +=
            "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
            "hidden=\"1\">Historique!$A$3:$I$" +
            QByteArray::number(stayCount + 3) + "</definedName></definedNames>";
    }
    xml += "</workbook>";
    return xml;
}

QByteArray historySheet(const HistoryFilter& filter, const LocalDateTime& now,
                        const QString& parkingName, const std::vector<ParkingSession>& stays,
                        const ExportProgress& progress) {
    QByteArray xml = kDeclaration;
    // Only a size estimate to avoid repeated reallocation; longer rows still fit because the array
    // grows.
    xml.reserve(qsizetype(stays.size()) * 700 + 1024);
    xml += "<worksheet xmlns=\"";
    xml += kMainNs;
    // The frozen pane keeps rows 1 to 3 in view: title, empty row, column titles. Stays therefore
    // start at A4, and moving the header means changing this split, the first stay row and the
    // filter range together.
    xml +=
        "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"3\" topLeftCell=\"A4\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
        "<cols>"
        "<col min=\"1\" max=\"1\" width=\"16\" customWidth=\"1\"/>"
        "<col min=\"2\" max=\"2\" width=\"11\" customWidth=\"1\"/>"
        "<col min=\"3\" max=\"3\" width=\"14\" customWidth=\"1\"/>"
        "<col min=\"4\" max=\"5\" width=\"18\" customWidth=\"1\"/>"
        "<col min=\"6\" max=\"7\" width=\"10\" customWidth=\"1\"/>"
        "<col min=\"8\" max=\"8\" width=\"12\" customWidth=\"1\"/>"
        "<col min=\"9\" max=\"9\" width=\"14\" customWidth=\"1\"/>"
        "</cols><sheetData>";
    SheetData data(xml);
    data.beginRow(1);
    data.text(
        'A',
        QStringLiteral("TAMBELIO - ") + parkingName + QStringLiteral(" - ") + historyPeriod(filter),
        kTitle);
    data.endRow();

    data.beginRow(3);
    const HistoryCells& titles = historyColumnTitles();
    for (int i = 0; i < kHistoryColumnCount; ++i) {
        data.text(column(i), titles[i], kHeader);
    }
    data.endRow();

    // Positions in the order of historyRow. These two cells are written as numbers because SUM
    // ignores text; moving the amount column also means changing the 'H' of the total.
    constexpr int kHelmetsColumn = 6;
    constexpr int kAmountColumn = 7;
    int row = 4;
    std::size_t written = 0;
    for (const ParkingSession& stay : stays) {
        // The counter advances only when a callback is set. With 1200 stays it reports at 500 and
        // 1000, giving about 0.33 and 0.67.
        if (progress && ++written % kRowsPerProgress == 0) {
            // The rows are most of the work; zipping them is the rest.
            progress(kRowsShare * static_cast<double>(written) / static_cast<double>(stays.size()));
        }
        const HistoryCells cells = historyRow(stay, now);
        data.beginRow(row++);
        for (int i = 0; i < kHistoryColumnCount; ++i) {
            if (i == kHelmetsColumn) {
                data.number(column(i), stay.helmetCount);
            } else if (i == kAmountColumn) {
                data.number(column(i), stay.amount(), kAmount);
            } else {
                data.text(column(i), cells[i]);
            }
        }
        data.endRow();
    }
    // Stays start at row 4, so the last one is at count + 3: a single stay gives 4.
    const QByteArray lastStayRow = QByteArray::number(qsizetype(stays.size()) + 3);
    // `row` now points just below the last stay, outside the summed range. With no stays the total
    // would land in H4 and its own range would include it, so the row is left out.
    if (!stays.empty()) {
        data.beginRow(row);
        data.text('A', u"TOTAL", kHeader);
        data.formula('H', "SUM(H4:H" + lastStayRow + ')', kTotalAmount);
        data.endRow();
    }
    xml += "</sheetData>";
    if (!stays.empty()) {
        // The worksheet schema wants this element after sheetData. The range stops before the
        // total, so filtering and sorting leave that row alone.
        xml += "<autoFilter ref=\"A3:I" + lastStayRow + "\"/>";
    }
    xml += "</worksheet>";
    return xml;
}

// Unlike the history sheet, totals here are stored values from historyFigures, not formulas. An
// empty list still gets its TOTAL row, at row 2 with zeros.
QByteArray summarySheet(const std::vector<ParkingSession>& stays) {
    const HistoryFigures figures = historyFigures(stays);
    QByteArray xml = kDeclaration;
    xml += "<worksheet xmlns=\"";
    xml += kMainNs;
    xml += "\"><cols><col min=\"1\" max=\"3\" width=\"16\" customWidth=\"1\"/></cols><sheetData>";
    SheetData data(xml);
    data.beginRow(1);
    data.text('A', u"Type", kHeader);
    data.text('B', u"Entrées", kHeader);
    data.text('C', u"Montant (FCFA)", kHeader);
    data.endRow();
    int row = 2;
    for (const TypeFigures& type : figures.byType) {
        data.beginRow(row++);
        data.text('A', label(type.type));
        data.number('B', type.count);
        data.number('C', type.total, kAmount);
        data.endRow();
    }
    data.beginRow(row);
    data.text('A', u"TOTAL", kHeader);
    data.number('B', figures.count, kHeader);
    data.number('C', figures.revenue, kTotalAmount);
    data.endRow();
    xml += "</sheetData></worksheet>";
    return xml;
}

// The position of each xf in cellXfs is the number used by Style, so entries may be added at the
// end but not reordered, and the count attributes must follow. Fills 0 and 1 are reserved by
// spreadsheet applications, which is why the header colour is fill 2. Custom number formats start
// at id 164.
QByteArray styles() {
    QByteArray xml = kDeclaration;
    xml += "<styleSheet xmlns=\"";
    xml += kMainNs;
    xml +=
        "\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0\"/></numFmts>"
        "<fonts count=\"3\">"
        "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"14\"/><color rgb=\"FF0E3A5B\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/><name val=\"Calibri\"/></font>"
        "</fonts>"
        "<fills count=\"3\">"
        "<fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF0E3A5B\"/></patternFill>"
        "</fill>"
        "</fills>"
        "<borders count=\"1\"><border/></borders>"
        "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
        "<cellXfs count=\"5\">"
        "<xf/>"
        "<xf fontId=\"1\" applyFont=\"1\"/>"
        "<xf fontId=\"2\" fillId=\"2\" applyFont=\"1\" applyFill=\"1\"/>"
        "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"164\" fontId=\"2\" fillId=\"2\" applyNumberFormat=\"1\" "
        "applyFont=\"1\" applyFill=\"1\"/>"
        "</cellXfs>"
        "</styleSheet>";
    return xml;
}

}  // namespace

QByteArray buildHistoryXlsx(const HistoryFilter& filter, const LocalDateTime& now,
                            const QString& parkingName, const std::vector<ParkingSession>& stays,
                            const ExportProgress& progress) {
    // A braced list is evaluated in order, so the row progress is reported while this list is
    // built, before zipping starts. The ids rId1 and rId2 must match those in workbook().
    const std::vector<ZipEntry> parts{
        {QStringLiteral("[Content_Types].xml"), contentTypes()},
        {QStringLiteral("_rels/.rels"),
         relationships({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {QStringLiteral("xl/workbook.xml"), workbook(qsizetype(stays.size()))},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                        {"rId2", "worksheet", "worksheets/sheet2.xml"},
                        {"rId3", "styles", "styles.xml"}})},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         historySheet(filter, now, parkingName, stays, progress)},
        {QStringLiteral("xl/worksheets/sheet2.xml"), summarySheet(stays)},
        {QStringLiteral("xl/styles.xml"), styles()},
    };
    QByteArray bytes = zipDeflated(parts, now);
    if (progress) {
        progress(1);
    }
    return bytes;
}

}  // namespace tambelio
