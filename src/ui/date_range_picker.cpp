/*
 * Lets the user choose a span of days on a QCalendarWidget and hands it back from a dialog.
 * DateRangeCalendar keeps the span in m_range, and m_waitingForEnd tells whether the next day may
 * end it; choose() updates both, moves the shading, refreshes the summary and emits rangeChanged.
 * pickDateRange copies each emitted range into shared storage and returns it if the dialog was
 * confirmed. A single tap already stands as a one-day range.
 */
#include "ui/date_range_picker.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "core/local_date_time.h"
#include "core/text_format.h"
#include "ui/icons.h"
#include "ui/overlay_dialog.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
// Navy at 14 % on white: the days of the range, under navy text.
constexpr QRgb kRangeShade = colors::over(0x240E3A5B, 0xFFFFFFFF);

QString dateText(QDate day) {
    return formatDate(LocalDateTime::fromParts(day.year(), day.month(), day.day()));
}
}  // namespace

DateRangeCalendar::DateRangeCalendar(DateRange initial, QDate earliest, QDate latest,
                                     QWidget* parent)
    : QWidget(parent),
      m_calendar(new QCalendarWidget(this)),
      m_summary(new QLabel(this)),
      m_range(initial) {
    setObjectName(QStringLiteral("date-range"));
    m_calendar->setObjectName(QStringLiteral("date-range-calendar"));
    m_calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setDateRange(earliest, latest);
    // Weekends read as the other days; the month arrows are the icon font's.
    QTextCharFormat weekend = m_calendar->weekdayTextFormat(Qt::Monday);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // The arrows are reached through the object names Qt gives its internal buttons; if one is not
    // found, it simply keeps its default look.
    if (auto* previous =
            m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        previous->setIcon(glyphIcon(icons::kChevronLeft, Qt::white));
        previous->setToolTip(QStringLiteral("Mois précédent"));
    }
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(glyphIcon(icons::kChevronRight, Qt::white));
        next->setToolTip(QStringLiteral("Mois suivant"));
    }
    // std::clamp needs `earliest` to be no later than `latest`. The last day is then clamped
    // against the already clamped first one, so the range cannot run backwards: the 20th to the
    // 10th becomes the 20th to the 20th.
    m_range.first = std::clamp(m_range.first, earliest, latest);
    m_range.last = std::clamp(m_range.last, m_range.first, latest);
    // Days after the last one cannot be chosen: they read greyed out on its month's page.
    QTextCharFormat unavailable;
    unavailable.setForeground(QColor(0x9C, 0xA3, 0xAF));
    // The calendar page has six rows of seven days, so 42 days reach past the end of the page that
    // shows `latest`.
    for (QDate day = latest.addDays(1); day <= latest.addDays(42); day = day.addDays(1)) {
        m_calendar->setDateTextFormat(day, unavailable);
    }
    // Opens the calendar on the month where the range ends.
    m_calendar->setSelectedDate(m_range.last);
    m_summary->setObjectName(QStringLiteral("date-range-summary"));
    m_summary->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_summary);
    layout->addWidget(m_calendar);
    // A click and Enter both choose a day; moving with the arrows only moves.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeCalendar::choose);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateRangeCalendar::choose);
    shade(m_range, true);
    showRange();
}

void DateRangeCalendar::choose(QDate day) {
    // Direct calls are held to the same limits as the calendar; a day outside them changes nothing
    // and emits nothing.
    if (!day.isValid() || day < m_calendar->minimumDate() || day > m_calendar->maximumDate()) {
        return;
    }
    // The old shading has to go before m_range changes, as m_range is the sole record of which
    // days carry it.
    shade(m_range, false);
    // After a tap on the 10th the range is 10–10 and waits for its end. The 15th then completes
    // 10–15, the 10th again completes a one-day range, and the 8th starts over as 8–8, still
    // waiting. Once complete, the next tap starts a new range.
    if (m_waitingForEnd && day >= m_range.first) {
        m_range.last = day;
        m_waitingForEnd = false;
    } else {
        m_range = {day, day};
        m_waitingForEnd = true;
    }
    shade(m_range, true);
    showRange();
    emit rangeChanged(m_range);
}

void DateRangeCalendar::shade(const DateRange& range, bool on) {
    // Left empty, this format puts a day back to the calendar's normal look.
    QTextCharFormat format;
    if (on) {
        format.setBackground(QColor::fromRgb(kRangeShade));
        format.setForeground(QColor::fromRgb(colors::kBrandNavy));
        format.setFontWeight(QFont::Bold);
    }
    // The validity test matters because setDateTextFormat clears the formats of all days when
    // given a null date.
    for (QDate day = range.first; day.isValid() && day <= range.last; day = day.addDays(1)) {
        m_calendar->setDateTextFormat(day, format);
    }
}

void DateRangeCalendar::showRange() {
    const QString first = dateText(m_range.first);
    const QString last = dateText(m_range.last);
    // Reads "first → …" while the end is awaited, one date for a completed one-day range, and both
    // dates otherwise.
    m_summary->setText(m_waitingForEnd ? first + QStringLiteral(" → …")
                       : first == last ? first
                                       : first + QStringLiteral(" → ") + last);
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget* anchor, DateRange initial,
                                                    QDate earliest, QDate latest) {
    auto* body = new DateRangeCalendar(initial, earliest, latest);
    // The dialog takes the calendar with it when it closes: keep what it chose.
    auto chosen = std::make_shared<DateRange>(body->range());
    QObject::connect(body, &DateRangeCalendar::rangeChanged,
                     [chosen](const DateRange& range) { *chosen = range; });
    // Built outside the co_await: g++ 12 cannot keep a braced list alive across it.
    const QList<DialogAction> actions{
        {QStringLiteral("Annuler"), QStringLiteral("range-cancel"), QStringLiteral("text")},
        {QStringLiteral("Valider"), QStringLiteral("range-ok"), QStringLiteral("amber")}};
    const QString key =
        co_await showDialog(anchor, QStringLiteral("Choisir une période"), body, actions);
    if (key != u"range-ok") {
        co_return std::nullopt;
    }
    // Confirmed without a tap, this is the initial range as clamped by the calendar; after a
    // single tap it is that one day.
    co_return *chosen;
}

}  // namespace tambelio
