/*
 * Renders lists of stays to PDF and checks them as poppler's tools read them back. render() passes
 * the stays with a fixed clock and parking name to the renderer and hands the bytes to readPdf.
 * Each test that uses it looks at the failure field first, so a tool that did not run is not taken
 * for a wrong report. Patterns allow any run of spaces between cells, because the layout decides
 * the gaps. The last two tests cover the build on another thread and the error raised when the PDF
 * cannot be written.
 */
#include <QRegularExpression>
#include <QtTest>

#include "core/errors.h"
#include "export/history_pdf.h"
#include "export/pdf_document.h"
#include "pdf_reader.h"
#include "report_fixtures.h"

using namespace tambelio;
using namespace tambelio::testing;

Q_DECLARE_METATYPE(tambelio::HistoryFilter)
Q_DECLARE_METATYPE(tambelio::VehicleType)

namespace {

// Open stays are measured up to this time: one entered at 08:00 has lasted 10 h 30.
const LocalDateTime kNow = at("2025-03-14T18:30:00.000");
const QString kParking = QStringLiteral("Gare Routière");
const QString kEdited = QStringLiteral("Édité le 14/03/2025 18:30");
const QRegularExpression kColumnTitles(QStringLiteral(
    R"(Ticket\s+Véhicule\s+Plaque\s+Entrée\s+Sortie\s+Durée\s+Casques\s+Montant\s+Gardien)"));

// The fixed width keeps one ticket from being found inside another: PGA-000001 is not part of
// PGA-000010, so the searches below can count on exact hits.
QString ticket(int i) {
    return QStringLiteral("PGA-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Stays of two days, newest first, of every type, a few still inside.
std::vector<ParkingSession> manyStays(int count) {
    static const std::array<VehicleType, 4> types{VehicleType::moto, VehicleType::voiture,
                                                  VehicleType::moto, VehicleType::tricycle};
    std::vector<ParkingSession> stays;
    // Counts down, so the highest number, which has the latest entry, comes first.
    for (int i = count; i >= 1; --i) {
        ParkingSession s = stay(
            {.ticket = ticket(i),
             .type = types[i % types.size()],
             .plate = QStringLiteral("AB %1 CD").arg(1000 + i),
             .helmets = i % 3,
             .enteredBy = i % 5 == 0 ? std::nullopt : std::optional(QStringLiteral("Moussa"))});
        // Entries are 20 minutes apart from 07:00 on 13 March: stay 1 enters at 07:20, and stay
        // 60, 1200 minutes on, at 03:00 on 14 March.
        s.enteredAt = at("2025-03-13T07:00:00.000") + std::chrono::minutes(20 * i);
        // Numbers divisible by 7 stay open. The others leave after 35 + i minutes, so stay 1 lasts
        // 36.
        if (i % 7 != 0) {
            s.exitedAt = s.enteredAt + std::chrono::minutes(35 + i);
        }
        stays.push_back(s);
    }
    return stays;
}

PdfReading render(const std::vector<ParkingSession>& stays,
                  const HistoryFilter& filter = period("2025-03-13", "2025-03-14"),
                  const QString& parking = kParking) {
    return readPdf(renderHistoryPdf(filter, kNow, parking, stays));
}

}  // namespace

class TestHistoryPdf : public QObject {
    Q_OBJECT

private slots:
    void standardFontsOnA4Landscape();
    void longListRepeatsHeadersOnEveryPage();
    void emptyListHasNoTable();
    void rowShowsTheStayCells();
    void figures();
    void periodInHeader_data();
    void periodInHeader();
    void byTypeInOrderOfFirstAppearance_data();
    void byTypeInOrderOfFirstAppearance();
    void textPrintsAsTyped();
    void longCellsWrapInTheirColumn();
    void cellTallerThanAPageIsCut();
    void buildsOnAThreadOfItsOwn();
    void writerErrorsBecomeErrorsWithAFrenchMessage();
};

void TestHistoryPdf::standardFontsOnA4Landscape() {
    const PdfReading pdf = render(manyStays(3));
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    // The lines come sorted, and "-" sorts before "|", so Helvetica-Bold precedes Helvetica. The
    // final "no" says that the font is not embedded.
    QCOMPARE(pdf.fonts,
             QStringList({"Helvetica-Bold|Type 1|WinAnsi|no", "Helvetica|Type 1|WinAnsi|no"}));
    // A4 on its side, in points of 1/72 inch: 297 mm is 841.89 and 210 mm is 595.28.
    QVERIFY2(pdf.info.contains(QRegularExpression(R"(Page size:\s+841.89 x 595.28 pts)")),
             qPrintable(pdf.info));
    // pdfinfo prints these keys only when the document sets them.
    QVERIFY(!pdf.info.contains(QStringLiteral("Title:")));
    QVERIFY(!pdf.info.contains(QStringLiteral("Author:")));
}

void TestHistoryPdf::longListRepeatsHeadersOnEveryPage() {
    const PdfReading pdf = render(manyStays(50));
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    QCOMPARE(pdf.pages.size(), 3);
    for (qsizetype i = 0; i < pdf.pages.size(); ++i) {
        const QString& page = pdf.pages[i];
        QVERIFY2(page.contains(QRegularExpression(
                     QStringLiteral(R"(TAMBELIO\s+Gare Routière\s+Historique du )"
                                    R"(13/03/2025 au 14/03/2025)"))),
                 qPrintable(page));
        QVERIFY2(page.contains(kColumnTitles), qPrintable(page));
        QVERIFY(page.contains(kEdited));
        QVERIFY2(page.contains(QStringLiteral("Page %1/3").arg(i + 1)), qPrintable(page));
        // The key figures stand on the first page alone, while the header, the column titles and
        // the footer return on each page.
        QCOMPARE(page.contains(QStringLiteral("Chiffre d'affaires")), i == 0);
    }
    // Every stay once, in list order, across the page breaks.
    const QString all = pdf.pages.join(u'\n');
    // Starts below zero so that a ticket found at position 0 would still count as later.
    qsizetype previous = -1;
    for (int i = 50; i >= 1; --i) {
        // Exactly one hit: a stay at a page break is neither lost nor printed again on the next
        // page.
        QCOMPARE(all.count(ticket(i)), 1);
        const qsizetype position = all.indexOf(ticket(i));
        QVERIFY2(position > previous, qPrintable(ticket(i)));
        previous = position;
    }
}

void TestHistoryPdf::emptyListHasNoTable() {
    const PdfReading pdf = render({}, period("2025-03-14", "2025-03-14"));
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    QCOMPARE(pdf.pages.size(), 1);
    const QString& page = pdf.pages[0];
    QVERIFY2(page.contains(QStringLiteral("Aucune entrée sur cette période.")), qPrintable(page));
    QVERIFY(!page.contains(QStringLiteral("Ticket")));
    QVERIFY(!page.contains(QStringLiteral("Montant")));
    QVERIFY2(page.contains(QRegularExpression(
                 R"(Entrées\s+Chiffre d'affaires\s+Encore au parking\s+Par type)")),
             qPrintable(page));
    // No stays, no revenue, none inside, and nothing after the last zero: the column for types
    // stays blank.
    QVERIFY2(page.contains(QRegularExpression(R"(\n\s*0\s+0 FCFA\s+0\s*\n)")), qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("Historique du 14/03/2025")));
    QVERIFY(page.contains(kEdited));
    QVERIFY(page.contains(QStringLiteral("Page 1/1")));
}

void TestHistoryPdf::rowShowsTheStayCells() {
    const PdfReading pdf = render({
        stay({.enteredAt = "2025-03-14T08:00:00.000", .helmets = 2}),
        stay({.ticket = QStringLiteral("PGA-000002"),
              .type = VehicleType::velo,
              .plate = QStringLiteral("  "),
              .enteredAt = "2025-03-13T17:10:00.000",
              .exitedAt = "2025-03-14T18:13:00.000",
              .price = 50,
              .enteredBy = std::nullopt}),
    });
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    const QString& page = pdf.pages.value(0);
    // An open stay shows "Au parking" for its exit and the time up to the fixed clock, from 08:00
    // to 18:30. The amount adds the helmets to the price: 200 + 2 × 100 = 400.
    QVERIFY2(page.contains(QRegularExpression(
                 R"(PGA-000001\s+Moto\s+AB 123 CD\s+14/03/2025 08:00\s+Au parking\s+10 h 30\s+)"
                 R"(2\s+400\s+Moussa\n)")),
             qPrintable(page));
    // From 17:10 to 18:13 the next day is 25 h 03: hours run past 24 instead of turning into days.
    // A plate of spaces prints as a dash, and without a guard the line ends right after the
    // amount.
    QVERIFY2(page.contains(QRegularExpression(
                 R"(PGA-000002\s+Vélo\s+-\s+13/03/2025 17:10\s+14/03/2025 18:13\s+25 h 03\s+)"
                 R"(0\s+50\n)")),
             qPrintable(page));
}

void TestHistoryPdf::figures() {
    const PdfReading pdf = render({
        stay({.helmets = 1, .price = 1'234'000, .helmetPrice = 500}),
        stay({.exitedAt = "2025-03-14T09:00:00.000", .price = 67}),
    });
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    // 1,234,000 + 1 × 500 + 67 = 1,234,567. Two stays entered, and the one without an exit is the
    // 1 still inside.
    QVERIFY2(pdf.pages.value(0).contains(
                 QRegularExpression(R"(\n\s*2\s+1 234 567 FCFA\s+1\s+Moto 2\s*\n)")),
             qPrintable(pdf.pages.value(0)));
}

void TestHistoryPdf::periodInHeader_data() {
    QTest::addColumn<HistoryFilter>("filter");
    QTest::addColumn<QString>("header");

    // The line break is part of the expected text: without it, a header that went on with "au" and
    // a second date would match as well.
    QTest::newRow("one day") << period("2025-03-14", "2025-03-14")
                             << QStringLiteral("Historique du 14/03/2025\n");
    QTest::newRow("two days") << period("2025-03-13", "2025-03-14")
                              << QStringLiteral("Historique du 13/03/2025 au 14/03/2025\n");
}

void TestHistoryPdf::periodInHeader() {
    QFETCH(HistoryFilter, filter);
    QFETCH(QString, header);

    const PdfReading pdf = render(manyStays(2), filter);
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));
    QVERIFY2(pdf.pages.value(0).contains(header), qPrintable(pdf.pages.value(0)));
}

void TestHistoryPdf::byTypeInOrderOfFirstAppearance_data() {
    QTest::addColumn<VehicleType>("first");
    QTest::addColumn<VehicleType>("second");
    QTest::addColumn<QString>("byType");

    QTest::newRow("car first") << VehicleType::voiture << VehicleType::moto
                               << QStringLiteral("Voiture 2 · Moto 1");
    QTest::newRow("motorbike first")
        << VehicleType::moto << VehicleType::voiture << QStringLiteral("Moto 2 · Voiture 1");
}

void TestHistoryPdf::byTypeInOrderOfFirstAppearance() {
    QFETCH(VehicleType, first);
    QFETCH(VehicleType, second);
    QFETCH(QString, byType);

    // The first type comes twice, around the second. The two data rows swap the types, so a
    // renderer that listed them in a fixed order would fail one of them.
    const PdfReading pdf =
        render({stay({.type = first}), stay({.type = second}), stay({.type = first})});
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));
    QVERIFY2(pdf.pages.value(0).contains(byType), qPrintable(pdf.pages.value(0)));
}

void TestHistoryPdf::textPrintsAsTyped() {
    const QString emoji = QString::fromUtf8("Awa \xF0\x9F\x9A\x97");
    // Half of a surrogate pair is not a character by itself, so it is put in as a QChar.
    const QString loneSurrogate = QStringLiteral("X") + QChar(0xD800) + QStringLiteral("Y");
    const PdfReading pdf = render(
        {
            stay({.plate = QStringLiteral("AB\u0007CD"),
                  .enteredBy = QStringLiteral("Zoé « Œuf » 5 € – ok")}),
            stay({.ticket = QStringLiteral("PGA-000002"),
                  .plate = loneSurrogate,
                  .enteredBy = emoji}),
            // A and a combining grave accent: the single letter à.
            stay({.ticket = QStringLiteral("PGA-000003"),
                  .type = VehicleType::voiture,
                  .enteredBy = QStringLiteral("Aline a\u0300 Tab\there")}),
        },
        period("2025-03-13", "2025-03-14"), QStringLiteral("Gare Routière → Nord ⇒ ←"));
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    const QString& page = pdf.pages.value(0);
    // Each character that cannot be printed gives one question mark: the control character in the
    // plate, the lone surrogate, the tab, and the emoji even though it takes two UTF-16 units. The
    // letter a with its combining accent prints as one à.
    for (const QString& text :
         {QStringLiteral("Gare Routière → Nord ⇒ ←"), QStringLiteral("Véhicule"),
          QStringLiteral("Entrée"), kEdited, QStringLiteral("Moto 2 · Voiture 1"),
          QStringLiteral("Zoé « Œuf » 5 € – ok"), QStringLiteral("AB?CD"), QStringLiteral("X?Y"),
          QStringLiteral("Awa ?"), QStringLiteral("Aline à Tab?here")}) {
        QVERIFY2(page.contains(text), qPrintable(text + u'\n' + page));
    }
    // The arrows come from Symbol, a standard font too.
    QCOMPARE(pdf.fonts, QStringList({"Helvetica-Bold|Type 1|WinAnsi|no",
                                     "Helvetica|Type 1|WinAnsi|no", "Symbol|Type 1|Symbol|no"}));
}

void TestHistoryPdf::longCellsWrapInTheirColumn() {
    QStringList words;
    for (int i = 0; i < 40; ++i) {
        words << QStringLiteral("Jean-Baptiste");
    }
    const PdfReading pdf = render(
        {
            stay({.enteredBy = words.join(u' ')}),
            stay({.ticket = QStringLiteral("PGA-000002"), .plate = QString(120, u'W')}),
        },
        period("2025-03-13", "2025-03-14"),
        QStringLiteral("Parking") + QStringLiteral(" Très Long").repeated(30));
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    QCOMPARE(pdf.pages.size(), 1);
    const QString& page = pdf.pages[0];
    QVERIFY2(page.contains(kColumnTitles), qPrintable(page));
    // The words may wrap onto new lines, but each must stay whole, since a name split at its
    // hyphen would not be counted.
    QCOMPARE(page.count(QStringLiteral("Jean-Baptiste")), 40);
    // A word without spaces has to break inside the column without losing a letter. This counts
    // every W on the page, so no other text of the report may contain one.
    QCOMPARE(page.count(u'W'), 120);
    // A parking name too long for the header is cut before the period.
    QVERIFY2(page.contains(QRegularExpression(R"(TAMBELIO\s+Parking Très Long[^\n]*…\s+)"
                                              R"(Historique du 13/03/2025 au 14/03/2025\n)")),
             qPrintable(page));
}

void TestHistoryPdf::cellTallerThanAPageIsCut() {
    // Enough words to make one row taller than a whole page, between two rows of normal height.
    QStringList words;
    for (int i = 0; i < 3000; ++i) {
        words << QStringLiteral("Jean");
    }
    const PdfReading pdf = render({stay({.ticket = ticket(1)}),
                                   stay({.ticket = ticket(2), .enteredBy = words.join(u' ')}),
                                   stay({.ticket = ticket(3)})});
    QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));

    // The tall row fills a page of its own, cut to fit.
    QCOMPARE(pdf.pages.size(), 3);
    // One stay per page: the tall row does not start below the first, and the third does not share
    // its page.
    for (int i = 1; i <= 3; ++i) {
        const QString& page = pdf.pages[i - 1];
        QVERIFY2(page.contains(ticket(i)), qPrintable(page));
        QVERIFY(page.contains(kColumnTitles));
        QVERIFY(page.contains(QStringLiteral("Page %1/3").arg(i)));
    }
    // The cut falls after a word and is marked with an ellipsis, so a reader can see that text is
    // missing.
    QVERIFY2(pdf.pages[1].contains(QStringLiteral("Jean…")), qPrintable(pdf.pages[1]));
}

void TestHistoryPdf::buildsOnAThreadOfItsOwn() {
    const std::vector<ParkingSession> stays = manyStays(60);
    const HistoryFilter filter = period("2025-03-13", "2025-03-14");

    QCoro::Task<QByteArray> task = buildHistoryPdf(filter, kNow, kParking, stays);
    // The caller goes on at once; the result arrives through its event loop.
    QVERIFY(!task.isReady());
    // Runs the event loop until the worker thread has delivered its result.
    const QByteArray built = QCoro::waitFor(task);

    QVERIFY(built.startsWith("%PDF-"));
    // Equal bytes require the output to depend on the arguments alone; a creation time taken from
    // the real clock would break this comparison.
    QCOMPARE(built, renderHistoryPdf(filter, kNow, kParking, stays));
}

void TestHistoryPdf::writerErrorsBecomeErrorsWithAFrenchMessage() {
    PdfDocument document;
    // Larger than a PDF page may be.
    document.addPage(100'000, 100);
    // Only save() stands inside the try, so the error has to surface there; one thrown by addPage
    // would fail the test.
    try {
        document.save();
        QFAIL("no error");
    } catch (const TambelioError& error) {
        // Only the start of the message is compared, up to where the error code begins, so the
        // test does not depend on its value.
        QVERIFY2(error.message().startsWith(QStringLiteral("erreur du générateur PDF (code 0x")),
                 qPrintable(error.message()));
    }
}

// Runs with a QCoreApplication and no GUI platform, so the renderer has to work without one.
QTEST_GUILESS_MAIN(TestHistoryPdf)
#include "test_history_pdf.moc"
