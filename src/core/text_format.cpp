/*
 * Turns dates, amounts, counts, file sizes and durations into the French text shown to users. The
 * public functions are thin layers over a few private helpers: one pads to two digits, one reduces
 * a duration to whole minutes, one groups digits by three. Nothing here keeps state or reads the
 * clock; the current time is passed in where it matters.
 */
#include "core/text_format.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace tambelio {

namespace {

QString two(int n) {
    return QString::number(n).rightJustified(2, u'0');
}

std::int64_t wholeMinutes(Duration d) {
    // The cast drops started minutes, and a negative duration, such as an exit before its entry,
    // counts as 0.
    return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::minutes>(d).count(), 0);
}

QString hoursAndMinutes(std::int64_t hours, std::int64_t minutes) {
    return QString::number(hours) + QStringLiteral(" h ") + two(static_cast<int>(minutes));
}

QString grouped(qint64 n, QChar separator) {
    // Unsigned negation, so that the smallest int64 keeps its digits.
    const quint64 magnitude = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() * 4 / 3 + 2);
    if (n < 0) {
        out += u'-';
    }
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so that groups align from the right: 1234567 has seven
        // digits and gets a separator where six and three remain, giving 1 234 567. The i > 0 test
        // prevents a leading separator when the length is a multiple of three.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

}  // namespace

QString formatDate(const LocalDateTime& time) {
    return two(time.day()) + u'/' + two(time.month()) + u'/' + QString::number(time.year());
}

QString formatTime(const LocalDateTime& time) {
    return two(time.hour()) + u':' + two(time.minute());
}

QString formatDateTime(const LocalDateTime& time) {
    return formatDate(time) + u' ' + formatTime(time);
}

namespace {

constexpr std::array<const char16_t*, 12> kMonthNames{
    u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
    u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre"};
constexpr std::array<const char16_t*, 12> kShortMonthNames{u"Jan", u"Fév",  u"Mar",  u"Avr",
                                                           u"Mai", u"Juin", u"Juil", u"Août",
                                                           u"Sep", u"Oct",  u"Nov",  u"Déc"};

std::size_t monthIndex(int month) {
    // Clamping keeps the table lookups in bounds: 0 reads as January and 13 as December.
    return static_cast<std::size_t>(std::clamp(month, 1, 12) - 1);
}

}  // namespace

QString monthName(int month) {
    return QString::fromUtf16(kMonthNames[monthIndex(month)]);
}

QString monthTitle(int month) {
    QString name = monthName(month);
    name[0] = name[0].toUpper();
    return name;
}

QString shortMonthName(int month) {
    return QString::fromUtf16(kShortMonthNames[monthIndex(month)]);
}

QString quotedPath(const QString& path) {
    return QStringLiteral("«\u00A0%1\u00A0»").arg(QDir::toNativeSeparators(path));
}

QString ofName(const QString& name) {
    // The first letter without its accent: "É" elides as "E" does.
    const QString first = name.left(1).normalized(QString::NormalizationForm_D).left(1).toLower();
    // Text contains the empty string, so without the isEmpty test an empty name would get "d'".
    // "Étoile" gives "d'Étoile"; "h" and "y" are not in the list, so "Hôtel" gives "de Hôtel".
    const bool vowel = !first.isEmpty() && QStringLiteral("aeiou").contains(first);
    return (vowel ? QStringLiteral("d'") : QStringLiteral("de ")) + name;
}

QString formatEntryCount(std::int64_t count) {
    // The French plural starts at two: "0 entrée", "1 entrée", "2 entrées".
    return QString::number(count) +
           (count >= 2 ? QStringLiteral(" entrées") : QStringLiteral(" entrée"));
}

QString formatStayCount(std::int64_t count) {
    return groupThousands(count) +
           (count >= 2 ? QStringLiteral(" séjours") : QStringLiteral(" séjour"));
}

QString formatFileSize(qint64 bytes) {
    static const char* const kUnits[] = {"Ko", "Mo", "Go"};
    double value = static_cast<double>(std::max<qint64>(bytes, 0)) / 1024.0;
    std::size_t unit = 0;
    // Rounded first: 1023,9 Ko reads "1 Mo", not "1 024 Ko".
    while (unit + 1 < std::size(kUnits) && std::round(value) >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    const double tenths = std::round(value * 10.0);
    QString number;
    // One decimal is shown only below 10 and only when it is not zero: 1536 bytes give 15 tenths,
    // "1,5 Ko", and 2048 give "2 Ko". A value of 9,97 rounds to 100 tenths and so reads "10".
    if (tenths < 100.0 && static_cast<qint64>(tenths) % 10 != 0) {
        number = QString::number(static_cast<qint64>(tenths) / 10) + u',' +
                 QString::number(static_cast<qint64>(tenths) % 10);
    } else {
        number = groupThousands(std::llround(value));
    }
    return number + QChar(0x00A0) + QLatin1String(kUnits[unit]);
}

QString formatDuration(Duration d) {
    const std::int64_t total = wholeMinutes(d);
    const std::int64_t hours = total / 60;
    if (hours == 0) {
        return QString::number(total) + QStringLiteral(" min");
    }
    if (hours < 24) {
        return hoursAndMinutes(hours, total % 60);
    }
    // From one day on, the minutes are dropped: 1510 minutes read "1 j 1 h", while 125 minutes
    // read "2 h 05" above.
    return QString::number(hours / 24) + QStringLiteral(" j ") + QString::number(hours % 24) +
           QStringLiteral(" h");
}

QString formatDurationInHours(Duration d) {
    const std::int64_t total = wholeMinutes(d);
    if (total < 60) {
        return QString::number(total) + QStringLiteral(" min");
    }
    // Hours are never turned into days here: 1510 minutes read "25 h 10".
    return hoursAndMinutes(total / 60, total % 60);
}

QString groupThousands(qint64 n) {
    // U+202F is a narrow no-break space, so a number is not split at a line end.
    return grouped(n, QChar(0x202F));
}

QString formatMoney(Money amount, const QString& currency) {
    return groupThousands(amount) + u' ' + currency;
}

QString formatPlainMoney(Money amount, const QString& currency) {
    return QString::number(amount) + u' ' + currency;
}

QString formatReportMoney(Money amount) {
    // Ordinary spaces here, unlike groupThousands, so the text holds no U+202F.
    return grouped(amount, u' ') + QStringLiteral(" FCFA");
}

QString ago(const std::optional<LocalDateTime>& time, const LocalDateTime& now) {
    if (!time) {
        return QStringLiteral("jamais synchronisé");
    }
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *time).count();
    // A time later than now gives a negative count and also reads "à l'instant".
    if (minutes < 1) {
        return QStringLiteral("à l'instant");
    }
    if (minutes < 60) {
        return QStringLiteral("il y a %1 min").arg(minutes);
    }
    const auto hours = minutes / 60;
    if (hours > 23) {
        // Whole days, truncated: 47 hours read "il y a 1 j".
        return QStringLiteral("il y a %1 j").arg(hours / 24);
    }
    return QStringLiteral("il y a %1 h").arg(hours);
}

}  // namespace tambelio
