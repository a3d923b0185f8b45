#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace tambelio {

struct DateRange {
    QDate first;
    QDate last;
    bool operator==(const DateRange&) const = default;
};

// A month calendar on which a range is chosen: a first tap (or Enter) starts it, a second one
// ends it; a day before the start starts again from there. The days of the range are shaded.
class DateRangeCalendar : public QWidget {
    Q_OBJECT
public:
    DateRangeCalendar(DateRange initial, QDate earliest, QDate latest, QWidget* parent = nullptr);

    DateRange range() const { return m_range; }
    // Taps a day, as the user does.
    void choose(QDate day);
    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    void rangeChanged(const DateRange& range);

private:
    void shade(const DateRange& range, bool on);
    void showRange();

    QCalendarWidget* m_calendar;
    QLabel* m_summary;
    DateRange m_range;
    bool m_waitingForEnd = false;
};

// Opens the calendar in a dialog of the page column over `anchor`; the chosen range, or none
// when dismissed.
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* anchor, DateRange initial,
                                                    QDate earliest, QDate latest);

}  // namespace tambelio
