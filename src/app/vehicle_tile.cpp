/*
 * Draws a pressable tile for one vehicle type and keeps its height tied to its width. TileFace
 * paints the card and holds the avatar, label and price; VehicleTile wraps it in PressableScale
 * and sets the height. Each resize, and each new height limit, goes through heightForWidth, which
 * applies the aspect ratio and then the limit.
 */
#include "app/vehicle_tile.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/text_format.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

namespace {

// The tile's face: a white card with the type's glyph large and faint in its bottom-right
// corner, under the avatar, the label and the price.
class TileFace : public QWidget {
public:
    TileFace(VehicleType type, const QString& price, QWidget* parent = nullptr)
        : QWidget(parent), m_type(type) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 12);
        column->setSpacing(2);
        m_avatar = new VehicleAvatar(type, 44, this);
        column->addWidget(m_avatar);
        // The stretch takes the spare height, keeping the name and price at the bottom.
        column->addStretch(1);
        auto* name = new QLabel(label(type), this);
        name->setObjectName(QStringLiteral("vehicle-label"));
        setTextStyle(name, 18, QFont::ExtraBold, QColor::fromRgb(colors::kInk));
        column->addWidget(name);
        auto* amount = new QLabel(price, this);
        amount->setObjectName(QStringLiteral("vehicle-price"));
        setTextStyle(amount, 14, QFont::Bold, vehicleTextColor(type));
        column->addWidget(amount);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A tile shortened for a small screen keeps its name and price; the large faint
        // glyph still tells the type.
        m_avatar->setVisible(height() >= kAvatarRoom);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(0xE3, 0xE7, 0xEE), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 18, 18);
        QColor faint = vehicleColor(m_type);
        faint.setAlphaF(0.10);
        painter.setPen(faint);
        const int side = height() * 3 / 4;
        painter.setFont(iconFont(side));
        painter.setClipRect(box);
        // Places the glyph so that a sixth of its square hangs over the right and bottom edges,
        // where the clip cuts it. At height 120 the square is 90 wide and starts 75 before each
        // edge, so 15 are cut.
        painter.drawText(QRect(width() - side * 5 / 6, height() - side * 5 / 6, side, side),
                         Qt::AlignCenter, glyph(vehicleIcon(m_type)));
    }

private:
    // The height that holds the avatar above the name and the price.
    static constexpr int kAvatarRoom = 118;

    VehicleType m_type;
    VehicleAvatar* m_avatar;
};

}  // namespace

VehicleTile::VehicleTile(VehicleType type, Money price, const QString& currency,
                         std::function<void()> onTap, QWidget* parent)
    : PressableScale(new TileFace(type, formatMoney(price, currency)), std::move(onTap), parent),
      m_type(type),
      m_priceText(formatMoney(price, currency)) {
    setFixedHeight(sizeHint().height());
    setProperty("focusRadius", 18);
    setObjectName(QStringLiteral("vehicle-") + QString::fromUtf16(info(type).code).toLower());
}

void VehicleTile::resizeEvent(QResizeEvent* event) {
    PressableScale::resizeEvent(event);
    // Changing the height causes another resize, but the result depends only on the width and the
    // limit, so the second pass sets the same height and the sequence ends.
    setFixedHeight(heightForWidth(width()));
}

// Limits below kMinHeight are raised to it, and an unchanged limit causes no new layout.
void VehicleTile::setHeightLimit(int limit) {
    const int bounded = std::max(limit, kMinHeight);
    if (bounded != m_heightLimit) {
        m_heightLimit = bounded;
        setFixedHeight(heightForWidth(width()));
    }
}

int VehicleTile::heightForWidth(int width) const {
    // The limit wins over the aspect ratio, so a wide tile under a low limit becomes flatter.
    return std::min(qRound(width / kAspect), m_heightLimit);
}

QSize VehicleTile::sizeHint() const {
    return {232, heightForWidth(232)};
}

}  // namespace tambelio
