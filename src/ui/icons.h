#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include "core/models.h"

class QLabel;
class QWidget;

namespace tambelio {

// Material Icons code points. The font has no outlined set: where a screen wants an
// outline and a filled form, the nearest pair of glyphs is used.
namespace icons {
inline constexpr char16_t kDashboard = 0xe871;
inline constexpr char16_t kSpaceDashboard = 0xe66b;
inline constexpr char16_t kLocalParking = 0xe54f;
inline constexpr char16_t kHistory = 0xe889;
inline constexpr char16_t kHistoryToggle = 0xf17d;
inline constexpr char16_t kInsights = 0xf092;
inline constexpr char16_t kBarChart = 0xe26b;
inline constexpr char16_t kToday = 0xe8df;
inline constexpr char16_t kEvent = 0xe878;
inline constexpr char16_t kTrendingUp = 0xe8e5;
inline constexpr char16_t kTune = 0xe429;
inline constexpr char16_t kPrint = 0xe8ad;
inline constexpr char16_t kPrintDisabled = 0xe9cf;
inline constexpr char16_t kLogout = 0xe9ba;
inline constexpr char16_t kQrScanner = 0xf206;
inline constexpr char16_t kTwoWheeler = 0xe9f9;
inline constexpr char16_t kBackspace = 0xe14a;
inline constexpr char16_t kCheck = 0xe5ca;
inline constexpr char16_t kArrowBack = 0xe5c4;
inline constexpr char16_t kChevronRight = 0xe5cc;
inline constexpr char16_t kArrowDown = 0xe313;
inline constexpr char16_t kCloudSync = 0xeb5a;
inline constexpr char16_t kCloudOff = 0xe2c1;
inline constexpr char16_t kCloudDone = 0xe2bf;
inline constexpr char16_t kCloudUpload = 0xe2c3;
inline constexpr char16_t kPublic = 0xe80b;
inline constexpr char16_t kDirectionsCar = 0xe531;
inline constexpr char16_t kRickshaw = 0xeb1e;
inline constexpr char16_t kPedalBike = 0xeb29;
inline constexpr char16_t kMoped = 0xeb28;
inline constexpr char16_t kPerson = 0xe7fd;
inline constexpr char16_t kReceipt = 0xef6e;
inline constexpr char16_t kWarning = 0xe002;
inline constexpr char16_t kCheckCircle = 0xe86c;
inline constexpr char16_t kHelmet = 0xea2b;
inline constexpr char16_t kRefresh = 0xe5d5;
inline constexpr char16_t kLogin = 0xea77;
inline constexpr char16_t kPayments = 0xef63;
inline constexpr char16_t kSort = 0xe164;
inline constexpr char16_t kSearch = 0xe8b6;
inline constexpr char16_t kKeyboard = 0xe312;
inline constexpr char16_t kConfirmationNumber = 0xe638;
inline constexpr char16_t kBlock = 0xe14b;
inline constexpr char16_t kHelpOutline = 0xe8fd;
inline constexpr char16_t kQrCode = 0xe00a;
inline constexpr char16_t kExitToApp = 0xe879;
inline constexpr char16_t kArrowDropDown = 0xe5c5;
inline constexpr char16_t kArrowForward = 0xe5c8;
inline constexpr char16_t kShare = 0xe80d;
inline constexpr char16_t kPictureAsPdf = 0xe415;
inline constexpr char16_t kTableChart = 0xe265;
inline constexpr char16_t kSearchOff = 0xea76;
inline constexpr char16_t kEventBusy = 0xe615;
inline constexpr char16_t kDateRange = 0xe916;
inline constexpr char16_t kChevronLeft = 0xe5cb;
inline constexpr char16_t kAdd = 0xe145;
inline constexpr char16_t kPersonAdd = 0xe7fe;
inline constexpr char16_t kSave = 0xe161;
inline constexpr char16_t kCloud = 0xe2bd;
inline constexpr char16_t kMoreVert = 0xe5d4;
inline constexpr char16_t kGroup = 0xe7ef;
inline constexpr char16_t kPhoneAndroid = 0xe324;
inline constexpr char16_t kDialpad = 0xe0bc;
inline constexpr char16_t kStorefront = 0xea12;
inline constexpr char16_t kSell = 0xf05b;
inline constexpr char16_t kBackup = 0xe864;
inline constexpr char16_t kFolderOpen = 0xe2c8;
inline constexpr char16_t kRestore = 0xe8b3;
inline constexpr char16_t kError = 0xe000;
}  // namespace icons

// The icon font at `pixelSize`.
QFont iconFont(int pixelSize);
inline QString glyph(char16_t codePoint) {
    return QString(QChar(codePoint));
}

// A glyph of the icon font as an icon, drawn sharp at any size and pixel ratio: `color`, or
// `checkedColor` on checked buttons; faded when disabled.
QIcon glyphIcon(char16_t codePoint, const QColor& color, const QColor& checkedColor = {});
// A glyph of the icon font as a label, centred in it.
QLabel* iconLabel(char16_t codePoint, int pixelSize, const QColor& color,
                  QWidget* parent = nullptr);

// The glyph and identity colour of a vehicle type.
char16_t vehicleIcon(VehicleType type);
QColor vehicleColor(VehicleType type);
// The identity colour dark enough for text on white, or under white text.
QColor vehicleTextColor(VehicleType type);

}  // namespace tambelio
