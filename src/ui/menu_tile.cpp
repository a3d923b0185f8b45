/*
 * Draws a whole menu entry in one paintEvent, with no child widgets, and leaves clicks and keys to
 * QAbstractButton. The size hints and the painting share the same constants and font methods, so a
 * change to one of these moves both. The title lives in the button's text, the subtitle in a
 * member mirrored to the accessible description.
 */
#include "ui/menu_tile.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/icons.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kPadding = 14;
constexpr int kBadge = 40;
constexpr int kSpacing = 14;
constexpr int kArrow = 22;
constexpr int kLineGap = 3;
}  // namespace

MenuTile::MenuTile(char16_t icon, QColor color, const QString& title, const QString& subtitle,
                   QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color), m_subtitle(subtitle) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("focusRadius", 12);
}

// The height comes from the fonts and not from the words, so a repaint is enough and the layout
// need not be asked again.
void MenuTile::setSubtitle(const QString& subtitle) {
    if (subtitle == m_subtitle) {
        return;
    }
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    update();
}

QFont MenuTile::titleFont() const {
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    return f;
}

QFont MenuTile::subtitleFont() const {
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QSize MenuTile::sizeHint() const {
    // The taller of the badge and the two text lines decides. With lines of 18 and 15 pixels the
    // text takes 18 + 3 + 15 = 36, so the badge's 40 wins and the tile is 68 high.
    const int texts =
        QFontMetrics(titleFont()).height() + kLineGap + QFontMetrics(subtitleFont()).height();
    return {320, 2 * kPadding + std::max(kBadge, texts)};
}

QSize MenuTile::minimumSizeHint() const {
    // Adds up to 144 pixels; paintEvent also takes a gap before the arrow, which leaves 26 for the
    // text.
    return {kPadding * 2 + kBadge + kSpacing + kArrow + 40, sizeHint().height()};
}

void MenuTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (isDown() || underMouse()) {
        painter.fillRect(rect(), QColor::fromRgb(colors::kPageBackground));
    }

    const QRectF badge(inner.left(), inner.center().y() - kBadge / 2.0 + 0.5, kBadge, kBadge);
    QColor tint = m_color;
    // About 12 % opacity, set on a copy so that the icon below keeps the full colour.
    tint.setAlpha(31);
    QPainterPath square;
    square.addRoundedRect(badge, 12, 12);
    painter.fillPath(square, tint);
    painter.setFont(iconFont(22));
    painter.setPen(m_color);
    painter.drawText(badge, Qt::AlignCenter, glyph(m_icon));

    // QRect::right() is the last pixel inside, hence the + 1. In a tile 320 wide it is 305, so the
    // arrow starts at 284.
    const QRect arrow(inner.right() + 1 - kArrow, inner.top(), kArrow, inner.height());
    painter.setFont(iconFont(kArrow));
    painter.setPen(QColor::fromRgb(colors::kNeutral));
    painter.drawText(arrow, Qt::AlignCenter, glyph(icons::kChevronRight));

    // The badge is a QRectF, whose right() is the true edge and needs no + 1: 14 + 40 + 14 = 68.
    // At 320 wide the text gets 284 - 14 - 68 = 202 pixels.
    const int left = static_cast<int>(badge.right()) + kSpacing;
    const int width = arrow.left() - kSpacing - left;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int textHeight = titleMetrics.height() + kLineGap + subtitleMetrics.height();
    const int top = inner.top() + (inner.height() - textHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(QColor::fromRgb(colors::kInk));
    painter.drawText(QRect(left, top, width, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, width));
    painter.setFont(subtitleFont());
    painter.setPen(QColor::fromRgb(colors::kNeutralText));
    painter.drawText(
        QRect(left, top + titleMetrics.height() + kLineGap, width, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, width));
}

}  // namespace tambelio
