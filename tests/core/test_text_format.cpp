/*
 * Checks the French text formatters of core/text_format.h against tables of fixed inputs and
 * expected strings. QtTest finds the private slots by reflection and pairs a test with its table
 * by name: the slot ending in _data runs first and fills the rows, then the test body runs once
 * per row. QFETCH in the body reads a column by name and type, so both must match what addColumn
 * declared. The tests share no state beyond a constant for the thousands separator, so they can
 * run alone or in any order.
 */
#include <QtTest>
#include <limits>

#include "core/text_format.h"

using namespace tambelio;
using namespace std::chrono_literals;

// Lets a Duration be stored in a test table column and fetched back. The macro specialises a Qt
// template, so it has to stay at global scope, outside any namespace.
Q_DECLARE_METATYPE(tambelio::Duration)

namespace {
// U+202F, the narrow no-break space. In an editor it is easily mistaken for a plain space or for
// U+00A0, which other rows expect, so it is built from its code rather than typed.
constexpr char16_t kNnbsp = 0x202F;
}  // namespace

class TestTextFormat : public QObject {
    Q_OBJECT

private slots:
    void dateAndTime_data();
    void dateAndTime();
    void duration_data();
    void duration();
    void durationInHours_data();
    void durationInHours();
    void groupWritesThousandsWithNarrowSpaces_data();
    void groupWritesThousandsWithNarrowSpaces();
    void money_data();
    void money();
    void monthNames_data();
    void monthNames();
    void entryCount_data();
    void entryCount();
    void stayCount_data();
    void stayCount();
    void fileSize_data();
    void fileSize();
    void ofName_data();
    void ofName();
};

void TestTextFormat::dateAndTime_data() {
    QTest::addColumn<LocalDateTime>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("clock");

    QTest::newRow("padded day, month, hour")
        << LocalDateTime::fromParts(2025, 1, 5, 0, 7) << QStringLiteral("05/01/2025")
        << QStringLiteral("00:07");
    // The time is cut to the minute, not rounded: 08:05:59.999999 must still read 08:05, where
    // rounding would give 08:06.
    QTest::newRow("seconds never round up")
        << LocalDateTime::fromParts(2025, 3, 14, 8, 5, 59, 999, 999) << QStringLiteral("14/03/2025")
        << QStringLiteral("08:05");
    QTest::newRow("last minute of the year")
        << LocalDateTime::fromParts(2024, 12, 31, 23, 59) << QStringLiteral("31/12/2024")
        << QStringLiteral("23:59");
    // Day and month are padded to two digits but the year is written as it is, so 999 does not
    // become 0999.
    QTest::newRow("year 999 unpadded") << LocalDateTime::fromParts(999, 2, 1, 12, 30)
                                       << QStringLiteral("01/02/999") << QStringLiteral("12:30");
    // With the time parts left out, fromParts gives midnight, hence the expected 00:00.
    QTest::newRow("year 5 unpadded") << LocalDateTime::fromParts(5, 11, 20)
                                     << QStringLiteral("20/11/5") << QStringLiteral("00:00");
}

void TestTextFormat::dateAndTime() {
    QFETCH(LocalDateTime, time);
    QFETCH(QString, date);
    QFETCH(QString, clock);

    QCOMPARE(formatDate(time), date);
    QCOMPARE(formatTime(time), clock);
    // The combined form needs no column of its own: it must equal the two separate results joined
    // by one plain space.
    QCOMPARE(formatDateTime(time), date + u' ' + clock);
}

// Three ranges are covered: under an hour gives minutes, under a day gives hours with two-digit
// minutes, and from 24 h on gives days and hours without minutes. Whatever falls below the
// smallest unit shown is dropped.
void TestTextFormat::duration_data() {
    QTest::addColumn<Duration>("length");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << Duration(0) << QStringLiteral("0 min");
    QTest::newRow("59 s") << Duration(59s) << QStringLiteral("0 min");
    QTest::newRow("45 min") << Duration(45min) << QStringLiteral("45 min");
    // One microsecond short of an hour. Rounding at any step would turn this into 1 h 00.
    QTest::newRow("59 min 59 s") << Duration(59min + 59s + 999999us) << QStringLiteral("59 min");
    QTest::newRow("1 h") << Duration(1h) << QStringLiteral("1 h 00");
    QTest::newRow("2 h 05") << Duration(2h + 5min + 30s) << QStringLiteral("2 h 05");
    QTest::newRow("23 h 59") << Duration(23h + 59min + 59s) << QStringLiteral("23 h 59");
    QTest::newRow("one day") << Duration(24h) << QStringLiteral("1 j 0 h");
    // 25 h 30 is one day plus 1 h 30; the day form has no place for minutes, so the 30 are lost.
    QTest::newRow("25 h 30") << Duration(25h + 30min) << QStringLiteral("1 j 1 h");
    QTest::newRow("3 j 7 h 59") << Duration(3 * 24h + 7h + 59min) << QStringLiteral("3 j 7 h");
    QTest::newRow("1000 days") << Duration(1000 * 24h) << QStringLiteral("1000 j 0 h");
    // Negative lengths are shown as zero, so no minus sign ever appears, whether the length is a
    // microsecond or hours below zero.
    QTest::newRow("a microsecond early") << Duration(-1us) << QStringLiteral("0 min");
    QTest::newRow("three hours early") << Duration(-3h - 5min) << QStringLiteral("0 min");
}

void TestTextFormat::duration() {
    QFETCH(Duration, length);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(length), text);
}

void TestTextFormat::groupWritesThousandsWithNarrowSpaces_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    const QString s(kNnbsp);
    // The qint64 casts matter: QtTest checks the type of the value against the column, and a bare
    // 0 would be an int.
    QTest::newRow("0") << qint64(0) << QStringLiteral("0");
    QTest::newRow("950") << qint64(950) << QStringLiteral("950");
    QTest::newRow("999") << qint64(999) << QStringLiteral("999");
    QTest::newRow("1000") << qint64(1000) << "1" + s + "000";
    QTest::newRow("1500") << qint64(1500) << "1" + s + "500";
    QTest::newRow("-5") << qint64(-5) << QStringLiteral("-5");
    // The minus sign must not count as a digit when grouping, or -999 would get a separator after
    // the sign.
    QTest::newRow("-999") << qint64(-999) << QStringLiteral("-999");
    QTest::newRow("-1234567") << qint64(-1234567) << "-1" + s + "234" + s + "567";
    QTest::newRow("123456789012") << qint64(123456789012)
                                  << "123" + s + "456" + s + "789" + s + "012";
    QTest::newRow("max") << std::numeric_limits<qint64>::max()
                         << "9" + s + "223" + s + "372" + s + "036" + s + "854" + s + "775" + s +
                                "807";
    // The smallest qint64 has no positive counterpart, so a formatter that simply negates its
    // input would overflow here. Its last group is 808, against 807 for the maximum.
    QTest::newRow("min") << std::numeric_limits<qint64>::min()
                         << "-9" + s + "223" + s + "372" + s + "036" + s + "854" + s + "775" + s +
                                "808";
}

void TestTextFormat::groupWritesThousandsWithNarrowSpaces() {
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(groupThousands(n), text);
}

// Same rules as the duration table below one day, but hours keep counting past 24: 26 h 05 stays
// in hours and 1000 days become 24000 h 00, with no thousands separator.
void TestTextFormat::durationInHours_data() {
    QTest::addColumn<Duration>("length");
    QTest::addColumn<QString>("text");

    QTest::newRow("59 s") << Duration(59s) << QStringLiteral("0 min");
    QTest::newRow("45 min") << Duration(45min) << QStringLiteral("45 min");
    QTest::newRow("2 h 05") << Duration(2h + 5min + 30s) << QStringLiteral("2 h 05");
    QTest::newRow("26 h 05, no day unit") << Duration(26h + 5min) << QStringLiteral("26 h 05");
    QTest::newRow("1000 days") << Duration(1000 * 24h) << QStringLiteral("24000 h 00");
    QTest::newRow("early") << Duration(-3h) << QStringLiteral("0 min");
}

void TestTextFormat::durationInHours() {
    QFETCH(Duration, length);
    QFETCH(QString, text);
    QCOMPARE(formatDurationInHours(length), text);
}

// One amount has three spellings: grouped with U+202F for screen, ungrouped for plain, and grouped
// with an ordinary space for report. Swapping the two kinds of space would look right but fail the
// comparison.
void TestTextFormat::money_data() {
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("report");

    const QString s(kNnbsp);
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 FCFA") << QStringLiteral("0 FCFA")
                       << QStringLiteral("0 FCFA");
    QTest::newRow("950") << qint64(950) << QStringLiteral("950 FCFA") << QStringLiteral("950 FCFA")
                         << QStringLiteral("950 FCFA");
    QTest::newRow("1500") << qint64(1500) << "1" + s + "500 FCFA" << QStringLiteral("1500 FCFA")
                          << QStringLiteral("1 500 FCFA");
    QTest::newRow("1234567") << qint64(1234567) << "1" + s + "234" + s + "567 FCFA"
                             << QStringLiteral("1234567 FCFA") << QStringLiteral("1 234 567 FCFA");
    QTest::newRow("-1500") << qint64(-1500) << "-1" + s + "500 FCFA" << QStringLiteral("-1500 FCFA")
                           << QStringLiteral("-1 500 FCFA");
}

void TestTextFormat::money() {
    QFETCH(qint64, amount);
    QFETCH(QString, screen);
    QFETCH(QString, plain);
    QFETCH(QString, report);
    QCOMPARE(formatMoney(amount, QStringLiteral("FCFA")), screen);
    QCOMPARE(formatPlainMoney(amount, QStringLiteral("FCFA")), plain);
    // Takes no currency argument, unlike the two calls above, so the FCFA in the expected text
    // comes from the formatter itself.
    QCOMPARE(formatReportMoney(amount), report);
}

// Months are numbered from 1. Short names are not a plain three-letter cut: juin and juillet would
// both become Jui, so they are Juin and Juil, and août stays whole.
void TestTextFormat::monthNames_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("janvier") << 1 << QStringLiteral("janvier") << QStringLiteral("Janvier")
                             << QStringLiteral("Jan");
    QTest::newRow("février") << 2 << QStringLiteral("février") << QStringLiteral("Février")
                             << QStringLiteral("Fév");
    QTest::newRow("juin") << 6 << QStringLiteral("juin") << QStringLiteral("Juin")
                          << QStringLiteral("Juin");
    QTest::newRow("juillet") << 7 << QStringLiteral("juillet") << QStringLiteral("Juillet")
                             << QStringLiteral("Juil");
    QTest::newRow("août") << 8 << QStringLiteral("août") << QStringLiteral("Août")
                          << QStringLiteral("Août");
    QTest::newRow("septembre") << 9 << QStringLiteral("septembre") << QStringLiteral("Septembre")
                               << QStringLiteral("Sep");
    QTest::newRow("décembre") << 12 << QStringLiteral("décembre") << QStringLiteral("Décembre")
                              << QStringLiteral("Déc");
}

void TestTextFormat::monthNames() {
    QFETCH(int, month);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, shortName);
    QCOMPARE(monthName(month), name);
    QCOMPARE(monthTitle(month), title);
    QCOMPARE(shortMonthName(month), shortName);
}

// French keeps the singular for zero as well as one, so the plural starts at 2. The number is not
// grouped here: 1500 has no separator, unlike the stay count.
void TestTextFormat::entryCount_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 entrée");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 entrée");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 entrées");
    QTest::newRow("1500") << qint64(1500) << QStringLiteral("1500 entrées");
}

void TestTextFormat::ofName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("consonant") << QStringLiteral("Moussa") << QStringLiteral("de Moussa");
    QTest::newRow("vowel") << QStringLiteral("Awa Diallo") << QStringLiteral("d'Awa Diallo");
    // The elision has to recognise accented letters too: É counts as a vowel, so a test against
    // plain a, e, i, o, u would fail.
    QTest::newRow("accented capital") << QStringLiteral("Éric") << QStringLiteral("d'Éric");
    QTest::newRow("small vowel") << QStringLiteral("ibrahim") << QStringLiteral("d'ibrahim");
    QTest::newRow("y, a consonant here")
        << QStringLiteral("Yacouba") << QStringLiteral("de Yacouba");
    QTest::newRow("h stays") << QStringLiteral("Hawa") << QStringLiteral("de Hawa");
    // An empty name has no first letter to look at; the result is the bare "de " with its trailing
    // space.
    QTest::newRow("empty") << QString() << QStringLiteral("de ");
}

void TestTextFormat::ofName() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // The namespace is spelled out because the slot of the same name hides the function inside
    // this class; an unqualified call would find the slot, which takes no argument, and not
    // compile.
    QCOMPARE(tambelio::ofName(name), text);
}

void TestTextFormat::entryCount() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(formatEntryCount(count), text);
}

void TestTextFormat::stayCount_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 séjour");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 séjour");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 séjours");
    QTest::newRow("1234") << qint64(1234) << QStringLiteral("1\u202F234 séjours");
}

void TestTextFormat::stayCount() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(formatStayCount(count), text);
}

// Units step by 1024, with a decimal comma and U+00A0 before the unit. One decimal is shown below
// 10 and dropped when it is zero; from 10 on the value is rounded to a whole number.
void TestTextFormat::fileSize_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << qint64(0) << QStringLiteral("0\u00A0Ko");
    QTest::newRow("a page") << qint64(4096) << QStringLiteral("4\u00A0Ko");
    QTest::newRow("tenths") << qint64(4608) << QStringLiteral("4,5\u00A0Ko");
    // 12988 bytes are about 12.68 Ko, which rounds to 13.
    QTest::newRow("whole from 10") << qint64(12 * 1024 + 700) << QStringLiteral("13\u00A0Ko");
    // 1048566 bytes are about 1023.99 Ko, which would round to 1024 Ko; the unit must move up
    // after rounding to give 1 Mo.
    QTest::newRow("below a megabyte") << qint64(1024 * 1024 - 10) << QStringLiteral("1\u00A0Mo");
    QTest::newRow("megabytes") << qint64(1258291) << QStringLiteral("1,2\u00A0Mo");
    // 9.96 rounds to 10.0 at one decimal, so it must be written as 10, not 10,0.
    QTest::newRow("9.96 MB") << qint64(10443817) << QStringLiteral("10\u00A0Mo");
    QTest::newRow("gigabytes") << qint64(2684354560) << QStringLiteral("2,5\u00A0Go");
    // Go is the largest unit, so the number grows and gets grouped instead. The leading qint64
    // keeps the whole product in 64 bits; as int it would overflow.
    QTest::newRow("past the last unit")
        << qint64(2000) * 1024 * 1024 * 1024 << QStringLiteral("2\u202F000\u00A0Go");
}

void TestTextFormat::fileSize() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatFileSize(bytes), text);
}

// Runs the tests without a GUI application, so no display is needed. The moc include after it
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp, and must come after the
// class.
QTEST_GUILESS_MAIN(TestTextFormat)
#include "test_text_format.moc"
