#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>

namespace tambelio {

using Duration = std::chrono::microseconds;

// A local wall-clock date and time with microseconds, without time zone. It is stored as
// ISO text (2025-03-14T08:05:09.123, plus three more digits when the microseconds are not
// zero); range queries compare those texts, so every writer goes through toIsoString().
class LocalDateTime {
public:
    // 0001-01-01T00:00:00.000
    constexpr LocalDateTime() = default;
    static LocalDateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                   int second = 0, int millisecond = 0, int microsecond = 0);
    static LocalDateTime fromQDateTime(const QDateTime& dateTime);
    // The current local time of this computer, with microseconds.
    static LocalDateTime now();

    // Parses the stored form; also accepts a date alone, a space instead of "T", minutes
    // without seconds and 1 to 9 fraction digits (beyond microseconds they are cut).
    static std::optional<LocalDateTime> parse(QStringView text);
    // Like parse, but a text that is not a date and time is an error (StateError).
    static LocalDateTime parseOrThrow(QStringView text);
    QString toIsoString() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const;
    // 1 = Monday … 7 = Sunday
    int dayOfWeek() const;

    QDate date() const;
    QDateTime toQDateTime() const;
    // Midnight of the same calendar day.
    LocalDateTime startOfDay() const;
    // Calendar arithmetic: the same wall-clock time n days later (never 24-hour steps).
    LocalDateTime addDays(std::int64_t days) const;
    // Same day of month n months later, clamped to the month's last day.
    LocalDateTime addMonths(int months) const;

    LocalDateTime operator+(Duration d) const { return LocalDateTime(m_us + d.count()); }
    LocalDateTime operator-(Duration d) const { return LocalDateTime(m_us - d.count()); }
    Duration operator-(const LocalDateTime& other) const { return Duration(m_us - other.m_us); }
    auto operator<=>(const LocalDateTime&) const = default;

    // Microseconds since 0001-01-01T00:00 of the proleptic Gregorian calendar.
    std::int64_t ticks() const { return m_us; }

private:
    constexpr explicit LocalDateTime(std::int64_t us) : m_us(us) {}
    std::int64_t m_us = 0;
};

// Every service and screen that reads the time gets one; tests give a fixed one.
using Clock = std::function<LocalDateTime()>;
Clock systemClock();

}  // namespace tambelio
