/*
 * Checks the text form, calendar arithmetic and clock of LocalDateTime, a zone-less date and time
 * with microsecond resolution. Most tests are table-driven: Qt Test runs the slot ending in _data
 * first, then calls its partner once per row, and QFETCH pulls the row's columns by name. Inputs
 * travel from ISO text through the parser into a value, through the operation under test, and back
 * to text for comparison. The canonical text is therefore the common yardstick, and the round-trip
 * and ordering tests are what make the text comparisons elsewhere meaningful. The slots share no
 * state, so they can be run singly or in any order.
 */
#include <QTimeZone>
#include <QtTest>

#include "core/errors.h"
#include "core/local_date_time.h"

using namespace tambelio;
using namespace std::chrono_literals;

namespace tambelio {
// QCOMPARE finds this overload by argument-dependent lookup, which is why it sits in the namespace
// of LocalDateTime. Qt Test releases the returned buffer with delete[], so the text must be copied
// with qstrdup; the temporary byte array dies at the end of the statement.
char* toString(const LocalDateTime& time) {
    return qstrdup(time.toIsoString().toUtf8().constData());
}
}  // namespace tambelio

namespace {

// Shorthand for fixture texts that must be valid. A mistyped text throws StateError at once
// instead of passing a wrong value on to a comparison.
LocalDateTime at(const QString& iso) {
    return LocalDateTime::parseOrThrow(iso);
}

}  // namespace

class TestLocalDateTime : public QObject {
    Q_OBJECT

private slots:
    void canonicalRoundTrip_data();
    void canonicalRoundTrip();
    void acceptedVariants_data();
    void acceptedVariants();
    void rejected_data();
    void rejected();
    void fields_data();
    void fields();
    void textOrderIsTimeOrder();
    void defaultValue();
    void addDays_data();
    void addDays();
    void addMonths_data();
    void addMonths();
    void startOfDay_data();
    void startOfDay();
    void durations();
    void qDateTimeConversion();
    void nowIsLocalTime();
};

// Each text here is already in the form toIsoString writes: three fraction digits when the
// microsecond part is zero, six otherwise. So .123400 keeps its trailing zeros, because its
// microsecond part is 400, while .100 stays at three digits. A non-canonical text belongs in
// acceptedVariants_data, since the test compares output with input directly.
void TestLocalDateTime::canonicalRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("milliseconds") << "2025-03-14T08:05:09.123";
    QTest::newRow("microseconds") << "2025-03-14T08:05:09.123456";
    QTest::newRow("zero fraction") << "2025-03-14T08:05:09.000";
    QTest::newRow("one microsecond") << "2025-03-14T08:05:09.000001";
    QTest::newRow("trailing zero micro") << "2025-03-14T08:05:09.123400";
    QTest::newRow("whole hundred ms") << "2025-03-14T08:05:09.100";
    QTest::newRow("leap day") << "2024-02-29T12:00:00.000";
    QTest::newRow("century leap day") << "2000-02-29T00:00:00.000";
    QTest::newRow("last instant of a year") << "2023-12-31T23:59:59.999999";
    QTest::newRow("first instant of a year") << "2024-01-01T00:00:00.000";
    // The lower end of the range, which is also the default value; see defaultValue for its tick
    // count of zero.
    QTest::newRow("first representable") << "0001-01-01T00:00:00.000";
    QTest::newRow("year 0999") << "0999-07-04T01:02:03.004";
    QTest::newRow("last representable") << "9999-12-31T23:59:59.999999";
}

// Takes one text through both parse functions and through fromParts, so the parser, the formatter,
// the field getters and the part-wise constructor have to agree with each other.
void TestLocalDateTime::canonicalRoundTrip() {
    QFETCH(QString, text);
    const auto parsed = LocalDateTime::parse(text);
    // This must come before the dereferences below, as reading an empty optional is undefined. A
    // failed QVERIFY returns from the slot.
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->toIsoString(), text);
    QCOMPARE(LocalDateTime::parseOrThrow(text), *parsed);
    // The same instant built from its parts.
    const LocalDateTime built = LocalDateTime::fromParts(
        parsed->year(), parsed->month(), parsed->day(), parsed->hour(), parsed->minute(),
        parsed->second(), parsed->millisecond(), parsed->microsecond());
    // Milliseconds and microseconds are separate parts of 0 to 999 each: .123456 is rebuilt from
    // 123 and 456, not from 123 and 123456.
    QCOMPARE(built, *parsed);
}

// Looser spellings the parser takes, each with the canonical text it must turn into. Missing time
// parts count as zero.
void TestLocalDateTime::acceptedVariants_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("date alone") << "2025-03-14"
                                << "2025-03-14T00:00:00.000";
    QTest::newRow("space separator") << "2025-03-14 08:05:09.123"
                                     << "2025-03-14T08:05:09.123";
    QTest::newRow("lower-case t") << "2025-03-14t08:05:09"
                                  << "2025-03-14T08:05:09.000";
    QTest::newRow("no seconds") << "2025-03-14T08:05"
                                << "2025-03-14T08:05:00.000";
    QTest::newRow("no fraction") << "2025-03-14T08:05:09"
                                 << "2025-03-14T08:05:09.000";
    QTest::newRow("one digit") << "2025-03-14T08:05:09.1"
                               << "2025-03-14T08:05:09.100";
    // Fraction digits are read from the left, so .12345 means 123450 microseconds. The microsecond
    // part is then 450, not zero, and the output has six digits.
    QTest::newRow("five digits") << "2025-03-14T08:05:09.12345"
                                 << "2025-03-14T08:05:09.123450";
    // Digits past the sixth are cut, not rounded: .123456789 becomes .123456, where rounding would
    // give .123457.
    QTest::newRow("nine digits cut") << "2025-03-14T08:05:09.123456789"
                                     << "2025-03-14T08:05:09.123456";
    // A comma works as the decimal mark too, and a single digit 5 stands for 500 milliseconds, not
    // 5.
    QTest::newRow("comma") << "2025-03-14T08:05:09,5"
                           << "2025-03-14T08:05:09.500";
    QTest::newRow("surrounding blanks") << "  2025-03-14T08:05:09.123  "
                                        << "2025-03-14T08:05:09.123";
}

void TestLocalDateTime::acceptedVariants() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const auto parsed = LocalDateTime::parse(text);
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->toIsoString(), canonical);
}

// Texts that must be refused outright: impossible dates, out-of-range clock values, and shapes
// that are merely close to the accepted ones. Nothing is rolled over or repaired, so 31 April does
// not become 1 May.
void TestLocalDateTime::rejected_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("garbage") << "hier soir";
    QTest::newRow("29 Feb of a common year") << "2023-02-29";
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 does, as the century
    // row of the round-trip table shows.
    QTest::newRow("29 Feb 1900") << "1900-02-29T10:00";
    QTest::newRow("31 April") << "2023-04-31";
    QTest::newRow("month 13") << "2023-13-01";
    QTest::newRow("month 0") << "2023-00-10";
    QTest::newRow("day 0") << "2023-01-00";
    QTest::newRow("day 32") << "2023-01-32";
    QTest::newRow("hour 25") << "2025-03-14T25:00";
    // 24:00 is refused rather than read as midnight of the next day, which keeps one single text
    // for each instant.
    QTest::newRow("hour 24") << "2025-03-14T24:00:00.000";
    QTest::newRow("minute 60") << "2025-03-14T12:60";
    QTest::newRow("second 60") << "2025-03-14T12:00:60";
    // The value holds no zone, so a text that names one is refused instead of having its zone
    // silently dropped. The next row does the same for a numeric offset.
    QTest::newRow("zone Z") << "2025-03-14T08:05:09.123Z";
    QTest::newRow("zone offset") << "2025-03-14T08:05:09.123+01:00";
    QTest::newRow("trailing junk") << "2025-03-14T08:05:09.123 abc";
    QTest::newRow("junk after date") << "2025-03-14x";
    QTest::newRow("bare T") << "2025-03-14T";
    QTest::newRow("hour alone") << "2025-03-14T08";
    QTest::newRow("one-digit hour") << "2025-03-14T8:05";
    QTest::newRow("one-digit month") << "2025-3-14";
    QTest::newRow("two-digit year") << "25-03-14";
    QTest::newRow("slashes") << "2025/03/14";
    QTest::newRow("dot without digits") << "2025-03-14T08:05:09.";
    // Nine fraction digits are the most the parser takes; the accepted table has the nine-digit
    // case.
    QTest::newRow("ten fraction digits") << "2025-03-14T08:05:09.1234567890";
    QTest::newRow("fraction without seconds") << "2025-03-14T08:05.123";
    // QChar::isDigit holds for these digits as well, so this row fails a parser that relies on it
    // instead of testing for 0 to 9.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢٠٢٥-03-14");
}

// The two entry points must refuse the same texts: parse with an empty optional, parseOrThrow with
// a StateError.
void TestLocalDateTime::rejected() {
    QFETCH(QString, text);
    QCOMPARE(LocalDateTime::parse(text), std::nullopt);
    try {
        LocalDateTime::parseOrThrow(text);
        // Reached only when nothing was thrown. QFAIL records the failure and leaves the slot.
        QFAIL("parseOrThrow accepted the text");
    } catch (const StateError& e) {
        // The message has to quote the refused text, so that a bad stored value can be found from
        // the error alone.
        QVERIFY2(e.message().contains(text), qPrintable(e.message()));
    }
}

void TestLocalDateTime::fields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("parts");  // y, M, d, h, m, s, ms, µs, day of week
    QTest::newRow("friday") << "2025-03-14T08:05:09.123456"
                            << QList<int>{2025, 3, 14, 8, 5, 9, 123, 456, 5};
    QTest::newRow("leap thursday")
        << "2024-02-29T23:59:59.999999" << QList<int>{2024, 2, 29, 23, 59, 59, 999, 999, 4};
    QTest::newRow("saturday 2000")
        << "2000-01-01T00:00:00.000" << QList<int>{2000, 1, 1, 0, 0, 0, 0, 0, 6};
    QTest::newRow("sunday") << "2025-03-16T12:30:00.000001"
                            << QList<int>{2025, 3, 16, 12, 30, 0, 0, 1, 7};
    // Weekdays run from 1 for Monday to 7 for Sunday, and 1 January of year 1 is a Monday when the
    // Gregorian calendar is extended backwards.
    QTest::newRow("year one monday")
        << "0001-01-01T00:00:00.000" << QList<int>{1, 1, 1, 0, 0, 0, 0, 0, 1};
    QTest::newRow("far future") << "9999-12-31T01:02:03.004005"
                                << QList<int>{9999, 12, 31, 1, 2, 3, 4, 5, 5};
}

void TestLocalDateTime::fields() {
    QFETCH(QString, text);
    QFETCH(QList<int>, parts);
    const LocalDateTime t = at(text);
    // The order has to match that of the parts column. Comparing whole lists lets one failure
    // report name the index that differs.
    const QList<int> actual{t.year(),   t.month(),       t.day(),         t.hour(),     t.minute(),
                            t.second(), t.millisecond(), t.microsecond(), t.dayOfWeek()};
    QCOMPARE(actual, parts);
    // Indexing parts is in range here because the comparison above has already established that it
    // has nine elements.
    QCOMPARE(t.date(), QDate(parts[0], parts[1], parts[2]));
    QCOMPARE(t.dayOfWeek(), t.date().dayOfWeek());
}

// Compares each of the 14 texts with each other and itself, 196 pairs in total. The delicate cases
// mix three and six fraction digits: .123 is a prefix of .123001 and so sorts first, which matches
// time order because the omitted microseconds are zero. The zero-padded year does the same job for
// year 1.
void TestLocalDateTime::textOrderIsTimeOrder() {
    // Stored texts are compared as strings by every range query.
    const QStringList texts{
        "0001-01-01T00:00:00.000",    "1999-12-31T23:59:59.999999", "2024-02-29T23:59:59.999",
        "2024-02-29T23:59:59.999400", "2024-03-01T00:00:00.000",    "2025-03-14T08:05:09.100",
        "2025-03-14T08:05:09.100001", "2025-03-14T08:05:09.123",    "2025-03-14T08:05:09.123001",
        "2025-03-14T08:05:09.124",    "2025-03-14T08:05:10.000",    "2025-03-14T10:00:00.000",
        "2025-11-02T00:00:00.000",    "9999-12-31T23:59:59.999999",
    };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const LocalDateTime ta = at(a);
            const LocalDateTime tb = at(b);
            // Proves that the sample is canonical; the string order of any other spelling would
            // say nothing about stored texts.
            QCOMPARE(ta.toIsoString(), a);
            QVERIFY2((a < b) == (ta < tb), qPrintable(a + u' ' + b));
            QVERIFY2((a == b) == (ta == tb), qPrintable(a + u' ' + b));
        }
    }
}

// A default-constructed value is tick zero, the first representable instant, and not a separate
// invalid state. fromParts called with a date alone gives midnight.
void TestLocalDateTime::defaultValue() {
    const LocalDateTime t;
    QCOMPARE(t.toIsoString(), QStringLiteral("0001-01-01T00:00:00.000"));
    QCOMPARE(t.ticks(), std::int64_t{0});
    QCOMPARE(t, LocalDateTime::fromParts(1, 1, 1));
}

// The day counts are wrapped in qint64 because Qt Test checks the type of each streamed value
// against its column; a plain int would not match.
void TestLocalDateTime::addDays_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "2025-03-14T08:05:09.123456" << qint64(0)
                          << "2025-03-14T08:05:09.123456";
    QTest::newRow("end of January")
        << "2025-01-31T08:00:00.000" << qint64(1) << "2025-02-01T08:00:00.000";
    QTest::newRow("into leap day")
        << "2024-02-28T23:59:59.999999" << qint64(1) << "2024-02-29T23:59:59.999999";
    QTest::newRow("no leap day") << "2023-02-28T12:00:00.000" << qint64(1)
                                 << "2023-03-01T12:00:00.000";
    QTest::newRow("1900 not leap")
        << "1900-02-28T00:00:00.000" << qint64(1) << "1900-03-01T00:00:00.000";
    QTest::newRow("2000 leap") << "2000-02-28T00:00:00.000" << qint64(1)
                               << "2000-02-29T00:00:00.000";
    QTest::newRow("new year") << "2024-12-31T22:30:00.000" << qint64(1)
                              << "2025-01-01T22:30:00.000";
    QTest::newRow("back over new year")
        << "2025-01-01T00:00:00.000" << qint64(-1) << "2024-12-31T00:00:00.000";
    QTest::newRow("back into leap day")
        << "2024-03-01T06:00:00.000001" << qint64(-1) << "2024-02-29T06:00:00.000001";
    QTest::newRow("leap year length")
        << "2024-01-01T00:00:00.000" << qint64(366) << "2025-01-01T00:00:00.000";
    // 400 years hold 97 leap days, 100 minus 4 plus 1, so the span is 400 × 365 + 97 = 146097
    // days.
    QTest::newRow("four centuries")
        << "2000-03-01T00:00:00.000" << qint64(146097) << "2400-03-01T00:00:00.000";
    QTest::newRow("a month back") << "2025-03-14T08:05:09.123" << qint64(-28)
                                  << "2025-02-14T08:05:09.123";
}

void TestLocalDateTime::addDays() {
    QFETCH(QString, from);
    QFETCH(qint64, days);
    QFETCH(QString, expected);
    QCOMPARE(at(from).addDays(days).toIsoString(), expected);
}

// Adding months keeps the time of day and the day number, unless the target month is too short;
// then the last day of that month is used.
void TestLocalDateTime::addMonths_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("expected");
    QTest::newRow("31 Jan to 28 Feb")
        << "2025-01-31T10:00:00.000" << 1 << "2025-02-28T10:00:00.000";
    QTest::newRow("31 Jan to 29 Feb")
        << "2024-01-31T10:00:00.000" << 1 << "2024-02-29T10:00:00.000";
    QTest::newRow("31 Mar back to 29 Feb")
        << "2024-03-31T00:00:00.000" << -1 << "2024-02-29T00:00:00.000";
    QTest::newRow("31 Mar to 30 Apr")
        << "2025-03-31T23:59:59.999999" << 1 << "2025-04-30T23:59:59.999999";
    QTest::newRow("leap day plus a year")
        << "2024-02-29T12:00:00.000" << 12 << "2025-02-28T12:00:00.000";
    QTest::newRow("over the year end")
        << "2025-11-15T08:00:00.000" << 2 << "2026-01-15T08:00:00.000";
    QTest::newRow("back over the year end")
        << "2025-01-15T08:00:00.000" << -1 << "2024-12-15T08:00:00.000";
    // Thirteen months before March 2025 is February 2024, a leap year, so day 31 is cut back to
    // 29. The step crosses a year boundary and shortens the day at once.
    QTest::newRow("back thirteen months")
        << "2025-03-31T08:05:09.123" << -13 << "2024-02-29T08:05:09.123";
    QTest::newRow("first of month") << "2025-03-01T00:00:00.000" << 1 << "2025-04-01T00:00:00.000";
    QTest::newRow("zero") << "2025-03-31T08:00:00.000" << 0 << "2025-03-31T08:00:00.000";
    // 300 months are 25 years, and 2025 is a common year, so the leap day lands on 28 February.
    QTest::newRow("twenty-five years")
        << "2000-02-29T00:00:00.000" << 300 << "2025-02-28T00:00:00.000";
}

void TestLocalDateTime::addMonths() {
    QFETCH(QString, from);
    QFETCH(int, months);
    QFETCH(QString, expected);
    QCOMPARE(at(from).addMonths(months).toIsoString(), expected);
}

void TestLocalDateTime::startOfDay_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("start");
    QTest::newRow("morning") << "2025-03-14T08:05:09.123456"
                             << "2025-03-14T00:00:00.000";
    QTest::newRow("midnight") << "2025-03-14T00:00:00.000"
                              << "2025-03-14T00:00:00.000";
    QTest::newRow("last microsecond") << "2024-02-29T23:59:59.999999"
                                      << "2024-02-29T00:00:00.000";
    QTest::newRow("year one") << "0001-01-01T13:00:00.000"
                              << "0001-01-01T00:00:00.000";
}

void TestLocalDateTime::startOfDay() {
    QFETCH(QString, time);
    QFETCH(QString, start);
    QCOMPARE(at(time).startOfDay().toIsoString(), start);
}

void TestLocalDateTime::durations() {
    const LocalDateTime a = at("2025-03-14T23:59:59.999999");
    // One microsecond is enough to carry through every field up to the day, so no coarser tick
    // would pass.
    QCOMPARE((a + 1us).toIsoString(), QStringLiteral("2025-03-15T00:00:00.000"));
    QCOMPARE((a - 24h).toIsoString(), QStringLiteral("2025-03-13T23:59:59.999999"));
    // Both sides are counts of Duration ticks. The explicit conversion of 24h - 1us gives the
    // expected value the same unit as the difference.
    QCOMPARE((a - at("2025-03-14T00:00:00.000")).count(), Duration(24h - 1us).count());
    // A difference is signed: earlier minus later is negative.
    QCOMPARE((at("2025-03-14T00:00:00.000") - a).count(), -Duration(24h - 1us).count());
}

void TestLocalDateTime::qDateTimeConversion() {
    // Without a zone argument QDateTime takes the local zone, so no conversion is involved in this
    // first case.
    const QDateTime local(QDate(2025, 3, 14), QTime(8, 5, 9, 123));
    QCOMPARE(LocalDateTime::fromQDateTime(local).toIsoString(),
             QStringLiteral("2025-03-14T08:05:09.123"));

    // A zoned time is taken as the local wall-clock time it stands for.
    const QDateTime utc(QDate(2024, 12, 31), QTime(23, 30), QTimeZone::utc());
    // The expected value is computed with toLocalTime instead of being written out, so the test
    // holds in whatever zone the machine uses. One hour east of UTC, for instance, the value is
    // 00:30 on 1 January 2025, a different day and year.
    QCOMPARE(LocalDateTime::fromQDateTime(utc), LocalDateTime::fromQDateTime(utc.toLocalTime()));

    // Back to Qt the microseconds are dropped, nothing else.
    const QDateTime back = at("2024-02-29T17:45:30.250999").toQDateTime();
    QCOMPARE(back.date(), QDate(2024, 2, 29));
    // 250999 microseconds become 250 milliseconds; rounding would give 251.
    QCOMPARE(back.time(), QTime(17, 45, 30, 250));
    QCOMPARE(back.timeSpec(), Qt::LocalTime);
    QCOMPARE(LocalDateTime::fromQDateTime(back).toIsoString(),
             QStringLiteral("2024-02-29T17:45:30.250"));
}

// Brackets two clock readings between two readings of Qt's clock. The four must be taken in this
// order, and a wall clock set back in between would break the chain.
void TestLocalDateTime::nowIsLocalTime() {
    const LocalDateTime before = LocalDateTime::fromQDateTime(QDateTime::currentDateTime());
    const LocalDateTime now = LocalDateTime::now();
    const LocalDateTime clock = systemClock()();
    // fromQDateTime has millisecond precision, so a reading at .123800 arrives as .123000 and
    // could fall below the clock value taken just before it. The extra millisecond lifts it to
    // .124000, strictly above. No such allowance is needed for the first reading, which truncation
    // can only make earlier.
    const LocalDateTime after = LocalDateTime::fromQDateTime(QDateTime::currentDateTime()) + 1ms;
    QVERIFY2(before <= now && now <= clock && clock < after, qPrintable(now.toIsoString()));
}

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLocalDateTime)
#include "test_local_date_time.moc"
