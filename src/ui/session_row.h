#pragma once

#include <QFont>
#include <QMargins>
#include <QRgb>
#include <QString>

#include "core/models.h"

namespace tambelio::sessionrow {

// What a stay's row says and how it is laid out, shared by the row widget (SessionTile) and the
// rows painted by the session lists.
inline constexpr QMargins kPadding{12, 10, 14, 10};
inline constexpr int kSpacing = 12;  // avatar, texts and amount
inline constexpr int kAvatar = 44;
inline constexpr int kLineSpacing = 5;   // title line to subtitle, amount to pill
inline constexpr int kTitleSpacing = 8;  // plate (or type) to ticket number
inline constexpr qreal kPlateSize = 13;

struct TextStyle {
    int pixelSize;
    QFont::Weight weight;
};
inline constexpr TextStyle kTitle{15, QFont::Bold};
inline constexpr TextStyle kTicket{11, QFont::Normal};
inline constexpr TextStyle kSubtitle{12, QFont::Normal};
inline constexpr TextStyle kAmount{15, QFont::ExtraBold};

QFont styled(const QFont& base, TextStyle style);

// The entry (its date too when `showDate`), the exit when it left, and the length of the stay:
// "Entrée 08:05 → 09:50 · 1 h 45".
QString subtitle(const ParkingSession& session, const LocalDateTime& now, bool showDate);
// "1 500 F"
QString amount(const ParkingSession& session);

}  // namespace tambelio::sessionrow
