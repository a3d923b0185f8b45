/*
 * Builds one stay as a row of widgets: avatar on the left, two lines of text in the middle, amount
 * above status pill on the right. Wording, sizes and text styles come from sessionrow, and the
 * tile keeps its own copy of the session. The parts are laid out in child(), while the frame is
 * painted by the tile itself, so setFramed() changes the look without touching the layout.
 */
#include "ui/session_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/elided_label.h"
#include "ui/plate_badge.h"
#include "ui/session_row.h"
#include "ui/status_pill.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

namespace {
// Returns the label it was given, with its own type, so a label can be made, styled and added in
// one expression.
template <typename Label>
Label* styled(Label* label, const char* name, sessionrow::TextStyle style, QRgb color) {
    label->setObjectName(QLatin1String(name));
    setTextStyle(label, style.pixelSize, style.weight, QColor::fromRgb(color));
    return label;
}
}  // namespace

SessionTile::SessionTile(const ParkingSession& session, LocalDateTime now,
                         std::function<void()> onTap, bool showDate, QWidget* parent)
    : PressableScale(new QWidget, std::move(onTap), parent), m_session(session) {
    using namespace sessionrow;
    setProperty("focusRadius", 14);
    auto* avatar = new VehicleAvatar(session.vehicleType, kAvatar);
    avatar->setObjectName(QStringLiteral("session-avatar"));

    auto* title = new QHBoxLayout;
    title->setSpacing(kTitleSpacing);
    if (session.hasPlate()) {
        auto* plate = new PlateBadge(session.licensePlate, kPlateSize);
        plate->setObjectName(QStringLiteral("session-plate"));
        title->addWidget(plate);
    } else {
        auto* type = styled(new ElidedLabel(label(session.vehicleType)), "session-title", kTitle,
                            colors::kInk);
        // Maximum lets the label shrink below its hint but not grow past it, so spare width goes
        // to the ticket, which has the stretch.
        type->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        title->addWidget(type);
    }
    // The ticket number gets what the title leaves, never taking room from it.
    auto* ticket = styled(new ElidedLabel(session.ticketNumber), "session-ticket", kTicket,
                          colors::kNeutralText);
    ticket->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(ticket, 1);

    // The texts take the room left by avatar and amount and never ask for more.
    auto* texts = new QWidget;
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(kLineSpacing);
    textColumn->addLayout(title);
    textColumn->addWidget(styled(new ElidedLabel(subtitle(session, now, showDate)),
                                 "session-subtitle", kSubtitle, colors::kNeutralText));

    // The function needs its namespace spelled out: inside its own initialiser, the name amount
    // already means this variable.
    auto* amount =
        styled(new QLabel(sessionrow::amount(session)), "session-amount", kAmount, colors::kInk);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* pill = new StatusPill(session.isInside());
    pill->setObjectName(QStringLiteral("session-status"));
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(kLineSpacing);
    trailing->addWidget(amount, 0, Qt::AlignRight);
    trailing->addWidget(pill, 0, Qt::AlignRight);

    auto* row = new QHBoxLayout(child());
    row->setContentsMargins(kPadding);
    row->setSpacing(kSpacing);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addWidget(texts, 1);
    row->addLayout(trailing);
}

void SessionTile::setFramed(bool framed) {
    m_framed = framed;
    // 14 is the radius paintEvent() rounds the frame with.
    setProperty("focusRadius", framed ? 14 : 12);
    update();
}

void SessionTile::paintEvent(QPaintEvent*) {
    if (!m_framed) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor::fromRgb(colors::kHairline));
    painter.setBrush(Qt::white);
    // The 1 px pen is centred on its path, so the half-pixel inset keeps it inside: a tile 100 px
    // wide is outlined from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace tambelio
