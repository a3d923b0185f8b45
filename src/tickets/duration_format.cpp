/*
 * Cuts a length down to whole minutes, raises a negative one to zero and picks one of three forms
 * by its size.
 */
#include "tickets/duration_format.h"

#include <algorithm>

namespace tambelio {

QString formatDuration(Duration d) {
    using namespace std::chrono;
    const auto totalMinutes = std::max<std::int64_t>(duration_cast<minutes>(d).count(), 0);
    const std::int64_t hours = totalMinutes / 60;
    const std::int64_t mins = totalMinutes % 60;
    if (hours == 0) {
        return QString::number(mins) + QStringLiteral(" min");
    }
    if (hours < 24) {
        return QString::number(hours) + QStringLiteral(" h ") +
               QString::number(mins).rightJustified(2, u'0');
    }
    // 1500 minutes are 25 hours, which gives "1 j 1 h".
    return QString::number(hours / 24) + QStringLiteral(" j ") + QString::number(hours % 24) +
           QStringLiteral(" h");
}

}  // namespace tambelio
