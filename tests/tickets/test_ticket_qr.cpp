/*
 * Checks the text carried in a ticket's QR code, in both directions, and the comparison of a
 * scanned plate with a stored one. encode writes four fields parted by bars: the tag TMB1, the
 * ticket number, the plate without spaces and the entry time to the minute. tryParse reads them
 * back and also accepts a bare ticket number typed by hand, which it treats more leniently than a
 * number inside a payload. The refused rows list input that must give no result, and roundTrip
 * ties both directions to the documents TicketBuilder makes.
 */
#include <QtTest>

#include "ticket_fixtures.h"
#include "tickets/tickets.h"

using namespace tambelio;
using namespace tambelio::testing;

Q_DECLARE_METATYPE(tambelio::TicketKind)
Q_DECLARE_METATYPE(tambelio::VehicleType)
Q_DECLARE_METATYPE(tambelio::ParkingSession)

namespace tambelio {
// Lets a failed QCOMPARE print the name of the kind. It has to live in the namespace of TicketKind
// to be found by argument-dependent lookup, and it returns a qstrdup copy because Qt Test frees
// the text with delete[].
char* toString(const TicketKind& kind) {
    return qstrdup(name(kind).toUtf8().constData());
}
}  // namespace tambelio

// Each test here takes its rows from its "_data" slot, so a new case is normally a new row and not
// a new method.
class TestTicketQr : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void roundTrip_data();
    void roundTrip();
    void samePlate_data();
    void samePlate();
};

void TestTicketQr::encode_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<ParkingSession>("session");
    QTest::addColumn<QString>("payload");

    QTest::newRow("spaces of the plate removed")
        << QStringLiteral("PGA-000042-C") << gareStay()
        << QStringLiteral("TMB1|PGA-000042-C|11AB2345|2025-03-14T08:05");
    // The empty field keeps its bars, so the time stays in fourth place.
    QTest::newRow("no plate: empty field")
        << QStringLiteral("PGA-000042-C") << gareStay(VehicleType::moto, QString())
        << QStringLiteral("TMB1|PGA-000042-C||2025-03-14T08:05");
    // The tab survives although it is white space, and lower case is not raised. samePlate relies
    // on the same treatment.
    QTest::newRow("only U+0020 removed, case kept")
        << QStringLiteral("PGA-000042-H2")
        << gareStay(VehicleType::moto, QStringLiteral(" ab-1\t2 "))
        << QStringLiteral("TMB1|PGA-000042-H2|ab-1\t2|2025-03-14T08:05");
    // The field holds what the printer prints, and a bar cannot split the fields.
    QTest::newRow("letters as printed")
        << QStringLiteral("PGA-000042-C") << gareStay(VehicleType::moto, QStringLiteral("ÉCOLE 12"))
        << QStringLiteral("TMB1|PGA-000042-C|ECOLE12|2025-03-14T08:05");
    QTest::newRow("unprintable units as ?")
        << QStringLiteral("PGA-000042-C")
        << gareStay(VehicleType::moto, QStringLiteral("Ü ") + utf16({0xD83C, 0xDFCD}) + u'1')
        << QStringLiteral("TMB1|PGA-000042-C|???1|2025-03-14T08:05");
    // Both bars become "?" and the spaces vanish, so "11 AB|2345 |" turns into "11AB?2345?" and
    // the payload still has four fields.
    QTest::newRow("bar as ?") << QStringLiteral("PGA-000042-C")
                              << gareStay(VehicleType::moto, QStringLiteral("11 AB|2345 |"))
                              << QStringLiteral("TMB1|PGA-000042-C|11AB?2345?|2025-03-14T08:05");
    // The last microsecond of the year is the sharpest case: rounding up would move the minute,
    // the day and the year.
    ParkingSession lastSecond = gareStay(VehicleType::voiture, QStringLiteral("X"));
    lastSecond.enteredAt = LocalDateTime::fromParts(2025, 12, 31, 23, 59, 59, 999, 999);
    QTest::newRow("time cut to the minute, never rounded")
        << QStringLiteral("PGA-000042-V") << lastSecond
        << QStringLiteral("TMB1|PGA-000042-V|X|2025-12-31T23:59");
    // Without zero padding the year would read "999", which breaks the fixed width of the ISO
    // date.
    ParkingSession early = gareStay(VehicleType::moto, QString());
    early.enteredAt = LocalDateTime::fromParts(999, 1, 2, 3, 4);
    QTest::newRow("year below 1000 on four digits")
        << QStringLiteral("PGA-000042-M") << early
        << QStringLiteral("TMB1|PGA-000042-M||0999-01-02T03:04");
}

void TestTicketQr::encode() {
    QFETCH(QString, number);
    QFETCH(ParkingSession, session);
    QFETCH(QString, payload);
    QCOMPARE(TicketQr::encode(number, session), payload);
}

// In the expected columns a missing plate or time is the string none and a missing helmet index is
// -1, so that one row layout serves payloads and typed numbers alike.
void TestTicketQr::parse_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("baseNumber");
    QTest::addColumn<TicketKind>("kind");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("enteredAt");  // ISO text, empty when absent
    QTest::addColumn<int>("helmetIndex");    // -1 when absent

    const QString base = QStringLiteral("PGA-000042");
    const QString at = QStringLiteral("2025-03-14T08:05:00.000");
    const QString none;

    // Payloads.
    QTest::newRow("helmet payload")
        << QStringLiteral("TMB1|PGA-000042-H2|11AB2345|2025-03-14T08:05") << base + "-H2" << base
        << TicketKind::casque << QStringLiteral("11AB2345") << at << 2;
    // A fourth field that is not a time only leaves the time absent; the ticket number is still
    // usable. Leaving the field out altogether is refused, as the "three pieces" row shows.
    QTest::newRow("empty plate, unreadable time")
        << QStringLiteral("TMB1|PGA-000042-C||x") << base + "-C" << base << TicketKind::client
        << none << none << -1;
    // White space is trimmed from the ends of the whole input, while the space inside the plate
    // "AB 1" stays. Pieces after a readable time are dropped.
    QTest::newRow("surrounding white space, extra pieces ignored")
        << QStringLiteral(" \t TMB1|PGA-000042-M|AB 1|2025-03-14T08:05|more|x \r\n") << base + "-M"
        << base << TicketKind::vehicule << QStringLiteral("AB 1") << at << -1;
    // A space may stand for the "T", and seconds with a fraction are accepted: ".5" comes back as
    // ".500".
    QTest::newRow("time read leniently")
        << QStringLiteral("TMB1|PGA-000042-C|X|2025-03-14 08:05:09.5") << base + "-C" << base
        << TicketKind::client << QStringLiteral("X") << QStringLiteral("2025-03-14T08:05:09.500")
        << -1;
    // The text has the right form but 30 February does not exist, so it must not slide to a date
    // in March.
    QTest::newRow("impossible date gives no time")
        << QStringLiteral("TMB1|PGA-000042-C|X|2025-02-30T08:05") << base + "-C" << base
        << TicketKind::client << QStringLiteral("X") << none << -1;
    // A payload number is completed like a typed one: "PGA042-B" gains its hyphen and leading
    // zeros. The empty fourth field is enough to make the payload complete.
    QTest::newRow("number padded inside a payload")
        << QStringLiteral("TMB1|PGA042-B|X|") << base + "-B" << base << TicketKind::vehicule
        << QStringLiteral("X") << none << -1;
    // Lone surrogates and control characters pass through tryParse unchanged, since it reports the
    // plate as read and does not normalise it.
    QTest::newRow("odd plate kept as it stands")
        << QStringLiteral("TMB1|PGA-000042-C|") + utf16({0xD83D, 0xDE00, 0x01, 0xDC00}) +
               QStringLiteral("|") + utf16({0xD800})
        << base + "-C" << base << TicketKind::client << utf16({0xD83D, 0xDE00, 0x01, 0xDC00})
        << none << -1;

    // Printed before the plate field stood for its bars: the plate runs up to the time.
    QTest::newRow("bar in an earlier ticket's plate")
        << QStringLiteral("TMB1|PGA-000042-C|11AB|2345|2025-03-14T08:05") << base + "-C" << base
        << TicketKind::client << QStringLiteral("11AB|2345") << at << -1;
    // Between the number and the time lie three empty pieces. Joined again by bars they give "||",
    // so no bar of the plate is lost.
    QTest::newRow("plate of bars in an earlier ticket")
        << QStringLiteral("TMB1|PGA-000042-C||||2025-03-14T08:05") << base + "-C" << base
        << TicketKind::client << QStringLiteral("||") << at << -1;
    // No later piece reads as a time, so there is nothing to mark the end of a longer plate and
    // the third piece alone is taken.
    QTest::newRow("no time at all: extra pieces ignored")
        << QStringLiteral("TMB1|PGA-000042-C|X|x|more") << base + "-C" << base << TicketKind::client
        << QStringLiteral("X") << none << -1;

    // Typed numbers.
    QTest::newRow("typed lower case") << QStringLiteral("pga-000042-c") << base + "-C" << base
                                      << TicketKind::client << none << none << -1;
    // Spaces are removed, the letters raised, the hyphen inserted and the digits padded to six: "
    // pga 042 " becomes "PGA-000042". Without a suffix the kind is client.
    QTest::newRow("typed with spaces, no hyphen")
        << QStringLiteral(" pga 042 ") << base << base << TicketKind::client << none << none << -1;
    QTest::newRow("short digits padded")
        << QStringLiteral("PGA-042") << base << base << TicketKind::client << none << none << -1;
    // The letter H alone settles the kind; the index stays absent and does not default to 1.
    QTest::newRow("helmet without index") << QStringLiteral("PGA-000042-H") << base + "-H" << base
                                          << TicketKind::casque << none << none << -1;
    QTest::newRow("helmet 12, typed") << QStringLiteral("pga-000042-h12") << base + "-H12" << base
                                      << TicketKind::casque << none << none << 12;
    // Index 0 is reported as 0, and the suffix keeps both digits. It is not the same as the absent
    // index of the row for "-H".
    QTest::newRow("helmet 00") << QStringLiteral("PGA-000042-H00") << base + "-H00" << base
                               << TicketKind::casque << none << none << 0;
    QTest::newRow("vehicle") << QStringLiteral("PGA-000042-M") << base + "-M" << base
                             << TicketKind::vehicule << none << none << -1;
    // Digits after C stay in the number but are not read as a helmet index.
    QTest::newRow("client with digits") << QStringLiteral("PGA-000042-C7") << base + "-C7" << base
                                        << TicketKind::client << none << none << -1;
    // Six digits is a minimum, not a fixed width, so a longer number is neither padded nor cut.
    QTest::newRow("seven digits kept") << QStringLiteral("PGA1234567") << "PGA-1234567"
                                       << "PGA-1234567" << TicketKind::client << none << none << -1;
    // Upper limit of what is accepted: nine digits and two suffix digits. A suffix letter such as
    // Z, which is neither C nor H, reads as vehicule, and its digits give no index.
    QTest::newRow("nine digits, one letter")
        << QStringLiteral("A123456789-Z99") << "A-123456789-Z99"
        << "A-123456789" << TicketKind::vehicule << none << none << -1;
    QTest::newRow("four letters") << QStringLiteral("ABCD-123") << "ABCD-000123"
                                  << "ABCD-000123" << TicketKind::client << none << none << -1;
}

void TestTicketQr::parse() {
    QFETCH(QString, input);
    QFETCH(QString, number);
    QFETCH(QString, baseNumber);
    QFETCH(TicketKind, kind);
    QFETCH(QString, plate);
    QFETCH(QString, enteredAt);
    QFETCH(int, helmetIndex);

    const auto qr = TicketQr::tryParse(input);
    // Stops the test on a refused input before the result is dereferenced below.
    QVERIFY(qr);
    QCOMPARE(qr->number, number);
    QCOMPARE(qr->baseNumber, baseNumber);
    QCOMPARE(qr->kind, kind);
    QCOMPARE(qr->plate, plate);
    QCOMPARE(qr->enteredAt ? qr->enteredAt->toIsoString() : QString(), enteredAt);
    // -1 can stand for "absent" because the suffix holds only digits, so a real index is 0 or
    // more.
    QCOMPARE(qr->helmetIndex.value_or(-1), helmetIndex);
}

void TestTicketQr::refused_data() {
    QTest::addColumn<QString>("input");

    // Completes a payload with a good plate and time, so that in the rows using it only the tag or
    // the number can cause the refusal.
    const QString time = QStringLiteral("|X|2025-03-14T08:05");
    QTest::newRow("two pieces") << QStringLiteral("TMB1|PGA-000042-C");
    QTest::newRow("three pieces") << QStringLiteral("TMB1|PGA-000042-C|X");
    // Upper-casing is for typed input only. The same letters typed without the tag are accepted in
    // the parse rows.
    QTest::newRow("payload number in lower case") << QStringLiteral("TMB1|pga-000042-c") + time;
    QTest::newRow("payload number with a space") << QStringLiteral("TMB1| PGA-000042-C") + time;
    // Guards the end of the match: in many pattern dialects "$" also matches just before a final
    // line feed, which would let this number through.
    QTest::newRow("payload number ending in a line feed")
        << QStringLiteral("TMB1|PGA-000042-C\n") + time;
    // There are enough pieces here, so it is the empty number that must be refused.
    QTest::newRow("payload without number") << QStringLiteral("TMB1||||");
    QTest::newRow("magic in lower case") << QStringLiteral("tmb1|PGA-000042-C") + time;
    QTest::newRow("other version") << QStringLiteral("TMB2|PGA-000042-C") + time;
    // Removing the spaces leaves "PGA000042C". A hyphen may be missing before the digits but not
    // before the suffix.
    QTest::newRow("suffix without hyphen") << QStringLiteral("  pga 000042 c ");
    QTest::newRow("two digits") << QStringLiteral("PG-42");
    // Three digits is the least accepted: "PGA-042" is padded, "PGA-42" is not.
    QTest::newRow("PGA-42") << QStringLiteral("PGA-42");
    // One letter more than the four that "ABCD-123" shows to be accepted.
    QTest::newRow("five letters") << QStringLiteral("PGAXY-000042");
    QTest::newRow("ten digits") << QStringLiteral("PGA-1234567890");
    QTest::newRow("three suffix digits") << QStringLiteral("PGA-000042-H123");
    QTest::newRow("two suffix letters") << QStringLiteral("PGA-000042-CC");
    QTest::newRow("trailing hyphen") << QStringLiteral("PGA-000042-");
    QTest::newRow("double hyphen") << QStringLiteral("PGA--000042");
    QTest::newRow("no letters") << QStringLiteral("-000042");
    QTest::newRow("line feed inside") << QStringLiteral("PGA-000042\nX");
    // Only U+0020 is dropped from inside a typed number; other white space is trimmed at the ends
    // alone.
    QTest::newRow("tab is not removed") << QStringLiteral("PGA\t000042");
    // These count as digits in Unicode, so a test such as QChar::isDigit would accept them. Ticket
    // numbers take ASCII digits only, and the next row asks the same of letters.
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral("PGA-") + utf16({0x660, 0x660, 0x660, 0x664, 0x662});
    QTest::newRow("full-width letters")
        << utf16({0xFF30, 0xFF27, 0xFF21}) + QStringLiteral("-000042");
    QTest::newRow("empty") << QString();
    QTest::newRow("white space") << QStringLiteral(" \t\r\n ");
    QTest::newRow("bars") << QStringLiteral("|||");
    QTest::newRow("magic only") << QStringLiteral("TMB1|");
    // Very long input must end in a plain refusal too, whether the excess lies in the letters, the
    // digits or a payload's number.
    QTest::newRow("10000 letters") << QString(10000, u'A');
    QTest::newRow("10000 digits") << QStringLiteral("PGA-") + QString(10000, u'9');
    QTest::newRow("huge payload number")
        << QStringLiteral("TMB1|") + QString(10000, u'P') + QStringLiteral("|X|x");
    QTest::newRow("control characters") << QStringLiteral("\x01\x1b@PGA-000042");
    // NUL is not white space, so trimming must not remove it. It is appended as a QChar because a
    // NUL within a literal is easily lost.
    QTest::newRow("NUL at the end") << QStringLiteral("PGA-000042") + QChar(u'\0');
    QTest::newRow("lone high surrogate") << utf16({0xD800}) + QStringLiteral("PGA-000042");
    QTest::newRow("lone low surrogate at the end")
        << QStringLiteral("PGA-000042") + utf16({0xDC00});
    QTest::newRow("non-BMP suffix") << QStringLiteral("PGA-000042-") + utf16({0xD835, 0xDC00});
    // Three surrogate pairs, each one digit in Unicode. They would meet the minimum of three if
    // digits were judged by code point.
    QTest::newRow("non-BMP digits")
        << QStringLiteral("PGA-") + utf16({0xD835, 0xDFCE, 0xD835, 0xDFCE, 0xD835, 0xDFCE});
}

void TestTicketQr::refused() {
    QFETCH(QString, input);
    const auto qr = TicketQr::tryParse(input);
    // Shows which number was wrongly read. The conditional keeps the message from dereferencing an
    // empty result when the test passes.
    QVERIFY2(!qr, qPrintable(qr ? qr->number : QString()));
}

void TestTicketQr::roundTrip_data() {
    QTest::addColumn<VehicleType>("type");
    QTest::addColumn<QString>("plate");

    // Loops over allVehicleTypes, so a type added there is covered without a new row. The name
    // joins type code and plate state to keep rows distinct.
    for (const VehicleType type : allVehicleTypes()) {
        for (const QString& plate : {QStringLiteral("11 AB 2345"), QString()}) {
            QTest::addRow("%s %s", qPrintable(code(type)), plate.isEmpty() ? "no plate" : "plate")
                << type << plate;
        }
    }
}

void TestTicketQr::roundTrip() {
    QFETCH(VehicleType, type);
    QFETCH(QString, plate);

    // Three helmets give 1 client, 1 vehicle and 3 helmet tickets, the 5 documents expected below.
    const ParkingSession session = gareStay(type, plate, 3);
    const TicketBuilder builder(gareSettings());
    std::vector<TicketDocument> docs{builder.buildClient(session)};
    for (const auto& doc : builder.buildSecondary(session, true, true)) {
        docs.push_back(doc);
    }
    QCOMPARE(docs.size(), std::size_t{5});
    // Client, vehicle, then helmets 1 to 3.
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const TicketDocument& doc = docs[i];
        const auto qr = TicketQr::tryParse(doc.qrPayload);
        QVERIFY2(qr, qPrintable(doc.qrPayload));
        QCOMPARE(qr->number, doc.number);
        QCOMPARE(qr->baseNumber, session.ticketNumber);
        QCOMPARE(qr->kind, doc.kind);
        // Stripping U+0020 is enough to predict the field because these plates have no accent, bar
        // or unprintable letter. The copy is needed since remove changes the string in place.
        QCOMPARE(qr->plate, QString(plate).remove(u' '));
        QCOMPARE(qr->enteredAt, std::optional(LocalDateTime::fromParts(2025, 3, 14, 8, 5)));
        // Positions 2, 3 and 4 hold helmets 1, 2 and 3, hence i - 1. The client and vehicle
        // tickets must report no index at all.
        QCOMPARE(qr->helmetIndex,
                 i >= 2 ? std::optional(static_cast<int>(i) - 1) : std::optional<int>());
    }
}

// Two payload forms match a stored plate: the plate without its spaces, and that same text as the
// printer renders it. Qt Test turns the plain literals into QString as UTF-8, which keeps the
// accents intact.
void TestTicketQr::samePlate_data() {
    QTest::addColumn<QString>("payloadPlate");
    QTest::addColumn<QString>("licensePlate");
    QTest::addColumn<bool>("same");

    QTest::newRow("spaces of the stored plate") << "11AB2345"
                                                << "11 AB 2345" << true;
    QTest::newRow("letter case counts") << "11ab2345"
                                        << "11 AB 2345" << false;
    // Only the stored side loses its spaces. encode writes none, so a payload that has them does
    // not match, even against an identical stored plate.
    QTest::newRow("spaces in the payload count") << "11 AB 2345"
                                                 << "11 AB 2345" << false;
    QTest::newRow("another plate") << "22CD9999"
                                   << "11 AB 2345" << false;
    QTest::newRow("accent folded by the printer") << "ECOLE12"
                                                  << "ÉCOLE 12" << true;
    QTest::newRow("accent as stored") << "ÉCOLE12"
                                      << "ÉCOLE 12" << true;
    QTest::newRow("letter the printer cannot print") << "?1"
                                                     << "Ü1" << true;
    QTest::newRow("bar of a ticket printed now") << "11AB?2345"
                                                 << "11 AB|2345" << true;
    // The bar is accepted as itself as well as in the form "?", which matches the plates tryParse
    // rebuilds from several pieces.
    QTest::newRow("bar of an earlier ticket") << "11AB|2345"
                                              << "11 AB|2345" << true;
    QTest::newRow("control character kept") << "A\tB"
                                            << "A\tB" << true;
    // Control characters are compared as they are. Folding both to one replacement would make
    // these two plates equal.
    QTest::newRow("control character differs") << "A\tB"
                                               << "A\nB" << false;
}

void TestTicketQr::samePlate() {
    QFETCH(QString, payloadPlate);
    QFETCH(QString, licensePlate);
    QFETCH(bool, same);
    // The order of the arguments matters: the scanned plate comes first and is taken as it stands,
    // the stored one second and is normalised.
    QCOMPARE(TicketQr::samePlate(payloadPlate, licensePlate), same);
}

QTEST_APPLESS_MAIN(TestTicketQr)
#include "test_ticket_qr.moc"
