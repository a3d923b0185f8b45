/*
 * Converts between calendar fields, ISO text, Qt dates and one signed count of microseconds since
 * 0001-01-01, which is the whole state of a LocalDateTime. fromParts() and addMonths() turn a date
 * into a day number with daysFromCivil(); the field getters go back through civilFromDays() and
 * timeOfDayUs(). parse() checks the ranges before it calls fromParts(), which checks nothing.
 * Divisions into days are floored, so a moment before year 1 still splits into a day and a
 * non-negative time of day.
 */
#include "core/local_date_time.h"

#include <QTimeZone>

#include "core/errors.h"

namespace tambelio {

namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kUsPerDay = 86'400 * kUsPerSecond;

// Days since 0001-01-01 (day 0) of a proleptic Gregorian date (H. Hinnant's algorithm,
// shifted so that year 1 starts at 0).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last. An era is 400 years, or 146097 days. For 1970-01-01: y = 1969, era 4, yoe
    // 369, doy 306, doe 135080, and the result is 719162.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last two constants move the origin from 0000-03-01 to 0001-01-01, 306 days later: that
    // date has doe 306 and gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil(). Day 0 gives z = 306, yoe 0, doy 306 and mp 10, hence day 1,
// month 1 and, as January falls late in the March-based year, year 0 + 1.
Civil civilFromDays(std::int64_t days) {
    const std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// C++ division truncates toward zero; one is taken off when the signs differ and a remainder is
// left, so -1 by 1000 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table.
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` ASCII digits at `pos`; false when any is missing.
bool readDigits(QStringView text, qsizetype& pos, int count, int& out) {
    // On failure neither pos nor out has changed.
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + (c - u'0');
    }
    pos += count;
    out = value;
    return true;
}

void appendPadded(QString& out, std::int64_t value, int width) {
    out += QString::number(value).rightJustified(width, u'0');
}

}  // namespace

// The parts are taken unchecked: an hour of 24 lands on midnight of the next day.
LocalDateTime LocalDateTime::fromParts(int year, int month, int day, int hour, int minute,
                                       int second, int millisecond, int microsecond) {
    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t us =
        ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * kUsPerSecond +
        static_cast<std::int64_t>(millisecond) * 1000 + microsecond;
    return LocalDateTime(days * kUsPerDay + us);
}

// QTime stops at milliseconds, so the microseconds are 0 here; now() adds them itself.
LocalDateTime LocalDateTime::fromQDateTime(const QDateTime& dateTime) {
    const QDateTime local = dateTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

LocalDateTime LocalDateTime::now() {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::int64_t us = sinceEpoch.count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(us, 1000));
    // The part QDateTime cannot hold: for a count ending in 123456, the 123 goes through Qt's
    // conversion to local time and the 456 is added afterwards.
    const auto extraMicros = static_cast<int>(us - floorDiv(us, 1000) * 1000);
    return fromQDateTime(local) + Duration(extraMicros);
}

std::optional<LocalDateTime> LocalDateTime::parse(QStringView text) {
    text = text.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Each ++pos steps over the separator just checked, and the order of the tests keeps text[pos]
    // from being read past the end.
    if (!readDigits(text, pos, 4, year) || pos >= text.size() || text[pos] != u'-' ||
        !readDigits(text, ++pos, 2, month) || pos >= text.size() || text[pos] != u'-' ||
        !readDigits(text, ++pos, 2, day)) {
        return std::nullopt;
    }
    // The month is tested first because daysInMonth() indexes its table by it.
    if (month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month))) {
        return std::nullopt;
    }
    std::int64_t fractionUs = 0;
    if (pos < text.size()) {
        if (text[pos] != u'T' && text[pos] != u't' && text[pos] != u' ') {
            return std::nullopt;
        }
        ++pos;
        if (!readDigits(text, pos, 2, hour) || pos >= text.size() || text[pos] != u':' ||
            !readDigits(text, ++pos, 2, minute)) {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == u':') {
            if (!readDigits(text, ++pos, 2, second)) {
                return std::nullopt;
            }
            if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
                ++pos;
                int digits = 0;
                std::int64_t scale = 100'000;
                while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                    // The first digit weighs 100000 microseconds: ".5" gives 500000, and
                    // ".1234567" gives 123456, its seventh digit read but dropped.
                    if (digits < 6) {
                        fractionUs += (text[pos].unicode() - u'0') * scale;
                        scale /= 10;
                    }
                    ++digits;
                    ++pos;
                }
                if (digits == 0 || digits > 9) {
                    return std::nullopt;
                }
            }
        }
        // Leftover text fails here, a "Z" or a zone offset included; a leap second written as 60
        // is refused too.
        if (pos != text.size() || hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
    }
    return fromParts(year, month, day, hour, minute, second) + Duration(fractionUs);
}

LocalDateTime LocalDateTime::parseOrThrow(QStringView text) {
    if (auto value = parse(text)) {
        return *value;
    }
    throw StateError(QStringLiteral("Date illisible\u00A0: «\u00A0%1\u00A0»").arg(text.toString()));
}

// Fixed widths make text order equal to time order for years 0 to 9999. Without microseconds the
// text has 23 characters and is a prefix of the 26-character form in the same millisecond, so it
// sorts before it.
QString LocalDateTime::toIsoString() const {
    QString out;
    out.reserve(26);
    appendPadded(out, year(), 4);
    out += u'-';
    appendPadded(out, month(), 2);
    out += u'-';
    appendPadded(out, day(), 2);
    out += u'T';
    appendPadded(out, hour(), 2);
    out += u':';
    appendPadded(out, minute(), 2);
    out += u':';
    appendPadded(out, second(), 2);
    out += u'.';
    appendPadded(out, millisecond(), 3);
    if (microsecond() != 0) {
        appendPadded(out, microsecond(), 3);
    }
    return out;
}

int LocalDateTime::year() const {
    return static_cast<int>(civilFromDays(floorDiv(m_us, kUsPerDay)).year);
}
int LocalDateTime::month() const {
    return static_cast<int>(civilFromDays(floorDiv(m_us, kUsPerDay)).month);
}
int LocalDateTime::day() const {
    return static_cast<int>(civilFromDays(floorDiv(m_us, kUsPerDay)).day);
}

namespace {
std::int64_t timeOfDayUs(std::int64_t us) {
    return us - floorDiv(us, kUsPerDay) * kUsPerDay;
}
}  // namespace

int LocalDateTime::hour() const {
    return static_cast<int>(timeOfDayUs(m_us) / (3600 * kUsPerSecond));
}
int LocalDateTime::minute() const {
    return static_cast<int>(timeOfDayUs(m_us) / (60 * kUsPerSecond) % 60);
}
int LocalDateTime::second() const {
    return static_cast<int>(timeOfDayUs(m_us) / kUsPerSecond % 60);
}
int LocalDateTime::millisecond() const {
    return static_cast<int>(timeOfDayUs(m_us) / 1000 % 1000);
}
int LocalDateTime::microsecond() const {
    return static_cast<int>(timeOfDayUs(m_us) % 1000);
}

int LocalDateTime::dayOfWeek() const {
    // 0001-01-01 was a Monday.
    const std::int64_t days = floorDiv(m_us, kUsPerDay);
    // The second modulo lifts negative days: day -1 gives 6, plus 1 is 7, a Sunday.
    return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

QDate LocalDateTime::date() const {
    return QDate(year(), month(), day());
}

QDateTime LocalDateTime::toQDateTime() const {
    return QDateTime(date(), QTime(hour(), minute(), second(), millisecond()));
}

LocalDateTime LocalDateTime::startOfDay() const {
    return LocalDateTime(floorDiv(m_us, kUsPerDay) * kUsPerDay);
}

LocalDateTime LocalDateTime::addDays(std::int64_t days) const {
    return LocalDateTime(m_us + days * kUsPerDay);
}

LocalDateTime LocalDateTime::addMonths(int months) const {
    const Civil c = civilFromDays(floorDiv(m_us, kUsPerDay));
    // Months are counted from year 0: January 2025 plus 1 gives 24301, hence y = 2025 and m = 2.
    // From 31 January the day is clamped to 28, and one more month from there gives 28 March, not
    // 31.
    const std::int64_t index = c.year * 12 + (c.month - 1) + months;
    const std::int64_t y = floorDiv(index, 12);
    const auto m = static_cast<unsigned>(index - y * 12 + 1);
    const unsigned d = std::min(c.day, daysInMonth(y, m));
    return LocalDateTime(daysFromCivil(y, m, d) * kUsPerDay + timeOfDayUs(m_us));
}

Clock systemClock() {
    return [] { return LocalDateTime::now(); };
}

}  // namespace tambelio
