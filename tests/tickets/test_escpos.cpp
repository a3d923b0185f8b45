/*
 * Checks the path of a ticket from text to printer bytes: conversion to ASCII, layout in columns,
 * the encoded commands and the QR block. Some tests compare exact bytes written out by hand;
 * others feed the encoder's output to readEscPos() and compare the rows and symbols it finds. The
 * reader itself is tested with malformed streams and with several jobs joined together. Expected
 * values are computed apart from the code under test, for 32 columns on 58 mm paper and 48 on 80
 * mm.
 */
#include <QtTest>

#include "escpos_reader.h"
#include "ticket_fixtures.h"
#include "tickets/tickets.h"

using namespace tambelio;
using namespace tambelio::testing;

// Lets these types serve as data columns for addColumn and QFETCH. The macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(tambelio::PaperWidth)
Q_DECLARE_METATYPE(tambelio::TicketLine)
Q_DECLARE_METATYPE(tambelio::TicketKind)

namespace {

// fromHex skips characters that are not hex digits, so the bytes can be written in spaced groups.
QByteArray hex(const char* bytes) {
    return QByteArray::fromHex(bytes);
}

QByteArray spaces(int count) {
    return QByteArray(count, ' ');
}

// Where two byte strings first differ, with the bytes around it.
QString firstDifference(const QByteArray& actual, const QByteArray& expected) {
    // When one string is the start of the other, the loop ends at the shorter size, which is then
    // the offset reported.
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    // Shows 24 bytes, of which up to 8 precede the difference: offset 20 shows bytes 12 to 35, and
    // offset 3 starts at 0.
    const qsizetype from = std::max<qsizetype>(at - 8, 0);
    return QStringLiteral(
               "sizes %1 and %2, first difference at offset %3:\n  actual   %4\n"
               "  expected %5")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(QString::fromLatin1(actual.mid(from, 24).toHex(' ')))
        .arg(QString::fromLatin1(expected.mid(from, 24).toHex(' ')));
}

// A macro and not a function, so that QVERIFY2 leaves the calling test function on failure and
// reports its line. The copies evaluate each argument once, though the message uses them again.
#define COMPARE_BYTES(actual, expected)                          \
    do {                                                         \
        const QByteArray a_ = (actual);                          \
        const QByteArray e_ = (expected);                        \
        QVERIFY2(a_ == e_, qPrintable(firstDifference(a_, e_))); \
    } while (false)

// "center bold large|text", one entry per row.
QStringList describe(const std::vector<EscPosRow>& rows) {
    // Rows become strings so that a failed QCOMPARE prints the first pair that differs in readable
    // form.
    QStringList out;
    for (const auto& row : rows) {
        QStringList flags{name(row.align)};
        if (row.bold) {
            flags << QStringLiteral("bold");
        }
        if (row.large) {
            flags << QStringLiteral("large");
        }
        out << flags.join(u' ') + u'|' + row.text;
    }
    return out;
}

// The defaults are the printer's state after ESC @, so plain rows need only their text.
EscPosRow row(const QString& text, TicketAlign align = TicketAlign::left, bool bold = false,
              bool large = false) {
    return {text, align, bold, large};
}

// A pair row as the renderer lays it out when both parts fit.
QString spread(const QString& left, const QString& right, int columns) {
    // Requires both parts to fit in the columns. "TICKET CLIENT" (13) and "PGA-000042-C" (12) get
    // 7 spaces on 32 columns and 23 on 48.
    return left + QString(columns - left.size() - right.size(), u' ') + right;
}

// The client ticket of stay PGA-000042 (moto, plate "11 AB 2345", one helmet, 200 FCFA),
// written command by command. Only the rule, three gaps and the QR module size depend on
// the paper.
QByteArray clientTicketBytes(int rule, int ticketGap, int typeGap, int totalGap,
                             const char* moduleSize) {
    // Commands go through hex() because many hold a zero byte, at which a plain C string would
    // end. Each line sets alignment, emphasis and size again, even when they do not change. The
    // plate keeps its spaces in its row but loses them in the QR data.
    return hex("1B 40")
           // header: centre, bold, normal size; the printer centres
           + hex("1B 61 01 1B 45 01 1D 21 00") + "TAMBELIO - PARKING DE LA GARE" +
           hex("0A")
           // rule
           + hex("1B 61 00 1B 45 00 1D 21 00") + QByteArray(rule, '-') +
           hex("0A")
           // ticket pair, bold
           + hex("1B 61 00 1B 45 01 1D 21 00") + "TICKET CLIENT" + spaces(ticketGap) +
           "PGA-000042-C" +
           hex("0A")
           // type and entry pair
           + hex("1B 61 00 1B 45 00 1D 21 00") + "MOTO" + spaces(typeGap) + "14/03/2025 08:05" +
           hex("0A")
           // plate: centre, bold, double size
           + hex("1B 61 01 1B 45 01 1D 21 11") + "11 AB 2345" +
           hex("0A")
           // amount pair, bold
           + hex("1B 61 00 1B 45 01 1D 21 00") + "CASQUE: 1" + spaces(totalGap) + "TOTAL 200 FCFA" +
           hex("0A")
           // emphasis off, normal size
           + hex("1B 45 00 1D 21 00")
           // QR: centre, model 2, module size, level M, store 43 + 3 bytes, print
           + hex("1B 61 01") + hex("1D 28 6B 04 00 31 41 32 00") + hex("1D 28 6B 03 00 31 43") +
           hex(moduleSize) + hex("1D 28 6B 03 00 31 45 31") + hex("1D 28 6B 2E 00 31 50 30") +
           "TMB1|PGA-000042-C|11AB2345|2025-03-14T08:05" + hex("1D 28 6B 03 00 31 51 30") +
           hex("0A")
           // footer: centre, not bold, normal size
           + hex("1B 61 01 1B 45 00 1D 21 00") + "CONSERVEZ CE TICKET" +
           hex("0A")
           // left, feed 3 lines, partial cut
           + hex("1B 61 00 1B 64 03 1D 56 42 00");
}

// A job with no line: only the QR block between the framing commands.
QByteArray qrOnlyJob(const char* moduleSize, const char* pLpH, const QByteArray& data) {
    // pLpH is the length, low byte first, of the data plus the three bytes 31 50 30 before it. The
    // caller gives it by hand, so that the encoder's arithmetic is checked against a written
    // value.
    return hex("1B 40 1B 45 00 1D 21 00 1B 61 01 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43") +
           hex(moduleSize) + hex("1D 28 6B 03 00 31 45 31 1D 28 6B") + hex(pLpH) + hex("31 50 30") +
           data + hex("1D 28 6B 03 00 31 51 30 0A") + hex("1B 61 00 1B 64 03 1D 56 42 00");
}

// An empty payload does not leave out the QR block: the encoder still sends one with zero data
// bytes, as the "empty" row of qrBlock_data() expects.
TicketDocument documentWith(std::vector<TicketLine> lines, const QString& payload = {}) {
    TicketDocument doc;
    doc.lines = std::move(lines);
    doc.qrPayload = payload;
    return doc;
}

}  // namespace

// Qt Test runs a slot once for each row made by the slot of the same name ending in _data. The
// cases build up from single characters to whole tickets, so the earliest failure is usually the
// closest to the cause.
class TestEscPos : public QObject {
    Q_OBJECT

private slots:
    void printerAscii_data();
    void printerAscii();
    void printerRow_data();
    void printerRow();
    void renderLine_data();
    void renderLine();
    void encodedRows_data();
    void encodedRows();
    void clientTicketBytes_data();
    void clientTicketBytes();
    void qrBlock_data();
    void qrBlock();
    void qrDataTooLongForItsLength();
    void wholeTickets_data();
    void wholeTickets();
    void readerRefuses_data();
    void readerRefuses();
    void readerReadsJobsInARow();
};

void TestEscPos::printerAscii_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ascii");

    QTest::newRow("Vélo") << QStringLiteral("Vélo") << QStringLiteral("Velo");
    QTest::newRow("Gérée") << QStringLiteral("Gérée") << QStringLiteral("Geree");
    QTest::newRow("Ça") << QStringLiteral("Ça") << QStringLiteral("Ca");
    // Each accented letter turns into one plain letter, the degree sign into "o", and the spaces
    // stay.
    QTest::newRow("whole table") << QStringLiteral("éèêë àâ îï ô ùû ç ÉÈÊ À Ç Ô °")
                                 << QStringLiteral("eeee aa ii o uu c EEE A C O o");
    // The ligature becomes a single "?", not two letters, which keeps the text the same length.
    QTest::newRow("Œuvre") << QStringLiteral("Œuvre") << QStringLiteral("?uvre");
    QTest::newRow("5 €") << QStringLiteral("5 €") << QStringLiteral("5 ?");
    QTest::newRow("l’entrée") << QStringLiteral("l’entrée") << QStringLiteral("l?entree");
    QTest::newRow("ü and Î are not in the table")
        << QStringLiteral("über Île") << QStringLiteral("?ber ?le");
    // The limit lies after 0x7F: DEL passes unchanged here, while 0x80 and 0xFF become "?".
    QTest::newRow("first unit above 127")
        << utf16({0x7E, 0x7F, 0x80, 0xFF}) << QStringLiteral("~") + QChar(0x7F) + "??";
    // Conversion works on UTF-16 units, so a character made of a surrogate pair gives two question
    // marks.
    QTest::newRow("non-BMP: two units")
        << QStringLiteral("a") + utf16({0xD83D, 0xDE00}) + "b" << QStringLiteral("a??b");
    QTest::newRow("lone surrogate") << utf16({0xDC00}) << QStringLiteral("?");
    // Control characters pass at this stage; toPrinterRow() is what replaces them. The NUL is
    // added as a QChar because it would be easy to lose at the end of a C string.
    QTest::newRow("control characters kept") << QStringLiteral("\x01\x1b\t") + QChar(u'\0')
                                             << QStringLiteral("\x01\x1b\t") + QChar(u'\0');
    QTest::newRow("empty") << QString() << QString();
}

void TestEscPos::printerAscii() {
    QFETCH(QString, text);
    QFETCH(QString, ascii);
    const QString out = toPrinterAscii(text);
    QCOMPARE(out, ascii);
    // One unit in, one unit out: columns counted on the original text stay right after the
    // conversion.
    QCOMPARE(out.size(), text.size());
}

// Adds to the ASCII conversion the rule for rows: units below 32 and DEL become "?" too, so text
// cannot start a printer command. Space and "~", the two ends of the printable range, are kept.
void TestEscPos::printerRow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("row");

    QTest::newRow("ESC @") << QStringLiteral("\x1b@AB") << QStringLiteral("?@AB");
    QTest::newRow("tab, CR, LF") << QStringLiteral("a\tb\rc\nd") << QStringLiteral("a?b?c?d");
    QTest::newRow("NUL") << QStringLiteral("A") + QChar(u'\0') + "B" << QStringLiteral("A?B");
    QTest::newRow("unit 31 and DEL") << QStringLiteral("\x1f\x7f") << QStringLiteral("??");
    QTest::newRow("printable edges kept") << QStringLiteral(" ~") << QStringLiteral(" ~");
    QTest::newRow("accents as in ASCII") << QStringLiteral("Vélo\x10") << QStringLiteral("Velo?");
}

void TestEscPos::printerRow() {
    QFETCH(QString, text);
    QFETCH(QString, row);
    QCOMPARE(toPrinterRow(text), row);
}

void TestEscPos::renderLine_data() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<TicketLine>("line");
    QTest::addColumn<QStringList>("rows");

    const auto p58 = PaperWidth::mm58;
    const auto p80 = PaperWidth::mm80;
    // The lambda turns string literals into QString. A pair is a line whose text holds a NUL
    // between its left and right parts, as the cases written without the helper show.
    const auto pair = [](const QString& l, const QString& r) { return TicketLine::pair(l, r); };
    // 26 letters, 10 digits and 4 more letters: 40 characters without a space, so wrapping finds
    // no place to break.
    const QString word40 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");

    QTest::newRow("rule 58") << p58 << TicketLine{.text = "-", .rule = true}
                             << QStringList{QString(32, u'-')};
    QTest::newRow("rule 80") << p80 << TicketLine{.text = "=", .rule = true}
                             << QStringList{QString(48, u'=')};
    // Other large lines have half the columns, 16 on 58 mm, but a rule is repeated over the full
    // 32.
    QTest::newRow("large rule keeps every column")
        << p58 << TicketLine{.text = "-", .large = true, .rule = true}
        << QStringList{QString(32, u'-')};

    QTest::newRow("pair flush right")
        << p58 << pair("TICKET CLIENT", "PGA-000042-C")
        << QStringList{QStringLiteral("TICKET CLIENT       PGA-000042-C")};
    // 20 + 11 characters leave one space on 32 columns, the smallest gap that keeps a pair on one
    // row.
    QTest::newRow("pair gap 1") << p58 << pair(QString(20, u'L'), QString(11, u'R'))
                                << QStringList{QString(20, u'L') + " " + QString(11, u'R')};
    // 20 + 12 fill the 32 columns with no gap left, so the right part moves to a row of its own,
    // still flush right after 20 spaces.
    QTest::newRow("pair gap 0: two rows")
        << p58 << pair(QString(20, u'L'), QString(12, u'R'))
        << QStringList{QString(20, u'L'), QString(20, u' ') + QString(12, u'R')};
    // The left part of a split pair is not wrapped: its 40 characters stay one row although the
    // paper has 32 columns.
    QTest::newRow("pair left longer than the width")
        << p58 << pair(word40, QStringLiteral("X")) << QStringList{word40, QString(31, u' ') + "X"};
    QTest::newRow("pair 80") << p80 << pair("MOTO", "14/03/2025 08:05")
                             << QStringList{"MOTO" + QString(28, u' ') + "14/03/2025 08:05"};
    QTest::newRow("large pair on 16 columns")
        << p58 << TicketLine{.text = QStringLiteral("AB") + QChar(u'\0') + "CD", .large = true}
        << QStringList{"AB" + QString(12, u' ') + "CD"};
    // Double width leaves 16 columns and the parts need 9 + 9, so they split. The right part is
    // padded with 16 - 9 = 7 spaces.
    QTest::newRow("large pair too wide")
        << p58
        << TicketLine{.text = QStringLiteral("CASQUE: 1") + QChar(u'\0') + "TOTAL 200",
                      .large = true}
        << QStringList{QStringLiteral("CASQUE: 1"), QStringLiteral("       TOTAL 200")};
    // A second NUL ends the right part, and what follows it is dropped.
    QTest::newRow("third part ignored")
        << p58 << TicketLine{.text = QStringLiteral("A") + QChar(u'\0') + "B" + QChar(u'\0') + "C"}
        << QStringList{"A" + QString(30, u' ') + "B"};
    // A pair already spans the full width, so centring adds no padding.
    QTest::newRow("pair ignores alignment")
        << p58
        << TicketLine{.text = QStringLiteral("A") + QChar(u'\0') + "B",
                      .align = TicketAlign::center}
        << QStringList{"A" + QString(30, u' ') + "B"};

    QTest::newRow("40-char word cut at 32")
        << p58 << TicketLine{.text = word40} << QStringList{word40.left(32), word40.mid(32)};
    QTest::newRow("large line wraps at 16")
        << p58 << TicketLine{.text = "ABCDEFGHIJKLMNOPQRST", .large = true}
        << QStringList{QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("QRST")};
    // The first 27 characters end before a space, and "MARCHE" would run to 34, past the 32
    // columns. The break falls on that space, which neither row keeps.
    QTest::newRow("wrap at the last space")
        << p58 << TicketLine{.text = "TAMBELIO - GRAND PARKING DU MARCHE CENTRAL DE OUAGA"}
        << QStringList{QStringLiteral("TAMBELIO - GRAND PARKING DU"),
                       QStringLiteral("MARCHE CENTRAL DE OUAGA")};
    // The 10 + 1 + 21 characters before the last space fill the row exactly. That space is at
    // index 32, just outside the row, and still counts as a break.
    QTest::newRow("space just after the width counts")
        << p58 << TicketLine{.text = QString(10, u'A') + " " + QString(21, u'B') + " C"}
        << QStringList{QString(10, u'A') + " " + QString(21, u'B'), QStringLiteral("C")};
    // Breaking at index 0 would give an empty row and make no progress, so the text is cut at 32
    // instead: the space with 31 letters, then the other 9.
    QTest::newRow("space at 0 only: cut at the width")
        << p58 << TicketLine{.text = " " + QString(40, u'A')}
        << QStringList{" " + QString(31, u'A'), QString(9, u'A')};
    // The break is at index 32, amid a run of blanks. Both sides are trimmed, including the tab
    // and the ideographic space U+3000, so neither row starts or ends with a blank.
    QTest::newRow("white space around the cut removed")
        << p58 << TicketLine{.text = QString(28, u'A') + " \t " + QChar(0x3000) + "  B C"}
        << QStringList{QString(28, u'A'), QStringLiteral("B C")};
    // A text of just 32 characters must not leave an empty second row.
    QTest::newRow("exactly the width")
        << p58 << TicketLine{.text = QString(32, u'A')} << QStringList{QString(32, u'A')};
    // An empty line still takes up one row, so blank lines in a ticket keep their height.
    QTest::newRow("empty line: one empty row") << p58 << TicketLine{} << QStringList{QString()};
    QTest::newRow("left keeps its spaces")
        << p58 << TicketLine{.text = "  X  "} << QStringList{QStringLiteral("  X  ")};

    // An odd remainder is rounded down: (32 - 3) / 2 gives 14 spaces. Nothing is added on the
    // right.
    QTest::newRow("center: no right padding")
        << p58 << TicketLine{.text = "ABC", .align = TicketAlign::center}
        << QStringList{QString(14, u' ') + "ABC"};
    // Centred on the 16 columns of large text: (16 - 10) / 2 = 3 spaces.
    QTest::newRow("center large") << p58
                                  << TicketLine{.text = "11 AB 2345",
                                                .align = TicketAlign::center,
                                                .large = true}
                                  << QStringList{QStringLiteral("   11 AB 2345")};
    // Each row gets its own padding: (32 - 27) / 2 = 2 and (32 - 23) / 2 = 4 spaces.
    QTest::newRow("center each wrapped row")
        << p58
        << TicketLine{.text = "TAMBELIO - GRAND PARKING DU MARCHE CENTRAL DE OUAGA",
                      .align = TicketAlign::center}
        << QStringList{QStringLiteral("  TAMBELIO - GRAND PARKING DU"),
                       QStringLiteral("    MARCHE CENTRAL DE OUAGA")};
    QTest::newRow("center full row")
        << p80 << TicketLine{.text = QString(48, u'A'), .align = TicketAlign::center}
        << QStringList{QString(48, u'A')};
    QTest::newRow("right") << p80 << TicketLine{.text = "ABC", .align = TicketAlign::right}
                           << QStringList{QString(45, u' ') + "ABC"};
    QTest::newRow("right large") << p58
                                 << TicketLine{.text = "ABC",
                                               .align = TicketAlign::right,
                                               .large = true}
                                 << QStringList{QString(13, u' ') + "ABC"};
}

void TestEscPos::renderLine() {
    QFETCH(PaperWidth, paper);
    QFETCH(TicketLine, line);
    QFETCH(QStringList, rows);
    QCOMPARE(TicketTextRenderer(paper).renderLine(line), rows);
}

// The rows here differ from those of renderLine_data() because the printer does the aligning:
// centred and right-aligned text is sent without padding, with the alignment given as a command.
void TestEscPos::encodedRows_data() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<TicketLine>("line");
    QTest::addColumn<QStringList>("rows");

    const auto p58 = PaperWidth::mm58;
    const QString header = QStringLiteral("TAMBELIO - GRAND PARKING DU MARCHE CENTRAL DE OUAGA");
    const QChar nul(u'\0');

    QTest::newRow("long centred header on 58 mm")
        << p58 << TicketLine{.text = header, .align = TicketAlign::center, .bold = true}
        << QStringList{QStringLiteral("TAMBELIO - GRAND PARKING DU"),
                       QStringLiteral("MARCHE CENTRAL DE OUAGA")};
    // 42 characters would wrap on the 32 columns of 58 mm paper but fit in 48.
    QTest::newRow("42 characters fit on 80 mm")
        << PaperWidth::mm80 << TicketLine{.text = header.left(42), .align = TicketAlign::center}
        << QStringList{header.left(42)};
    // The outer spaces are trimmed, since they would shift the text away from the printer's own
    // right margin.
    QTest::newRow("right: the printer aligns")
        << p58 << TicketLine{.text = " ABC ", .align = TicketAlign::right} << QStringList{"ABC"};
    QTest::newRow("right large, wrapped")
        << p58
        << TicketLine{.text = "ABCDEFGHIJ KLMNOPQRST", .align = TicketAlign::right, .large = true}
        << QStringList{QStringLiteral("ABCDEFGHIJ"), QStringLiteral("KLMNOPQRST")};
    // When centred, a rule is not repeated over the width: a single "-" is sent and the printer
    // centres it.
    QTest::newRow("centred rule prints its text once")
        << p58 << TicketLine{.text = "-", .align = TicketAlign::center, .rule = true}
        << QStringList{"-"};
    // The gap is part of the text itself, so a pair is sent at its full 32 columns even when
    // centred.
    QTest::newRow("centred pair keeps its gap")
        << p58 << TicketLine{.text = QStringLiteral("A") + nul + "B", .align = TicketAlign::center}
        << QStringList{"A" + QString(30, u' ') + "B"};
    QTest::newRow("left keeps its spaces")
        << p58 << TicketLine{.text = "  X  "} << QStringList{"  X  "};
    QTest::newRow("empty line: a bare line feed") << p58 << TicketLine{} << QStringList{""};
    QTest::newRow("accents") << p58 << TicketLine{.text = "Vélo Œuvre"}
                             << QStringList{"Velo ?uvre"};

    // Control characters never reach the printer inside a row.
    QTest::newRow("ESC in a centred plate") << p58
                                            << TicketLine{.text = "11\x1b@AB",
                                                          .align = TicketAlign::center,
                                                          .bold = true,
                                                          .large = true}
                                            << QStringList{"11?@AB"};
    // The replaced GS still takes one column, so the gap is 32 - 3 - 1 = 28 spaces.
    QTest::newRow("GS in a pair") << p58 << TicketLine::pair("X\x1dV", "Y", true)
                                  << QStringList{"X?V" + QString(28, u' ') + "Y"};
    // In a left-aligned line the outer tabs are replaced rather than trimmed, unlike in the
    // centred case below.
    QTest::newRow("tab inside a left line")
        << p58 << TicketLine{.text = "\tA\tB\t"} << QStringList{"?A?B?"};
    // The literal is split after \x10 because B is a hex digit: written together, the escape would
    // read as \x10B.
    QTest::newRow("tabs around a centred line are trimmed")
        << p58
        << TicketLine{.text =
                          "\tA\x10"
                          "B\t",
                      .align = TicketAlign::center}
        << QStringList{"A?B"};
    // NUL also separates the parts of a pair, but the rule flag wins: the character is repeated 32
    // times and each copy becomes "?".
    QTest::newRow("NUL rule") << p58 << TicketLine{.text = QString(nul), .rule = true}
                              << QStringList{QString(32, u'?')};
    QTest::newRow("DEL and LF") << p58 << TicketLine{.text = "A\x7f\nB"} << QStringList{"A??B"};
}

void TestEscPos::encodedRows() {
    QFETCH(PaperWidth, paper);
    QFETCH(TicketLine, line);
    QFETCH(QStringList, rows);

    // Encodes a document of one line and reads it back, so the check covers both the text and the
    // commands in force for each row.
    const QByteArray bytes = EscPosTicketEncoder(paper).encode(documentWith({line}));
    const EscPosReading reading = readEscPos(bytes);
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QCOMPARE(reading.jobs.size(), std::size_t{1});
    std::vector<EscPosRow> expected;
    for (const QString& text : rows) {
        expected.push_back(row(text, line.align, line.bold, line.large));
    }
    // The QR block follows even without a payload. Taking the rows before the symbol leaves out
    // the line feed that closes that block.
    QCOMPARE(describe(reading.jobs[0].rowsBeforeSymbol()), describe(expected));
}

void TestEscPos::clientTicketBytes_data() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<QByteArray>("bytes");

    // The :: is needed: inside the class the plain name means the test slot, not the helper. The
    // gaps follow from the widths: 32 - 13 - 12 = 7, 32 - 4 - 16 = 12 and 32 - 9 - 14 = 9. On 48
    // columns each is 16 larger.
    QTest::newRow("58 mm") << PaperWidth::mm58 << ::clientTicketBytes(32, 7, 12, 9, "05");
    QTest::newRow("80 mm") << PaperWidth::mm80 << ::clientTicketBytes(48, 23, 28, 25, "06");
}

void TestEscPos::clientTicketBytes() {
    QFETCH(PaperWidth, paper);
    QFETCH(QByteArray, bytes);

    const TicketDocument doc = TicketBuilder(gareSettings()).buildClient(gareStay());
    COMPARE_BYTES(EscPosTicketEncoder(paper).encode(doc), bytes);
}

void TestEscPos::qrBlock_data() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("job");

    // The announced length is 37 + 3 = 40 bytes, sent as 28 00. Paper width changes the module
    // size from 5 to 6 but not the length.
    const QString payload37 = QStringLiteral("TMB1|PGA-000042-C|AB|2025-03-14T08:05");
    QTest::newRow("37 characters")
        << PaperWidth::mm58 << payload37 << qrOnlyJob("05", "28 00", payload37.toLatin1());
    QTest::newRow("37 characters on 80 mm")
        << PaperWidth::mm80 << payload37 << qrOnlyJob("06", "28 00", payload37.toLatin1());
    QTest::newRow("empty") << PaperWidth::mm58 << QString() << qrOnlyJob("05", "03 00", {});
    // The length counts the bytes after conversion to ASCII: 6 + 3 = 9. In UTF-8 the same text
    // would be longer.
    QTest::newRow("accent stored as ASCII")
        << PaperWidth::mm58 << QStringLiteral("Vélo-€") << qrOnlyJob("05", "09 00", "Velo-?");
    QTest::newRow("non-BMP: two bytes")
        << PaperWidth::mm58 << utf16({0xD83D, 0xDE00}) << qrOnlyJob("05", "05 00", "??");
    // Control bytes may stay in QR data, unlike in a row, because the announced length tells the
    // printer where the data ends.
    QTest::newRow("control bytes kept in the data")
        << PaperWidth::mm58 << QStringLiteral("A\x01\x1b@\nB")
        << qrOnlyJob("05", "09 00", hex("41 01 1B 40 0A 42"));
    // 252 + 3 = 255 is the largest length that fits in the low byte alone.
    QTest::newRow("252 bytes: k 255")
        << PaperWidth::mm58 << QString(252, u'x') << qrOnlyJob("05", "FF 00", QByteArray(252, 'x'));
    // One byte more gives 256, which carries into the high byte: 00 01.
    QTest::newRow("253 bytes: k 256")
        << PaperWidth::mm58 << QString(253, u'x') << qrOnlyJob("05", "00 01", QByteArray(253, 'x'));
    // 603 = 2 × 256 + 91, hence 5B 02. A long payload does not reduce the module size.
    QTest::newRow("600 bytes on 58 mm")
        << PaperWidth::mm58 << QString(600, u'y') << qrOnlyJob("05", "5B 02", QByteArray(600, 'y'));
    QTest::newRow("600 bytes on 80 mm")
        << PaperWidth::mm80 << QString(600, u'y') << qrOnlyJob("06", "5B 02", QByteArray(600, 'y'));
}

void TestEscPos::qrBlock() {
    QFETCH(PaperWidth, paper);
    QFETCH(QString, payload);
    QFETCH(QByteArray, job);
    COMPARE_BYTES(EscPosTicketEncoder(paper).encode(documentWith({}, payload)), job);
}

void TestEscPos::qrDataTooLongForItsLength() {
    // Two length bytes announce at most 65535 − 3 data bytes.
    const QString payload = QString(70000, u'z');
    const QByteArray job = EscPosTicketEncoder(PaperWidth::mm58).encode(documentWith({}, payload));
    // 65532 + 3 = 65535 is sent as FF FF, so the last 4468 characters are dropped from the data
    // itself and not just from the count.
    COMPARE_BYTES(job, qrOnlyJob("05", "FF FF", QByteArray(65532, 'z')));
    // Surplus data bytes after the announced length would be read as text in a row and change the
    // result, so reading back confirms that length and data agree.
    const EscPosReading reading = readEscPos(job);
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QCOMPARE(reading.jobs.at(0).symbols.at(0).data.size(), 65532);
}

void TestEscPos::wholeTickets_data() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<TicketKind>("kind");
    QTest::addColumn<QString>("plate");

    // Two papers, three kinds and a plate or none make 12 rows, each named after its combination.
    for (const PaperWidth paper : {PaperWidth::mm58, PaperWidth::mm80}) {
        for (const TicketKind kind :
             {TicketKind::client, TicketKind::vehicule, TicketKind::casque}) {
            for (const QString& plate : {QStringLiteral("11 AB 2345"), QString()}) {
                QTest::addRow("%s %s %s", qPrintable(label(paper)), qPrintable(name(kind)),
                              plate.isEmpty() ? "no plate" : "plate")
                    << paper << kind << plate;
            }
        }
    }
}

void TestEscPos::wholeTickets() {
    QFETCH(PaperWidth, paper);
    QFETCH(TicketKind, kind);
    QFETCH(QString, plate);

    // Moto, two helmets: 150 + 2 × 50.
    const ParkingSession session = gareStay(VehicleType::moto, plate, 2);
    const TicketBuilder builder(gareSettings());
    // The helmet ticket built is the second of two, which gives the "02/02" and "-H2" expected
    // below.
    const TicketDocument doc = kind == TicketKind::client     ? builder.buildClient(session)
                               : kind == TicketKind::vehicule ? builder.buildVehicle(session)
                                                              : builder.buildHelmet(session, 2);
    const int cols = paper == PaperWidth::mm58 ? 32 : 48;
    const auto left = TicketAlign::left;
    const auto center = TicketAlign::center;

    // The header and the rule open every kind of ticket; the switch adds the rows that differ.
    std::vector<EscPosRow> body{row("TAMBELIO - PARKING DE LA GARE", center, true),
                                row(QString(cols, u'-'))};
    // The plate row is centred, bold and large, and is expected only on client and vehicle tickets
    // that have a plate.
    const EscPosRow plateRow = row("11 AB 2345", center, true, true);
    QString footer;
    QString number;
    switch (kind) {
        case TicketKind::client:
            number = QStringLiteral("PGA-000042-C");
            body.push_back(row(spread("TICKET CLIENT", number, cols), left, true));
            body.push_back(row(spread("MOTO", "14/03/2025 08:05", cols)));
            if (!plate.isEmpty()) {
                body.push_back(plateRow);
            }
            body.push_back(row(spread("CASQUE: 2", "TOTAL 250 FCFA", cols), left, true));
            footer = QStringLiteral("CONSERVEZ CE TICKET");
            break;
        // The entry time has a row to itself here, and neither helmets nor a total appear.
        case TicketKind::vehicule:
            number = QStringLiteral("PGA-000042-M");
            body.push_back(row(spread("TICKET MOTO", number, cols), left, true));
            body.push_back(row("14/03/2025 08:05"));
            if (!plate.isEmpty()) {
                body.push_back(plateRow);
            }
            footer = QStringLiteral("A LAISSER SUR LA MOTO");
            break;
        // The plate takes the place of "MOTO" in the pair rather than having a large row, and only
        // the time of entry is printed, without the date.
        case TicketKind::casque:
            number = QStringLiteral("PGA-000042-H2");
            body.push_back(row(spread("CASQUE 02/02", number, cols), left, true));
            body.push_back(row(spread(plate.isEmpty() ? "MOTO" : plate, "08:05", cols)));
            footer = QStringLiteral("A FIXER SUR LE CASQUE");
            break;
    }

    const QByteArray bytes = EscPosTicketEncoder(paper).encode(doc);
    // Checked on the raw bytes, so the framing commands do not depend on the reader's judgement.
    QVERIFY(bytes.startsWith(hex("1B 40")));
    QVERIFY(bytes.endsWith(hex("1D 56 42 00")));
    const EscPosReading reading = readEscPos(bytes);
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QCOMPARE(reading.jobs.size(), std::size_t{1});
    const EscPosJob& job = reading.jobs[0];

    QCOMPARE(describe(job.rowsBeforeSymbol()), describe(body));
    // The line feed closing the QR block, then the footer.
    QCOMPARE(describe(job.rowsAfterSymbol()), describe({row("", center), row(footer, center)}));
    QCOMPARE(job.feedLines, 3);
    QCOMPARE(job.cutFeed, 0);

    QCOMPARE(job.symbols.size(), std::size_t{1});
    const EscPosQrSymbol& symbol = job.symbols[0];
    QCOMPARE(symbol.model, 2);
    QCOMPARE(symbol.moduleSize, paper == PaperWidth::mm58 ? 5 : 6);
    QCOMPARE(symbol.errorCorrection, 'M');
    QCOMPARE(symbol.align, center);
    // The stored bytes must be the payload for this ticket's own number, which differs between
    // kinds though the stay is the same.
    QCOMPARE(symbol.data, TicketQr::encode(number, session).toLatin1());
    // Parses the payload back from the printed data, as a scan would, to check that number, kind
    // and plate survive the trip.
    const auto qr = TicketQr::tryParse(QString::fromLatin1(symbol.data));
    QVERIFY(qr);
    QCOMPARE(qr->number, number);
    QCOMPARE(qr->kind, kind);
    // remove() changes its string in place, so it works on a copy. "11 AB 2345" must come back as
    // "11AB2345", and no plate as an empty one.
    QCOMPARE(qr->plate, QString(plate).remove(u' '));
}

// Each stream holds one fault, with the offset where the reader must notice it. Most end in a
// proper cut, so that the fault named is the one reported. The expected texts are beginnings of
// messages, some shorter than the full one.
void TestEscPos::readerRefuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QByteArray cut = hex("1D 56 42 00");
    QTest::newRow("unknown command")
        << hex("1B 40 1B 7A 01") + cut << QStringLiteral("offset 2: unknown command 1B 7A 01");
    QTest::newRow("control byte in a row")
        << hex("1B 40") + "A\tB\n" + cut
        << QStringLiteral("offset 3: control or non-ASCII byte 09");
    QTest::newRow("byte above 127") << hex("1B 40") + "A\xe9\n" + cut
                                    << QStringLiteral("offset 3: control or non-ASCII byte E9");
    // The two bytes of ESC @ and the letters "AB" put the command at offset 4.
    QTest::newRow("command inside a row") << hex("1B 40") + "AB" + hex("1B 45 01 0A") + cut
                                          << QStringLiteral("offset 4: command inside a row");
    // The error lies at the end of the data, offset 4, where a line feed was still expected.
    QTest::newRow("row without line feed")
        << hex("1B 40") + "AB" << QStringLiteral("offset 4: row not ended");
    QTest::newRow("no cut") << hex("1B 40") + "AB\n" << QStringLiteral("offset 5: job not ended");
    QTest::newRow("bytes before ESC @")
        << "A" + hex("1B 40") + cut << QStringLiteral("offset 0: a job must start with ESC @");
    QTest::newRow("second ESC @ before the cut")
        << hex("1B 40 1B 40") + cut << QStringLiteral("offset 2: ESC @ inside a job");
    QTest::newRow("cut short") << hex("1B 40 1B 61")
                               << QStringLiteral("offset 2: command cut short");
    // The length 10 00 announces 5 + 16 = 21 bytes from offset 2, but only 9 follow.
    QTest::newRow("QR length beyond the end")
        << hex("1B 40 1D 28 6B 10 00 31 50 30 41") << QStringLiteral("offset 2: command cut short");
    QTest::newRow("QR print before store") << hex("1B 40 1D 28 6B 03 00 31 51 30") + cut
                                           << QStringLiteral("offset 2: QR print without stored");
    // The first parameter is 30 hex, 48, where a QR command has 49.
    QTest::newRow("not a QR symbol") << hex("1B 40 1D 28 6B 03 00 30 43 05") + cut
                                     << QStringLiteral("offset 2: not a QR command");
    // 52 hex is 82, which is none of the functions 65, 67, 69, 80 and 81.
    QTest::newRow("unknown QR function") << hex("1B 40 1D 28 6B 03 00 31 52 30") + cut
                                         << QStringLiteral("offset 2: unknown QR function 82");
    QTest::newRow("alignment 3") << hex("1B 40 1B 61 03") + cut
                                 << QStringLiteral("offset 2: alignment 3");
    // 01 doubles the height alone; the reader accepts only 00 and 11.
    QTest::newRow("other character size")
        << hex("1B 40 1D 21 01") + cut << QStringLiteral("offset 2: character size 01");
    // No cut is appended because the command under test is itself a cut, with mode 41 hex = 65 in
    // place of 66.
    QTest::newRow("other cut") << hex("1B 40 1D 56 41 00")
                               << QStringLiteral("offset 2: cut mode 65");
}

void TestEscPos::readerRefuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const EscPosReading reading = readEscPos(bytes);
    // Tested first, so a stream accepted by mistake fails here and not on an empty error text.
    QVERIFY(!reading.ok());
    QVERIFY2(reading.error.startsWith(error), qPrintable(reading.error));
}

void TestEscPos::readerReadsJobsInARow() {
    const TicketBuilder builder(gareSettings());
    const EscPosTicketEncoder encoder(PaperWidth::mm58);
    const ParkingSession session = gareStay(VehicleType::moto, QString(), 2);
    QByteArray bytes;
    QStringList numbers;
    // The documents are encoded one after another into a single stream, as when several tickets
    // are printed together. Their numbers are kept in the same order for the comparison.
    for (const auto& doc : builder.buildSecondary(session, true, true)) {
        bytes += encoder.encode(doc);
        numbers << doc.number;
    }
    const EscPosReading reading = readEscPos(bytes);
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QStringList read;
    for (const EscPosJob& job : reading.jobs) {
        // One symbol per job shows that the cuts split the stream in the right places; a lost cut
        // would fail the reading above.
        QCOMPARE(job.symbols.size(), std::size_t{1});
        read << TicketQr::tryParse(QString::fromLatin1(job.symbols[0].data))->number;
    }
    // Compares the numbers decoded from the QR data with those of the documents, so an absent,
    // repeated or reordered ticket is noticed.
    QCOMPARE(read, numbers);
}

// No application object is created, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestEscPos)
#include "test_escpos.moc"
