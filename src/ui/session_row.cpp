/*
 * Writes the short texts of a stay's row and derives the row's fonts from a base font.
 */
#include "ui/session_row.h"

#include "core/text_format.h"

namespace tambelio::sessionrow {

QFont styled(const QFont& base, TextStyle style) {
    // Family and other traits follow the base; only size and weight are replaced.
    QFont font = base;
    font.setPixelSize(style.pixelSize);
    font.setWeight(style.weight);
    return font;
}

QString subtitle(const ParkingSession& session, const LocalDateTime& now, bool showDate) {
    QString text = showDate ? formatDateTime(session.enteredAt)
                            : QStringLiteral("Entrée ") + formatTime(session.enteredAt);
    // The exit shows its time alone, even where showDate gives the entry's date.
    if (session.exitedAt) {
        text += QStringLiteral(" → ") + formatTime(*session.exitedAt);
    }
    return text + QStringLiteral(" · ") + formatDuration(session.stayAt(now));
}

QString amount(const ParkingSession& session) {
    return formatMoney(session.amount(), QStringLiteral("F"));
}

}  // namespace tambelio::sessionrow
