/*
 * Checks the tickets field by field: the client ticket, the one left on the vehicle, the one for
 * each helmet, and then the paper width names. Table rows pair a stay from gareStay with the exact
 * body expected; the three ticket tests build the document from gareSettings and compare kind,
 * number, body, footer and QR payload. Expected bodies start from header(), and with() appends the
 * lines of that ticket, so a change to the heading is made in one place. The tests share no
 * mutable state, so a single row can be run alone.
 */
#include <QtTest>

#include "ticket_fixtures.h"
#include "tickets/tickets.h"

using namespace tambelio;
using namespace tambelio::testing;
using namespace std::chrono_literals;

using Lines = std::vector<TicketLine>;
// addColumn and QFETCH look types up in Qt's metatype system, which needs these declarations for
// types Qt does not know. The macro specialises a Qt template, so it has to stay outside any
// namespace.
Q_DECLARE_METATYPE(tambelio::VehicleType)
Q_DECLARE_METATYPE(tambelio::PaperWidth)
Q_DECLARE_METATYPE(tambelio::LocalDateTime)
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(tambelio::ParkingSession)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Must equal what the builder makes of the title and parking name in gareSettings, joined by " -
// ". If the fixture changes, this text has to change with it.
const QString kHeaderText = QStringLiteral("TAMBELIO - PARKING DE LA GARE");

// Opens the body of all three ticket kinds. A row that speaks of five lines counts these two plus
// three of its own.
Lines header() {
    return {TicketLine{.text = kHeaderText, .align = TicketAlign::center, .bold = true},
            TicketLine{.text = QStringLiteral("-"), .rule = true}};
}

// Takes the list by value, so the appended lines go into a copy and the result can be used
// directly in a table row.
Lines with(Lines lines, std::initializer_list<TicketLine> more) {
    lines.insert(lines.end(), more);
    return lines;
}

// Plates are the only lines expected large. The text is not trimmed here, because the builder has
// to print a plate as stored, outer spaces included.
TicketLine plateLine(const QString& plate) {
    return TicketLine{.text = plate, .align = TicketAlign::center, .bold = true, .large = true};
}

// Footers are centred but, unlike the heading and the plate, neither bold nor large.
TicketLine footerLine(const QString& text) {
    return TicketLine{.text = text, .align = TicketAlign::center};
}

// Decodes the halves as UTF-8 so that a label such as "VÉLO" keeps its accent. TicketLine::pair
// does the joining, so the rows never spell out the separator that ticketLinePair checks.
TicketLine pair(const char* left, const char* right, bool bold) {
    return TicketLine::pair(QString::fromUtf8(left), QString::fromUtf8(right), bold);
}

// Reduces the documents to their numbers, so that a wrong count or a wrong order shows up in a
// single list comparison.
QStringList numbers(const std::vector<TicketDocument>& docs) {
    QStringList out;
    for (const auto& doc : docs) {
        out << doc.number;
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order declared and fills a test's rows from the slot of
// the same name plus "_data". Rename both together, otherwise the test runs without rows and its
// QFETCH fails.
class TestTicketDocuments : public QObject {
    Q_OBJECT

private slots:
    void ticketLinePair();
    void clientTicket_data();
    void clientTicket();
    void vehicleTicket_data();
    void vehicleTicket();
    void helmetTicket_data();
    void helmetTicket();
    void settingsAppearOnEveryKind();
    void secondaryTickets_data();
    void secondaryTickets();
    void bodiesAreFreshLists();
    void paperWidth_data();
    void paperWidth();
    void paperWidthFromName_data();
    void paperWidthFromName();
};

// A pair is one string with U+0000 between its halves, so the separator cannot be confused with
// spaces inside a label.
void TestTicketDocuments::ticketLinePair() {
    const TicketLine bold = TicketLine::pair(QStringLiteral("LEFT"), QStringLiteral("RIGHT"), true);
    QCOMPARE(bold.text, QStringLiteral("LEFT") + QChar(u'\0') + QStringLiteral("RIGHT"));
    QCOMPARE(bold.align, TicketAlign::left);
    QVERIFY(bold.bold);
    QVERIFY(!bold.large);
    QVERIFY(!bold.rule);
    QVERIFY(bold.isPair());
    QVERIFY(!TicketLine::pair(QString(), QString(), false).bold);
    // Two empty halves still make a pair, since the text then consists of the separator alone. The
    // next check is the reverse: words parted by a space are not a pair.
    QVERIFY(TicketLine::pair(QString(), QString(), false).isPair());
    QVERIFY(!TicketLine{.text = QStringLiteral("LEFT RIGHT")}.isPair());
}

// The arguments of gareStay are type, plate, helmet count, amount for the stay and amount per
// helmet. Those left out take defaults, which for gareStay() give one helmet and a total of 200.
void TestTicketDocuments::clientTicket_data() {
    QTest::addColumn<ParkingSession>("session");
    QTest::addColumn<Lines>("body");

    QTest::newRow("moto, plate, one helmet")
        << gareStay()
        << with(header(),
                {pair("TICKET CLIENT", "PGA-000042-C", true),
                 pair("MOTO", "14/03/2025 08:05", false), plateLine(QStringLiteral("11 AB 2345")),
                 pair("CASQUE: 1", "TOTAL 200 FCFA", true)});
    // Without helmets the last line changes shape: "TOTAL" moves to the left half and the right
    // half holds the amount alone.
    QTest::newRow("no plate, no helmet: five lines")
        << gareStay(VehicleType::moto, QString(), 0, 150)
        << with(header(),
                {pair("TICKET CLIENT", "PGA-000042-C", true),
                 pair("MOTO", "14/03/2025 08:05", false), pair("TOTAL", "150 FCFA", true)});
    // A blank plate must not produce an empty large line. Taken with the next row, blankness
    // decides whether the plate line exists but does not alter what it says.
    QTest::newRow("plate of spaces counts as none")
        << gareStay(VehicleType::voiture, QStringLiteral("   "), 0, 300)
        << with(header(),
                {pair("TICKET CLIENT", "PGA-000042-C", true),
                 pair("VOITURE", "14/03/2025 08:05", false), pair("TOTAL", "300 FCFA", true)});
    QTest::newRow("plate printed as stored")
        << gareStay(VehicleType::tricycle, QStringLiteral(" 11 ab 2345 "), 0, 100)
        << with(header(),
                {pair("TICKET CLIENT", "PGA-000042-C", true),
                 pair("TRICYCLE", "14/03/2025 08:05", false),
                 plateLine(QStringLiteral(" 11 ab 2345 ")), pair("TOTAL", "100 FCFA", true)});
    // The stay costs 100 and the helmets 2 x 100, so the line shows 300, the sum and not its
    // parts.
    QTest::newRow("two helmets at 100")
        << gareStay(VehicleType::moto, QStringLiteral("AB"), 2, 100, 100)
        << with(header(), {pair("TICKET CLIENT", "PGA-000042-C", true),
                           pair("MOTO", "14/03/2025 08:05", false), plateLine(QStringLiteral("AB")),
                           pair("CASQUE: 2", "TOTAL 300 FCFA", true)});
    // A total of zero is still printed; the line is not dropped.
    QTest::newRow("free stay") << gareStay(VehicleType::voiture, QString(), 0, 0)
                               << with(header(), {pair("TICKET CLIENT", "PGA-000042-C", true),
                                                  pair("VOITURE", "14/03/2025 08:05", false),
                                                  pair("TOTAL", "0 FCFA", true)});
    // The amount per helmet is 0, so the total stays 150 and the row tests the wording alone: a
    // count of -1 must give the line without "CASQUE".
    QTest::newRow("negative helmet count reads as none")
        << gareStay(VehicleType::moto, QString(), -1, 150, 0)
        << with(header(),
                {pair("TICKET CLIENT", "PGA-000042-C", true),
                 pair("MOTO", "14/03/2025 08:05", false), pair("TOTAL", "150 FCFA", true)});
    // The client and vehicle tickets print "VELO", while the helmet ticket is expected to hold
    // "VÉLO". Using one spelling for all three would break one of the tables.
    QTest::newRow("velo without accent")
        << gareStay(VehicleType::velo, QString(), 0, 50)
        << with(header(),
                {pair("TICKET CLIENT", "PGA-000042-C", true),
                 pair("VELO", "14/03/2025 08:05", false), pair("TOTAL", "50 FCFA", true)});
}

void TestTicketDocuments::clientTicket() {
    QFETCH(ParkingSession, session);
    QFETCH(Lines, body);

    const TicketDocument doc = TicketBuilder(gareSettings()).buildClient(session);
    QCOMPARE(doc.kind, TicketKind::client);
    QCOMPARE(doc.number, QStringLiteral("PGA-000042-C"));
    QCOMPARE(describe(doc.lines), describe(body));
    QCOMPARE(describe(doc.footer),
             describe(Lines{footerLine(QStringLiteral("CONSERVEZ CE TICKET"))}));
    // The expected payload comes from TicketQr::encode itself, so this proves that the builder
    // passes on its own number and this session, not that the format is right. The encode rows in
    // the QR tests spell the format out.
    QCOMPARE(doc.qrPayload, TicketQr::encode(doc.number, session));
}

// The vehicle type decides the title, the suffix letter and the footer together. The letters are
// M, V, T and, for velo, B, so the letter cannot be derived from the label. The footer has its own
// column because its article changes too: "LA MOTO" but "LE VELO".
void TestTicketDocuments::vehicleTicket_data() {
    QTest::addColumn<ParkingSession>("session");
    QTest::addColumn<QString>("number");
    QTest::addColumn<Lines>("body");
    QTest::addColumn<QString>("footer");

    // The type already stands in the title, so the date is a plain line here and not the right
    // half of a pair.
    QTest::newRow("moto with plate: five lines")
        << gareStay() << QStringLiteral("PGA-000042-M")
        << with(header(), {pair("TICKET MOTO", "PGA-000042-M", true),
                           TicketLine{.text = QStringLiteral("14/03/2025 08:05")},
                           plateLine(QStringLiteral("11 AB 2345"))})
        << QStringLiteral("A LAISSER SUR LA MOTO");
    QTest::newRow("moto without plate: four lines")
        << gareStay(VehicleType::moto, QString()) << QStringLiteral("PGA-000042-M")
        << with(header(), {pair("TICKET MOTO", "PGA-000042-M", true),
                           TicketLine{.text = QStringLiteral("14/03/2025 08:05")}})
        << QStringLiteral("A LAISSER SUR LA MOTO");
    // The plate is a tab and a space, which shows that blankness covers more than U+0020.
    QTest::newRow("voiture") << gareStay(VehicleType::voiture, QStringLiteral("\t "))
                             << QStringLiteral("PGA-000042-V")
                             << with(header(),
                                     {pair("TICKET VOITURE", "PGA-000042-V", true),
                                      TicketLine{.text = QStringLiteral("14/03/2025 08:05")}})
                             << QStringLiteral("A LAISSER SUR LA VOITURE");
    QTest::newRow("tricycle") << gareStay(VehicleType::tricycle, QStringLiteral("TC 1"))
                              << QStringLiteral("PGA-000042-T")
                              << with(header(),
                                      {pair("TICKET TRICYCLE", "PGA-000042-T", true),
                                       TicketLine{.text = QStringLiteral("14/03/2025 08:05")},
                                       plateLine(QStringLiteral("TC 1"))})
                              << QStringLiteral("A LAISSER SUR LE TRICYCLE");
    QTest::newRow("velo") << gareStay(VehicleType::velo, QString())
                          << QStringLiteral("PGA-000042-B")
                          << with(header(),
                                  {pair("TICKET VELO", "PGA-000042-B", true),
                                   TicketLine{.text = QStringLiteral("14/03/2025 08:05")}})
                          << QStringLiteral("A LAISSER SUR LE VELO");
}

void TestTicketDocuments::vehicleTicket() {
    QFETCH(ParkingSession, session);
    QFETCH(QString, number);
    QFETCH(Lines, body);
    QFETCH(QString, footer);

    const TicketDocument doc = TicketBuilder(gareSettings()).buildVehicle(session);
    QCOMPARE(doc.kind, TicketKind::vehicule);
    QCOMPARE(doc.number, number);
    QCOMPARE(describe(doc.lines), describe(body));
    QCOMPARE(describe(doc.footer), describe(Lines{footerLine(footer)}));
    QCOMPARE(doc.qrPayload, TicketQr::encode(number, session));
}

// The helmet index counts from 1. The title pads index and count to two digits but the ticket
// number does not pad the index: the first of three reads "01/03" and ends in "-H1".
void TestTicketDocuments::helmetTicket_data() {
    QTest::addColumn<ParkingSession>("session");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("number");
    QTest::addColumn<Lines>("body");

    QTest::newRow("first of three, with plate")
        << gareStay(VehicleType::moto, QStringLiteral("11 AB 2345"), 3) << 1
        << QStringLiteral("PGA-000042-H1")
        << with(header(),
                {pair("CASQUE 01/03", "PGA-000042-H1", true), pair("11 AB 2345", "08:05", false)});
    // With no plate to show, the left half falls back to the label of the vehicle type.
    QTest::newRow("no plate: type label")
        << gareStay(VehicleType::moto, QString(), 2) << 2 << QStringLiteral("PGA-000042-H2")
        << with(header(),
                {pair("CASQUE 02/02", "PGA-000042-H2", true), pair("MOTO", "08:05", false)});
    QTest::newRow("blank plate: type label")
        << gareStay(VehicleType::tricycle, QStringLiteral("  "), 1) << 1
        << QStringLiteral("PGA-000042-H1")
        << with(header(),
                {pair("CASQUE 01/01", "PGA-000042-H1", true), pair("TRICYCLE", "08:05", false)});
    QTest::newRow("label keeps its accent here")
        << gareStay(VehicleType::velo, QString(), 1) << 1 << QStringLiteral("PGA-000042-H1")
        << with(header(),
                {pair("CASQUE 01/01", "PGA-000042-H1", true), pair("VÉLO", "08:05", false)});
    // Two digits is where the padding stops mattering: 12 reads the same in the title and in the
    // suffix "-H12".
    QTest::newRow("two digits, plate as stored")
        << gareStay(VehicleType::moto, QStringLiteral(" ab 1 "), 12) << 12
        << QStringLiteral("PGA-000042-H12")
        << with(header(),
                {pair("CASQUE 12/12", "PGA-000042-H12", true), pair(" ab 1 ", "08:05", false)});
}

void TestTicketDocuments::helmetTicket() {
    QFETCH(ParkingSession, session);
    QFETCH(int, index);
    QFETCH(QString, number);
    QFETCH(Lines, body);

    const TicketDocument doc = TicketBuilder(gareSettings()).buildHelmet(session, index);
    QCOMPARE(doc.kind, TicketKind::casque);
    QCOMPARE(doc.number, number);
    QCOMPARE(describe(doc.lines), describe(body));
    QCOMPARE(describe(doc.footer),
             describe(Lines{footerLine(QStringLiteral("A FIXER SUR LE CASQUE"))}));
    QCOMPARE(doc.qrPayload, TicketQr::encode(number, session));
}

// Uses settings unlike those of the fixture, so a builder with fixed texts would fail. The title
// is kept as given while the parking name is upper-cased, accent included: "Gare routière" becomes
// "GARE ROUTIÈRE".
void TestTicketDocuments::settingsAppearOnEveryKind() {
    ParkingSettings settings;
    settings.title = QStringLiteral("Parko");
    settings.parkingName = QStringLiteral("Gare routière");
    settings.currency = QStringLiteral("F");
    const TicketBuilder builder(settings);
    // The stay has no helmet, yet a ticket for helmet 1 is built from it below. Only its two
    // heading lines are compared, and these must not depend on the helmet count.
    const ParkingSession session = gareStay(VehicleType::moto, QString(), 0, 1500);

    const Lines expectedHeader{TicketLine{.text = QStringLiteral("Parko - GARE ROUTIÈRE"),
                                          .align = TicketAlign::center,
                                          .bold = true},
                               TicketLine{.text = QStringLiteral("-"), .rule = true}};
    for (const TicketDocument& doc : {builder.buildClient(session), builder.buildVehicle(session),
                                      builder.buildHelmet(session, 1)}) {
        QCOMPARE(describe(Lines(doc.lines.begin(), doc.lines.begin() + 2)),
                 describe(expectedHeader));
    }
    // 1500 is expected without a thousands separator, followed by one space and the currency from
    // the settings.
    QCOMPARE(describe(builder.buildClient(session).lines.back()),
             describe(pair("TOTAL", "1500 F", true)));
}

// The order is part of the contract: the vehicle ticket comes first, then the helmets with rising
// index.
void TestTicketDocuments::secondaryTickets_data() {
    QTest::addColumn<int>("helmetCount");
    QTest::addColumn<bool>("helmets");
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<QStringList>("numbers");

    const QString n = QStringLiteral("PGA-000042-");
    QTest::newRow("both, 3 helmets")
        << 3 << true << true << QStringList{n + "M", n + "H1", n + "H2", n + "H3"};
    QTest::newRow("helmets only") << 2 << true << false << QStringList{n + "H1", n + "H2"};
    QTest::newRow("vehicle only") << 3 << false << true << QStringList{n + "M"};
    // The flags permit tickets but do not force them: asking for helmets when the count is 0 gives
    // an empty list.
    QTest::newRow("helmets, none left") << 0 << true << false << QStringList{};
    QTest::newRow("both, no helmet") << 0 << true << true << QStringList{n + "M"};
    QTest::newRow("no flag") << 3 << false << false << QStringList{};
}

void TestTicketDocuments::secondaryTickets() {
    QFETCH(int, helmetCount);
    QFETCH(bool, helmets);
    QFETCH(bool, vehicle);
    QFETCH(QStringList, numbers);

    const TicketBuilder builder(gareSettings());
    const ParkingSession session = gareStay(VehicleType::moto, QString(), helmetCount);
    const auto docs = builder.buildSecondary(session, helmets, vehicle);
    // The leading :: is needed because the fetched variable hides the function of the same name.
    // Passing this check also fixes the number of documents, on which the positions in the loop
    // rely.
    QCOMPARE(::numbers(docs), numbers);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const bool isVehicle = vehicle && i == 0;
        // With a vehicle ticket at position 0 the helmet index equals the position, so docs[1] is
        // helmet 1. Without it the index is one ahead, so docs[0] is helmet 1.
        const int helmet = static_cast<int>(i) + (vehicle ? 0 : 1);
        QCOMPARE(docs[i],
                 isVehicle ? builder.buildVehicle(session) : builder.buildHelmet(session, helmet));
    }
}

void TestTicketDocuments::bodiesAreFreshLists() {
    const TicketBuilder builder(gareSettings());
    TicketDocument first = builder.buildClient(gareStay());
    // Copied before the edits below, so it still holds the lines as they were built.
    const auto untouched = first.lines;
    first.lines.push_back(TicketLine{.text = QStringLiteral("TEST")});
    first.lines.front().text = QStringLiteral("CHANGED");
    // Both edits must stay in the first document. A builder that handed out a shared list would
    // show "CHANGED" or the extra "TEST" line here, or in the vehicle ticket's heading.
    QCOMPARE(describe(builder.buildClient(gareStay()).lines), describe(untouched));
    QCOMPARE(builder.buildVehicle(gareStay()).lines.front().text, kHeaderText);
}

void TestTicketDocuments::paperWidth_data() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("columns");

    QTest::newRow("58") << PaperWidth::mm58 << QStringLiteral("mm58") << QStringLiteral("58 mm")
                        << 32;
    QTest::newRow("80") << PaperWidth::mm80 << QStringLiteral("mm80") << QStringLiteral("80 mm")
                        << 48;
}

void TestTicketDocuments::paperWidth() {
    QFETCH(PaperWidth, paper);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, columns);

    // The tambelio:: prefix is required, since the fetched variables name, label and columns hide
    // the functions they test.
    QCOMPARE(tambelio::name(paper), name);
    QCOMPARE(tambelio::label(paper), label);
    QCOMPARE(tambelio::columns(paper), columns);
    // Closes the circle: the name given for a width must lead back to that same width.
    QCOMPARE(tambelio::paperWidthFromName(name), paper);
}

// Only the exact text "mm80" selects the wide paper. Everything else in the table, an absent value
// included, ends at mm58 without an error.
void TestTicketDocuments::paperWidthFromName_data() {
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<PaperWidth>("paper");

    QTest::newRow("mm80") << std::optional<QString>(QStringLiteral("mm80")) << PaperWidth::mm80;
    QTest::newRow("mm58") << std::optional<QString>(QStringLiteral("mm58")) << PaperWidth::mm58;
    QTest::newRow("case differs") << std::optional<QString>(QStringLiteral("MM80"))
                                  << PaperWidth::mm58;
    QTest::newRow("spaces") << std::optional<QString>(QStringLiteral(" mm80")) << PaperWidth::mm58;
    // This is the text from label(), not from name(). Mixing up the two would quietly give the
    // narrow paper.
    QTest::newRow("label") << std::optional<QString>(QStringLiteral("80 mm")) << PaperWidth::mm58;
    QTest::newRow("empty") << std::optional<QString>(QString()) << PaperWidth::mm58;
    QTest::newRow("none") << std::optional<QString>() << PaperWidth::mm58;
}

void TestTicketDocuments::paperWidthFromName() {
    QFETCH(std::optional<QString>, name);
    QFETCH(PaperWidth, paper);
    QCOMPARE(tambelio::paperWidthFromName(name), paper);
}

QTEST_APPLESS_MAIN(TestTicketDocuments)
#include "test_ticket_documents.moc"
