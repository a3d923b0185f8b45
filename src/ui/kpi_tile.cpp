/*
 * Lays out an icon and label above an animated figure and paints the tile's background by hand.
 * The constructor fixes the light or dark colours and the number format for good; afterwards only
 * the figure changes. The tile keeps no copy of the number: setValue and value both go to the
 * AnimatedCount.
 */
#include "ui/kpi_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/animated_count.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

// The children start without a parent; the layouts installed on the tile adopt them, so they are
// deleted with it.
KpiTile::KpiTile(const QString& label, qint64 value, char16_t icon, bool money, bool dark,
                 std::optional<QColor> iconColor, QWidget* parent)
    : QWidget(parent),
      m_dark(dark),
      m_iconColor(iconColor.value_or(QColor::fromRgb(dark ? colors::kAmber : colors::kBrandNavy))),
      m_icon(new QLabel(glyph(icon))),
      m_label(new ElidedLabel(label)),
      m_count(new AnimatedCount) {
    m_icon->setObjectName(QStringLiteral("kpi-icon"));
    m_icon->setFont(iconFont(18));
    setTextColor(m_icon, m_iconColor);

    m_label->setObjectName(QStringLiteral("kpi-label"));
    setTextStyle(
        m_label, 12, QFont::DemiBold,
        dark ? QColor::fromRgba(colors::kOnDarkSoft) : QColor::fromRgb(colors::kNeutralText));
    // Ignored keeps a long label from widening the tile; the stretch of 1 below gives it what the
    // icon leaves.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_count->setObjectName(QStringLiteral("kpi-value"));
    setTextStyle(m_count, 24, QFont::Black,
                 dark ? QColor(Qt::white) : QColor::fromRgb(colors::kInk));
    m_count->setScaleToFit(true);
    m_count->setGrouped(money);
    m_count->setSuffix(money ? QStringLiteral(" F") : QString());

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(m_icon);
    head->addWidget(m_label, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addLayout(head);
    column->addWidget(m_count);

    // Comes after the grouping and suffix, so the first count already runs in its final format.
    m_count->setValue(value);
}

void KpiTile::setValue(qint64 value) {
    m_count->setValue(value);
}

qint64 KpiTile::value() const {
    return m_count->value();
}

QSize KpiTile::sizeHint() const {
    // Label and figure give up their width to the tile's, so ask for a plausible one here.
    return QWidget::sizeHint().expandedTo(QSize(150, 0));
}

void KpiTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path. Inset by half a pixel, a 150 wide tile has its box
    // from 0.5 to 149.5, and the stroke stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_dark) {
        painter.setPen(QColor(255, 255, 255, 30));
        painter.setBrush(QColor::fromRgba(colors::kOnDarkTile));
    } else {
        painter.setPen(QColor::fromRgb(colors::kHairline));
        painter.setBrush(Qt::white);
    }
    painter.drawRoundedRect(box, 16, 16);
}

}  // namespace tambelio
