#include "core/text_format.h"

#include <algorithm>

namespace tambelio {

namespace {

QString two(int n) {
    return QString::number(n).rightJustified(2, u'0');
}

std::int64_t wholeMinutes(Duration d) {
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

QString formatDuration(Duration d) {
    const std::int64_t total = wholeMinutes(d);
    const std::int64_t hours = total / 60;
    if (hours == 0) {
        return QString::number(total) + QStringLiteral(" min");
    }
    if (hours < 24) {
        return hoursAndMinutes(hours, total % 60);
    }
    return QString::number(hours / 24) + QStringLiteral(" j ") + QString::number(hours % 24) +
           QStringLiteral(" h");
}

QString formatDurationInHours(Duration d) {
    const std::int64_t total = wholeMinutes(d);
    if (total < 60) {
        return QString::number(total) + QStringLiteral(" min");
    }
    return hoursAndMinutes(total / 60, total % 60);
}

QString groupThousands(qint64 n) {
    return grouped(n, QChar(0x202F));
}

QString formatMoney(Money amount, const QString& currency) {
    return groupThousands(amount) + u' ' + currency;
}

QString formatPlainMoney(Money amount, const QString& currency) {
    return QString::number(amount) + u' ' + currency;
}

QString formatReportMoney(Money amount) {
    return grouped(amount, u' ') + QStringLiteral(" FCFA");
}

}  // namespace tambelio
