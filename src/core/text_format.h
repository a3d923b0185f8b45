#pragma once

#include <QString>
#include <optional>

#include "core/local_date_time.h"
#include "core/models.h"

// Every date, length of stay and amount the user reads is written here, so that tickets,
// screens and exports never disagree.
namespace tambelio {

// 14/03/2025: day and month on two digits, the year as it is.
QString formatDate(const LocalDateTime& time);
// 08:05
QString formatTime(const LocalDateTime& time);
// 14/03/2025 08:05
QString formatDateTime(const LocalDateTime& time);

// 1 to 12: "janvier" … "décembre".
QString monthName(int month);
// The month name with a capital first letter: "Mars".
QString monthTitle(int month);
// Chart labels, 1 to 12: "Jan", "Fév", "Mar", "Avr", "Mai", "Juin", "Juil", "Août", "Sep",
// "Oct", "Nov", "Déc".
QString shortMonthName(int month);
// "N entrée", with an "s" from 2 on.
QString formatEntryCount(std::int64_t count);
// "1 234 séjours": grouped, "séjour" for 0 and 1.
QString formatStayCount(std::int64_t count);
// A file's size in 1024 steps with a decimal comma: "850 Ko", "1,2 Mo", "14 Mo", "2,5 Go" (one
// decimal below 10, none from 10 on).
QString formatFileSize(qint64 bytes);
// A file or folder named in a message: « C:\Users\…\tambelio.db », with the system's
// separators.
QString quotedPath(const QString& path);
// "de Moussa", elided before a vowel: "d'Awa", "d'Éric".
QString ofName(const QString& name);

// Length of a stay on screen: "45 min", "2 h 05", "3 j 7 h" (minutes dropped from a day on).
// A negative length (an entry time after the clock's now) reads as "0 min".
QString formatDuration(Duration d);
// Length of a stay in reports, without a day unit: "45 min", "2 h 05", "26 h 05".
QString formatDurationInHours(Duration d);

// How long ago a synchronisation was: "jamais synchronisé" (none), "à l'instant", "il y a
// 5 min", "il y a 3 h", "il y a 2 j".
QString ago(const std::optional<LocalDateTime>& time, const LocalDateTime& now);

// Thousands grouped with U+202F, as screens show numbers: 1500 → "1 500", -5 → "-5".
QString groupThousands(qint64 n);
// On screen: the grouped amount, a space and the currency ("1 500 FCFA", "700 F").
QString formatMoney(Money amount, const QString& currency);
// Tickets and the entry form: plain digits, a space and the currency ("1500 FCFA").
QString formatPlainMoney(Money amount, const QString& currency);
// Reports: groups of three digits separated by ordinary spaces, then " FCFA"
// ("1 234 567 FCFA").
QString formatReportMoney(Money amount);

}  // namespace tambelio
