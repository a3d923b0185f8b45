#include "ui/session_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/text_format.h"
#include "ui/elided_label.h"
#include "ui/plate_badge.h"
#include "ui/status_pill.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

namespace {
template <typename Label>
Label* styled(Label* label, const char* name, int pixelSize, QFont::Weight weight, QRgb color) {
    label->setObjectName(QLatin1String(name));
    setTextStyle(label, pixelSize, weight, QColor::fromRgb(color));
    return label;
}

QString subtitle(const ParkingSession& session, const LocalDateTime& now, bool showDate) {
    QString text = showDate ? formatDateTime(session.enteredAt)
                            : QStringLiteral("Entrée ") + formatTime(session.enteredAt);
    if (session.exitedAt) {
        text += QStringLiteral(" → ") + formatTime(*session.exitedAt);
    }
    return text + QStringLiteral(" · ") + formatDuration(session.stayAt(now));
}

constexpr QRgb kInk = 0xFF111827;
}  // namespace

SessionTile::SessionTile(const ParkingSession& session, LocalDateTime now,
                         std::function<void()> onTap, bool showDate, QWidget* parent)
    : PressableScale(new QWidget, std::move(onTap), parent), m_session(session) {
    auto* avatar = new VehicleAvatar(session.vehicleType, 44);
    avatar->setObjectName(QStringLiteral("session-avatar"));

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    if (session.hasPlate()) {
        auto* plate = new PlateBadge(session.licensePlate, 13);
        plate->setObjectName(QStringLiteral("session-plate"));
        title->addWidget(plate);
    } else {
        auto* type = styled(new ElidedLabel(label(session.vehicleType)), "session-title", 15,
                            QFont::Bold, kInk);
        type->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        title->addWidget(type);
    }
    // The ticket number gets what the title leaves, never taking room from it.
    auto* ticket = styled(new ElidedLabel(session.ticketNumber), "session-ticket", 11,
                          QFont::Normal, colors::kNeutral);
    ticket->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(ticket, 1);

    // The texts take the room left by avatar and amount and never ask for more.
    auto* texts = new QWidget;
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(5);
    textColumn->addLayout(title);
    textColumn->addWidget(styled(new ElidedLabel(subtitle(session, now, showDate)),
                                 "session-subtitle", 12, QFont::Normal, colors::kNeutral));

    auto* amount = styled(new QLabel(formatMoney(session.amount(), QStringLiteral("F"))),
                          "session-amount", 15, QFont::ExtraBold, kInk);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* pill = new StatusPill(session.isInside());
    pill->setObjectName(QStringLiteral("session-status"));
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(5);
    trailing->addWidget(amount, 0, Qt::AlignRight);
    trailing->addWidget(pill, 0, Qt::AlignRight);

    auto* row = new QHBoxLayout(child());
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addWidget(texts, 1);
    row->addLayout(trailing);
}

void SessionTile::setFramed(bool framed) {
    m_framed = framed;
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
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace tambelio
