/*
 * Checks the Excel workbook built from a list of parking stays, from the cell values down to the
 * exact bytes of each package part. Most tests build a book in memory, pass it to xlsx_reader and
 * look up cells, styles and sheet settings in the JSON it returns; one compares raw parts, and one
 * has LibreOffice convert the book to CSV. The first sheet lists the stays under a title and a
 * header row, and the second sums them up by vehicle type. The period and the current time are
 * constants, so durations and file stamps are repeatable.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "export/history_report.h"
#include "export/history_xlsx.h"
#include "xlsx_reader.h"

using namespace tambelio;

namespace {

// Takes the start of the filter from the first day, then replaces its end with the end of the last
// day. A one-day period needs only today(), as the empty list test does.
HistoryFilter period(const LocalDateTime& first, const LocalDateTime& last) {
    HistoryFilter filter = HistoryFilter::today(first);
    filter.to = HistoryFilter::dayEnd(last);
    return filter;
}

const HistoryFilter kWeek =
    period(LocalDateTime::fromParts(2025, 3, 1), LocalDateTime::fromParts(2025, 3, 7));
// The seconds and milliseconds matter: durations must drop them, so a stay open since 16:00 shows
// 2 h 42, and the ZIP stamps must come out as whole seconds.
const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 7, 18, 42, 10, 250);

// Fills in only the fields that the report tests depend on. An empty exited means the vehicle is
// still inside, and an empty enteredBy means no guard was recorded.
ParkingSession stay(VehicleType type, const QString& ticket, const QString& plate,
                    const LocalDateTime& entered, std::optional<LocalDateTime> exited, int helmets,
                    Money price, Money helmetPrice, std::optional<QString> enteredBy) {
    ParkingSession s;
    s.vehicleType = type;
    s.ticketNumber = ticket;
    s.licensePlate = plate;
    s.enteredAt = entered;
    s.exitedAt = exited;
    s.helmetCount = helmets;
    s.price = price;
    s.helmetPrice = helmetPrice;
    s.enteredBy = std::move(enteredBy);
    return s;
}

// A bicycle first, so that first appearance and the fixed order of types differ.
std::vector<ParkingSession> threeStays() {
    return {
        stay(VehicleType::velo, QStringLiteral("B-0003"), QString(),
             LocalDateTime::fromParts(2025, 3, 7, 16, 0), std::nullopt, 0, 100, 0,
             QStringLiteral("Awa")),
        stay(VehicleType::moto, QStringLiteral("M-0002"), QStringLiteral("AB 123 CD"),
             LocalDateTime::fromParts(2025, 3, 6, 8, 5),
             LocalDateTime::fromParts(2025, 3, 6, 10, 10), 2, 1'234'000, 150, std::nullopt),
        stay(VehicleType::velo, QStringLiteral("B-0001"), QStringLiteral("   "),
             LocalDateTime::fromParts(2025, 3, 1, 7, 0), LocalDateTime::fromParts(2025, 3, 2, 9, 3),
             0, 100, 0, QStringLiteral("Koffi")),
    };
}

// A missing key or an index out of range does not fail here; Qt's JSON classes give an empty
// object instead. Callers must compare with a value that an empty object cannot produce.
QJsonObject sheet(const QJsonObject& book, int index) {
    return book[u"sheets"].toArray().at(index).toObject();
}

// An absent cell gives an empty object, so its value reads as an empty string, just like a cell
// with empty text. Use cellsOfRow() to tell whether a cell exists.
QJsonObject cell(const QJsonObject& sheet, const QByteArray& ref) {
    return sheet[u"cells"].toObject()[QLatin1String(ref)].toObject();
}

// The refs of the sheet's cells in one row.
QStringList cellsOfRow(const QJsonObject& sheet, int row) {
    QStringList refs;
    const QJsonObject cells = sheet[u"cells"].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        // Dropping one character leaves the row number only for single-letter columns: "H7" gives
        // 7, while "AA7" would leave "A7", which converts to 0 and is missed.
        if (it.key().mid(1).toInt() == row) {
            refs << it.key();
        }
    }
    refs.sort();
    return refs;
}

// A failed check returns from this helper only. The test is marked as failed, but the calling slot
// goes on with its next line. Colours are ARGB, so the leading FF means fully opaque: white text
// on a dark blue fill.
void checkHeaderStyle(const QJsonObject& c) {
    QVERIFY(c[u"bold"].toBool());
    QCOMPARE(c[u"color"].toString(), u"FFFFFFFF");
    QCOMPARE(c[u"fill"].toString(), u"FF0E3A5B");
}

}  // namespace

class TestHistoryXlsx : public QObject {
    Q_OBJECT

private slots:
    void historySheetHoldsEveryStayAndTheTotal();
    void summarySheetFollowsFirstAppearance();
    void emptyListHasNoTotalRowNorFilter();
    void awkwardTextsAreReadBackAsTyped_data();
    void awkwardTextsAreReadBackAsTyped();
    void packageHasTheSevenEntriesInOrder_data();
    void packageHasTheSevenEntriesInOrder();
    void partsAreWrittenExactly_data();
    void partsAreWrittenExactly();
    void libreOfficeComputesTheTotal();
};

// Stays start at row 4, below the title in row 1, an empty row 2 and the headers in row 3. With
// three stays the data fills rows 4 to 6 and the total lands in row 7.
void TestHistoryXlsx::historySheetHoldsEveryStayAndTheTotal() {
    const auto stays = threeStays();
    const QJsonObject book =
        xlsx_reader::read(buildHistoryXlsx(kWeek, kNow, QStringLiteral("Gare Routière"), stays));
    // Stops early when nothing could be read. Otherwise the lookups below would run on empty
    // objects and bury the cause under unrelated mismatches.
    QVERIFY(!book.isEmpty());
    const QJsonObject history = sheet(book, 0);
    QCOMPARE(history[u"title"].toString(), u"Historique");
    QCOMPARE(sheet(book, 1)[u"title"].toString(), u"Résumé");

    const QJsonObject title = cell(history, "A1");
    QCOMPARE(title[u"value"].toString(), u"TAMBELIO - Gare Routière - 01/03/2025 au 07/03/2025");
    QVERIFY(title[u"bold"].toBool());
    QCOMPARE(title[u"size"].toDouble(), 14.0);
    QCOMPARE(title[u"color"].toString(), u"FF0E3A5B");
    QCOMPARE(cellsOfRow(history, 1), QStringList{u"A1"_qs});
    QVERIFY(cellsOfRow(history, 2).isEmpty());

    // One letter per report column, indexed by the same number as the titles and cells. It must
    // gain a letter whenever kHistoryColumnCount grows, or the loops would read beyond the last
    // column.
    const char* columns = "ABCDEFGHI";
    for (int i = 0; i < kHistoryColumnCount; ++i) {
        const QJsonObject header = cell(history, QByteArray(1, columns[i]) + '3');
        QCOMPARE(header[u"value"].toString(), historyColumnTitles()[i]);
        checkHeaderStyle(header);
    }

    for (int r = 0; r < 3; ++r) {
        // The text report is the reference here: the sheet must show the same cells as
        // historyRow() for the same stay and time, so both outputs have to change together.
        const HistoryCells expected = historyRow(stays[r], kNow);
        for (int i = 0; i < kHistoryColumnCount; ++i) {
            const QByteArray ref = QByteArray(1, columns[i]) + QByteArray::number(r + 4);
            const QJsonObject c = cell(history, ref);
            // Helmets (G) and amount (H) have to be stored as numbers, since text would be left
            // out of the SUM in the total row. The text from the report is converted back to a
            // number for the comparison.
            if (i == 6 || i == 7) {
                QCOMPARE(c[u"type"].toString(), u"n");
                QCOMPARE(c[u"value"].toInteger(), expected[i].toLongLong());
            } else if (expected[i].isEmpty()) {
                // An empty text cell reads back as no value.
                QVERIFY2(c[u"value"].toString().isEmpty(), ref.constData());
            } else {
                QCOMPARE(c[u"type"].toString(), u"s");
                QCOMPARE(c[u"value"].toString(), expected[i]);
            }
        }
        QCOMPARE(cell(history, "H" + QByteArray::number(r + 4))[u"format"].toString(), u"#,##0");
    }
    // The loop above would accept a mistake shared by the report and the sheet, so these cells are
    // checked against fixed values. Both a null plate (row 4) and one of spaces (row 6) give a
    // dash.
    QCOMPARE(cell(history, "C4")[u"value"].toString(), u"-");
    QCOMPARE(cell(history, "E4")[u"value"].toString(), u"Au parking");
    QCOMPARE(cell(history, "F4")[u"value"].toString(), u"2 h 42");
    QCOMPARE(cell(history, "C6")[u"value"].toString(), u"-");
    // From 1 March 07:00 to 2 March 09:03 is one day plus 2 h 03. Days are folded into the hours,
    // hence 26.
    QCOMPARE(cell(history, "F6")[u"value"].toString(), u"26 h 03");
    // Price plus two helmets: 1,234,000 + 2 * 150 = 1,234,300.
    QCOMPARE(cell(history, "H5")[u"value"].toInteger(), 1'234'300);
    QCOMPARE(cell(history, "G5")[u"value"].toInteger(), 2);

    // The total row has just its label and its sum; the cells between them are not written at all,
    // so they carry no header fill.
    QCOMPARE(cellsOfRow(history, 7), (QStringList{u"A7"_qs, u"H7"_qs}));
    QCOMPARE(cell(history, "A7")[u"value"].toString(), u"TOTAL");
    checkHeaderStyle(cell(history, "A7"));
    const QJsonObject total = cell(history, "H7");
    // The total is a live formula over the data rows, not a stored number, so it follows edits
    // made in the spreadsheet.
    QCOMPARE(total[u"type"].toString(), u"f");
    QCOMPARE(total[u"value"].toString(), u"=SUM(H4:H6)");
    QCOMPARE(total[u"format"].toString(), u"#,##0");
    checkHeaderStyle(total);
    QCOMPARE(history[u"max_row"].toInt(), 7);

    QCOMPARE(history[u"freeze_panes"].toString(), u"A4");
    // The filter covers the headers and the stays but stops above row 7. With the total inside the
    // range, sorting or filtering could move or hide it.
    QCOMPARE(history[u"auto_filter"].toString(), u"A3:I6");
    const QJsonArray names = book[u"defined_names"].toArray();
    // Excel keeps the range of an auto filter in a hidden built-in name that belongs to the sheet.
    // It has to match the filter range above, here with absolute references.
    QCOMPARE(names.size(), 1);
    const QJsonObject filterName = names[0].toObject();
    QCOMPARE(filterName[u"name"].toString(), u"_xlnm._FilterDatabase");
    // The fallback of -1 matters because the expected index is 0: with the usual default, a
    // missing attribute would pass as the first sheet.
    QCOMPARE(filterName[u"localSheetId"].toInt(-1), 0);
    QVERIFY(filterName[u"hidden"].toBool());
    QCOMPARE(filterName[u"text"].toString(), u"Historique!$A$3:$I$6");

    const QJsonArray widths = history[u"columns"].toArray();
    // Each triple is first column, last column and width. Neighbours of equal width share one
    // entry, such as D and E at 18, or F and G at 10.
    const QJsonArray expectedWidths =
        QJsonDocument::fromJson("[[1,1,16],[2,2,11],[3,3,14],[4,5,18],[6,7,10],[8,8,12],[9,9,14]]")
            .array();
    QCOMPARE(widths, expectedWidths);
}

// The list starts with a bicycle, so Vélo has to come before Moto. The two bicycle stays merge
// into one row even though the motorcycle stands between them.
void TestHistoryXlsx::summarySheetFollowsFirstAppearance() {
    const QJsonObject book =
        xlsx_reader::read(buildHistoryXlsx(kWeek, kNow, QStringLiteral("P"), threeStays()));
    QVERIFY(!book.isEmpty());
    const QJsonObject summary = sheet(book, 1);
    QCOMPARE(cell(summary, "A1")[u"value"].toString(), u"Type");
    QCOMPARE(cell(summary, "B1")[u"value"].toString(), u"Entrées");
    QCOMPARE(cell(summary, "C1")[u"value"].toString(), u"Montant (FCFA)");
    for (const char* ref : {"A1", "B1", "C1"}) {
        checkHeaderStyle(cell(summary, ref));
    }
    QCOMPARE(cell(summary, "A2")[u"value"].toString(), u"Vélo");
    QCOMPARE(cell(summary, "B2")[u"value"].toInteger(), 2);
    // Two stays at 100 each, without helmets.
    QCOMPARE(cell(summary, "C2")[u"value"].toInteger(), 200);
    QCOMPARE(cell(summary, "C2")[u"format"].toString(), u"#,##0");
    QCOMPARE(cell(summary, "A3")[u"value"].toString(), u"Moto");
    QCOMPARE(cell(summary, "B3")[u"value"].toInteger(), 1);
    QCOMPARE(cell(summary, "C3")[u"value"].toInteger(), 1'234'300);
    QCOMPARE(cell(summary, "A4")[u"value"].toString(), u"TOTAL");
    QCOMPARE(cell(summary, "B4")[u"value"].toInteger(), 3);
    // Unlike the history sheet, this total row holds computed numbers and no formulas: 2 + 1 = 3
    // entries and 200 + 1,234,300 = 1,234,500.
    QCOMPARE(cell(summary, "B4")[u"type"].toString(), u"n");
    QCOMPARE(cell(summary, "C4")[u"value"].toInteger(), 1'234'500);
    QCOMPARE(cell(summary, "C4")[u"format"].toString(), u"#,##0");
    for (const char* ref : {"A4", "B4", "C4"}) {
        checkHeaderStyle(cell(summary, ref));
    }
    // One header row, two types and the total.
    QCOMPARE(summary[u"max_row"].toInt(), 4);
    // isNull() is true only for an explicit JSON null, not for a missing key. The reader therefore
    // has to report these settings even when the sheet lacks them.
    QVERIFY(summary[u"freeze_panes"].isNull());
    QVERIFY(summary[u"auto_filter"].isNull());
    QCOMPARE(summary[u"columns"].toArray(), QJsonDocument::fromJson("[[1,3,16]]").array());
}

// Without stays there is no range to sum or filter, so the total row, the filter and its hidden
// name must all disappear together. The title, all headers and the frozen pane remain, which makes
// row 3 the last one.
void TestHistoryXlsx::emptyListHasNoTotalRowNorFilter() {
    const HistoryFilter day = HistoryFilter::today(LocalDateTime::fromParts(2025, 3, 7, 12));
    const QJsonObject book =
        xlsx_reader::read(buildHistoryXlsx(day, kNow, QStringLiteral("Marché"), {}));
    QVERIFY(!book.isEmpty());
    const QJsonObject history = sheet(book, 0);
    // A one-day period shows a single date in the title.
    QCOMPARE(cell(history, "A1")[u"value"].toString(), u"TAMBELIO - Marché - 07/03/2025");
    QCOMPARE(history[u"max_row"].toInt(), 3);
    QCOMPARE(cellsOfRow(history, 3).size(), kHistoryColumnCount);
    QVERIFY(history[u"auto_filter"].isNull());
    QCOMPARE(history[u"freeze_panes"].toString(), u"A4");
    QVERIFY(book[u"defined_names"].toArray().isEmpty());

    const QJsonObject summary = sheet(book, 1);
    // The summary does keep its total row when empty, directly below the headers.
    QCOMPARE(summary[u"max_row"].toInt(), 2);
    QCOMPARE(cell(summary, "A2")[u"value"].toString(), u"TOTAL");
    // The default of -1 tells a zero that was really written from a cell that is missing or holds
    // no number.
    QCOMPARE(cell(summary, "B2")[u"value"].toInteger(-1), 0);
    QCOMPARE(cell(summary, "C2")[u"value"].toInteger(-1), 0);
    QCOMPARE(cell(summary, "C2")[u"type"].toString(), u"n");
}

// Covers what XML 1.0 makes difficult: characters that need escaping must come back unchanged,
// while characters it does not allow, even in escaped form, are dropped without a replacement. A
// single forbidden character left in would make the whole sheet unreadable to a strict parser.
void TestHistoryXlsx::awkwardTextsAreReadBackAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("markup characters")
        << QStringLiteral("Gare & Fils <Nord> >>") << QStringLiteral("Gare & Fils <Nord> >>");
    // Text that already looks escaped must be escaped once more: a typed "&amp;" is stored as
    // "&amp;amp;". Leaving it alone would read back as a bare "&".
    QTest::newRow("entity look-alike")
        << QStringLiteral("&amp; &lt;") << QStringLiteral("&amp; &lt;");
    QTest::newRow("quotes kept") << QStringLiteral("L'abri \"bleu\"")
                                 << QStringLiteral("L'abri \"bleu\"");
    QTest::newRow("accents and symbols")
        << QStringLiteral("Élodie Kpèssou · 50 €") << QStringLiteral("Élodie Kpèssou · 50 €");
    // The car is a surrogate pair in UTF-16. A filter that drops every surrogate, instead of only
    // unpaired ones, would lose it.
    QTest::newRow("outside the basic plane")
        << QStringLiteral("Parc 🚗 Ouest") << QStringLiteral("Parc 🚗 Ouest");
    // The zero character sits before the final H, so code that treats the text as a C string would
    // cut it off and lose that letter.
    QTest::newRow("control characters dropped")
        << QStringLiteral("A") + QChar(0x01) + u'B' + QChar(0x08) + u'C' + QChar(0x0B) + u'D' +
               QChar(0x0C) + u'E' + QChar(0x1B) + u'F' + QChar(0x1F) + u'G' + QChar(0) + u'H'
        << QStringLiteral("ABCDEFGH");
    // Tab and line feed are below 0x20 like the characters dropped above, but XML allows them, so
    // the filter cannot simply reject that whole range.
    QTest::newRow("tab and line feed kept")
        << QStringView(u"AB 12\tX\nY").toString() << QStringView(u"AB 12\tX\nY").toString();
    // The B between the two halves is essential: side by side, 0xD800 and 0xDC00 would form a
    // valid pair and have to be kept.
    QTest::newRow("lone surrogates dropped")
        << QStringLiteral("A") + QChar(0xD800) + u'B' + QChar(0xDC00) + u'C'
        << QStringLiteral("ABC");
    QTest::newRow("non-characters dropped")
        << QStringLiteral("A") + QChar(0xFFFE) + u'B' + QChar(0xFFFF) + u'C'
        << QStringLiteral("ABC");
}

// The same text goes through the title, the ticket, the plate and the guard, so each of these
// paths has to clean and escape it. The leading Z sets the plate apart from the other two cells,
// which would expose swapped columns.
void TestHistoryXlsx::awkwardTextsAreReadBackAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, readBack);

    const ParkingSession s =
        stay(VehicleType::moto, typed, QStringLiteral("Z") + typed,
             LocalDateTime::fromParts(2025, 3, 7, 9, 0), std::nullopt, 1, 300, 100, typed);
    const QJsonObject book = xlsx_reader::read(buildHistoryXlsx(kWeek, kNow, typed, {s}));
    QVERIFY(!book.isEmpty());
    const QJsonObject history = sheet(book, 0);
    QCOMPARE(
        cell(history, "A1")[u"value"].toString(),
        QStringLiteral("TAMBELIO - ") + readBack + QStringLiteral(" - 01/03/2025 au 07/03/2025"));
    QCOMPARE(cell(history, "A4")[u"value"].toString(), readBack);
    QCOMPARE(cell(history, "C4")[u"value"].toString(), QStringLiteral("Z") + readBack);
    QCOMPARE(cell(history, "I4")[u"value"].toString(), readBack);
    // With one stay the range starts and ends on the same row, and the total moves up to row 5.
    QCOMPARE(cell(history, "H5")[u"value"].toString(), u"=SUM(H4:H4)");
}

// The stamp lists year, month, day, hour, minute and second as read back from the archive. An odd
// second goes down, not up: 23:59:59 on 31 December gives 58, where rounding up would roll over
// into the next year. The milliseconds of kNow are lost as well.
void TestHistoryXlsx::packageHasTheSevenEntriesInOrder_data() {
    QTest::addColumn<LocalDateTime>("now");
    QTest::addColumn<QJsonArray>("stamp");

    QTest::newRow("even seconds") << kNow << QJsonArray{2025, 3, 7, 18, 42, 10};
    // ZIP dates count seconds in steps of two.
    QTest::newRow("odd seconds") << LocalDateTime::fromParts(2024, 12, 31, 23, 59, 59)
                                 << QJsonArray{2024, 12, 31, 23, 59, 58};
}

void TestHistoryXlsx::packageHasTheSevenEntriesInOrder() {
    QFETCH(LocalDateTime, now);
    QFETCH(QJsonArray, stamp);

    const QJsonObject book =
        xlsx_reader::read(buildHistoryXlsx(kWeek, now, QStringLiteral("P"), threeStays()));
    QVERIFY(!book.isEmpty());
    // Needs an explicit null from the reader, so a result without this key fails too.
    QVERIFY(book[u"crc_error"].isNull());
    const QStringList expectedNames{u"[Content_Types].xml"_qs,
                                    u"_rels/.rels"_qs,
                                    u"xl/workbook.xml"_qs,
                                    u"xl/_rels/workbook.xml.rels"_qs,
                                    u"xl/worksheets/sheet1.xml"_qs,
                                    u"xl/worksheets/sheet2.xml"_qs,
                                    u"xl/styles.xml"_qs};
    const QJsonArray entries = book[u"entries"].toArray();
    QStringList names;
    for (const auto& value : entries) {
        const QJsonObject entry = value.toObject();
        names << entry[u"name"].toString();
        QCOMPARE(entry[u"compress_type"].toInt(), 8);  // Deflate
        // Each entry carries the time handed to the builder and not the clock of the machine, so
        // the same input gives the same stamps.
        QCOMPARE(entry[u"date_time"].toArray(), stamp);
    }
    // Comparing the whole list catches a missing, extra or misplaced entry. [Content_Types].xml
    // comes first, as is customary for such packages.
    QCOMPARE(names, expectedNames);
}

namespace {

constexpr char kDecl[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Builds the expected XML of a text cell. The text is inserted as it is, so callers must pass it
// already escaped, as in "&amp;". The string sits inside the cell itself, which is why the package
// has no shared strings part. Without a style the s attribute is left out, and an empty text still
// gives a complete cell.
QByteArray textCell(const char* ref, const char* text, const char* style = nullptr) {
    QByteArray xml = QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"";
    if (style) {
        xml += QByteArray(" s=\"") + style + "\"";
    }
    return xml + "><is><t xml:space=\"preserve\">" + text + "</t></is></c>";
}

// A stay of 1 h 45 costing 1500 + 1 * 100 = 1600, with a plate that needs escaping and no guard,
// so the last cell of its row is empty.
ParkingSession oneStay() {
    return stay(VehicleType::moto, QStringLiteral("M-0007"), QStringLiteral("AB 12 & <C>"),
                LocalDateTime::fromParts(2025, 3, 7, 8, 5),
                LocalDateTime::fromParts(2025, 3, 7, 9, 50), 1, 1500, 100, std::nullopt);
}

}  // namespace

// The expected parts are compared byte by byte, so even attribute order and spacing count. They
// also depend on each other: relationship ids, style indexes and sheet positions written in one
// part are used in another, and a change to one often needs a matching change elsewhere.
void TestHistoryXlsx::partsAreWrittenExactly_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("expected");

    // The defaults go by file extension, and the overrides give the workbook, the sheets and the
    // styles their precise types. A further sheet would need its own override here, plus a
    // relationship and a sheet entry in the workbook.
    const QByteArray types =
        QByteArray(kDecl) +
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(</Types>)";
    QTest::newRow("content types") << u"[Content_Types].xml"_qs << types;

    QTest::newRow("package relationships")
        << u"_rels/.rels"_qs
        << QByteArray(kDecl) +
               R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
               R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
               R"(</Relationships>)";

    // Targets are relative to the xl folder, where the workbook lies. The workbook's sheet entries
    // refer to rId1 and rId2, so these ids must stay in step with it.
    QTest::newRow("workbook relationships")
        << u"xl/_rels/workbook.xml.rels"_qs
        << QByteArray(kDecl) +
               R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
               R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
               R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
               R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
               R"(</Relationships>)";

    // localSheetId counts sheet positions from 0, while sheetId starts at 1; both point to
    // Historique here. The filter range ends at row 4 because the book holds one stay.
    QTest::newRow("workbook")
        << u"xl/workbook.xml"_qs
        << QByteArray(kDecl) +
               R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
               R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
               R"(<sheets><sheet name="Historique" sheetId="1" r:id="rId1"/>)"
               R"(<sheet name="Résumé" sheetId="2" r:id="rId2"/></sheets>)"
               R"(<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">)"
               R"(Historique!$A$3:$I$4</definedName></definedNames></workbook>)";

    // The format fixes the order of the blocks: views, columns, data, then the filter. Row 2 is
    // simply absent. Style numbers are positions in the cellXfs list of the styles part: 1 for the
    // title, 2 for headers, 3 for amounts and 4 for the total amount. The formula in H5 has no
    // stored result, so a program must calculate it on opening.
    const QByteArray sheet1 =
        QByteArray(kDecl) +
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="3" topLeftCell="A4" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)"
        R"(<cols><col min="1" max="1" width="16" customWidth="1"/><col min="2" max="2" width="11" customWidth="1"/>)"
        R"(<col min="3" max="3" width="14" customWidth="1"/><col min="4" max="5" width="18" customWidth="1"/>)"
        R"(<col min="6" max="7" width="10" customWidth="1"/><col min="8" max="8" width="12" customWidth="1"/>)"
        R"(<col min="9" max="9" width="14" customWidth="1"/></cols>)"
        "<sheetData>"
        "<row r=\"1\">" +
        textCell("A1", "TAMBELIO - Gare &amp; &lt;Co&gt; - 01/03/2025 au 07/03/2025", "1") +
        "</row><row r=\"3\">" + textCell("A3", "Ticket", "2") + textCell("B3", "Véhicule", "2") +
        textCell("C3", "Plaque", "2") + textCell("D3", "Entrée", "2") +
        textCell("E3", "Sortie", "2") + textCell("F3", "Durée", "2") +
        textCell("G3", "Casques", "2") + textCell("H3", "Montant", "2") +
        textCell("I3", "Gardien", "2") + "</row><row r=\"4\">" + textCell("A4", "M-0007") +
        textCell("B4", "Moto") + textCell("C4", "AB 12 &amp; &lt;C&gt;") +
        textCell("D4", "07/03/2025 08:05") + textCell("E4", "07/03/2025 09:50") +
        textCell("F4", "1 h 45") + R"(<c r="G4"><v>1</v></c><c r="H4" s="3"><v>1600</v></c>)" +
        textCell("I4", "") + "</row><row r=\"5\">" + textCell("A5", "TOTAL", "2") +
        R"(<c r="H5" s="4"><f>SUM(H4:H4)</f></c></row></sheetData><autoFilter ref="A3:I4"/></worksheet>)";
    QTest::newRow("history sheet, one stay") << u"xl/worksheets/sheet1.xml"_qs << sheet1;

    // There is no view block, as nothing is frozen. The total count uses header style 2, without a
    // thousands format, and the total amount uses style 4 with a plain 1600.
    const QByteArray sheet2 =
        QByteArray(kDecl) +
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<cols><col min="1" max="3" width="16" customWidth="1"/></cols><sheetData><row r="1">)" +
        textCell("A1", "Type", "2") + textCell("B1", "Entrées", "2") +
        textCell("C1", "Montant (FCFA)", "2") + "</row><row r=\"2\">" + textCell("A2", "Moto") +
        R"(<c r="B2"><v>1</v></c><c r="C2" s="3"><v>1600</v></c></row><row r="3">)" +
        textCell("A3", "TOTAL", "2") +
        R"(<c r="B3" s="2"><v>1</v></c><c r="C3" s="4"><v>1600</v></c></row></sheetData></worksheet>)";
    QTest::newRow("summary sheet, one stay") << u"xl/worksheets/sheet2.xml"_qs << sheet2;

    // Cells refer to these lists by position, so entries may be appended but not reordered, and
    // each count must match its list. Excel reserves the first two fills for none and gray125,
    // which puts the blue one at index 2. Custom number formats start at id 164, since lower ids
    // are kept for built-in ones.
    QTest::newRow("styles")
        << u"xl/styles.xml"_qs
        << QByteArray(kDecl) +
               R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
               R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0"/></numFmts>)"
               R"(<fonts count="3"><font><sz val="11"/><name val="Calibri"/></font>)"
               R"(<font><b/><sz val="14"/><color rgb="FF0E3A5B"/><name val="Calibri"/></font>)"
               R"(<font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Calibri"/></font></fonts>)"
               R"(<fills count="3"><fill><patternFill patternType="none"/></fill>)"
               R"(<fill><patternFill patternType="gray125"/></fill>)"
               R"(<fill><patternFill patternType="solid"><fgColor rgb="FF0E3A5B"/></patternFill></fill></fills>)"
               R"(<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>)"
               R"(<cellXfs count="5"><xf/><xf fontId="1" applyFont="1"/>)"
               R"(<xf fontId="2" fillId="2" applyFont="1" applyFill="1"/>)"
               R"(<xf numFmtId="164" applyNumberFormat="1"/>)"
               R"(<xf numFmtId="164" fontId="2" fillId="2" applyNumberFormat="1" applyFont="1" applyFill="1"/>)"
               R"(</cellXfs></styleSheet>)";
}

void TestHistoryXlsx::partsAreWrittenExactly() {
    QFETCH(QString, part);
    QFETCH(QByteArray, expected);

    // The place name contains markup characters, so the expected title also proves that the name
    // is escaped.
    const QByteArray book =
        buildHistoryXlsx(kWeek, kNow, QStringLiteral("Gare & <Co>"), {oneStay()});
    QCOMPARE(xlsx_reader::part(book, part), expected);
}

// A second reader, which also computes the total formula (written without a cached value)
// and applies the thousands format.
void TestHistoryXlsx::libreOfficeComputesTheTotal() {
    // Holds the book, the LibreOffice profile and the CSV files, and deletes them all when the
    // test ends, even after a failed check.
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(book);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(buildHistoryXlsx(kWeek, kNow, QStringLiteral("Gare & <Co>"), threeStays()));
    // Closing flushes the buffered bytes; the converter is another process and could otherwise
    // find an incomplete file.
    file.close();
    // The profile inside the temporary folder keeps the conversion apart from the user's own
    // settings and from a LibreOffice that is already running, which could otherwise take over the
    // request.
    QProcess office;
    // Comma, double quote, UTF-8, English number format, cells as shown, every sheet to a
    // file of its own.
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(u"profile"_qs),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,"
                                 "true,false,false,-1"),
                  QStringLiteral("--outdir"), dir.path(), book});
    // The test fails, and is not skipped, on a machine where soffice cannot be started.
    QVERIFY2(office.waitForStarted(), "LibreOffice (libreoffice-calc-nogui) is not installed");
    // Allows three minutes, well above Qt's default of 30 seconds, because a first start also has
    // to create the profile.
    QVERIFY(office.waitForFinished(180'000));
    QCOMPARE(office.exitCode(), 0);

    // A file that cannot be opened gives an empty string, so a sheet that was not exported shows
    // up as a failed comparison below.
    const auto csv = [&dir](const QString& name) {
        QFile sheet(dir.filePath(name));
        return sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString();
    };
    // Each row has nine fields, hence eight commas even on the empty second row. Amounts from a
    // thousand up are quoted because the thousands separator is itself a comma. The total proves
    // that the formula was computed: 100 + 1,234,300 + 100 = 1,234,500.
    QCOMPARE(csv(u"book-Historique.csv"_qs),
             u"TAMBELIO - Gare & <Co> - 01/03/2025 au 07/03/2025,,,,,,,,\n"
             u",,,,,,,,\n"
             u"Ticket,Véhicule,Plaque,Entrée,Sortie,Durée,Casques,Montant,Gardien\n"
             u"B-0003,Vélo,-,07/03/2025 16:00,Au parking,2 h 42,0,100,Awa\n"
             u"M-0002,Moto,AB 123 CD,06/03/2025 08:05,06/03/2025 10:10,2 h 05,2,\"1,234,300\",\n"
             u"B-0001,Vélo,-,01/03/2025 07:00,02/03/2025 09:03,26 h 03,0,100,Koffi\n"
             u"TOTAL,,,,,,,\"1,234,500\",\n"_qs);
    // The file name contains the sheet name with its accents. The counts have no thousands format,
    // but they are too small here for that to show.
    QCOMPARE(csv(u"book-Résumé.csv"_qs),
             u"Type,Entrées,Montant (FCFA)\n"
             u"Vélo,2,200\n"
             u"Moto,1,\"1,234,300\"\n"
             u"TOTAL,3,\"1,234,500\"\n"_qs);
}

// Sets up a QCoreApplication without any GUI, so the tests also run where there is no display. The
// moc file has to be included because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestHistoryXlsx)
#include "test_history_xlsx.moc"
