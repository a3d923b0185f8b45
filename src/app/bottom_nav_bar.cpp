/*
 * Draws a row of icon and label buttons of which the bar marks one as selected. A click changes
 * nothing by itself: it emits destinationChosen with the button's position, and the mark moves
 * when setSelected is called. setDestinations replaces the whole row and then applies the
 * remembered selection to the new buttons.
 */
#include "app/bottom_nav_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/icons.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

NavButton::NavButton(const NavDestination& destination, QWidget* parent)
    : QAbstractButton(parent), m_destination(destination) {
    setObjectName(destination.key);
    setText(destination.label);
    // Checked by the bar alone; not an exclusive group, whose buttons Tab would pass over
    // but for the checked one.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRadius", 16);
    setToolTip(destination.label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NavButton::setBadge(int count) {
    if (count != m_badge) {
        m_badge = count;
        update();
    }
}

// The base class would toggle a checkable button on each click, so pressing the selected one would
// clear its mark.
void NavButton::nextCheckState() {
    // A press asks for the destination; the bar checks it.
}

QSize NavButton::sizeHint() const {
    return QSize(72, BottomNavBar::kHeight);
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool selected = isChecked();
    const QColor colour = QColor::fromRgb(selected ? colors::kBrandNavy : colors::kNeutralText);
    // Centred across the button: at a width of 100 the pill runs from 20 to 80. The icon is
    // centred in it whether or not the pill is painted.
    const QRectF pill(width() / 2.0 - 30, 8, 60, 30);
    if (selected) {
        QColor indicator = QColor::fromRgb(colors::kBrandNavy);
        indicator.setAlphaF(0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(indicator);
        painter.drawRoundedRect(pill, 15, 15);
    }
    painter.setPen(colour);
    painter.setFont(iconFont(22));
    painter.drawText(pill, Qt::AlignCenter,
                     glyph(selected ? m_destination.selectedIcon : m_destination.icon));

    QFont font = this->font();
    font.setPixelSize(12);  // 11.5 rounded: pixel sizes are whole
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    const QRectF labelRect(2, 40, width() - 4, 18);
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(m_destination.label, Qt::ElideRight,
                                                      int(labelRect.width())));

    // A count of 0 or less shows no badge.
    if (m_badge > 0) {
        QFont badgeFont = this->font();
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::Bold);
        painter.setFont(badgeFont);
        const QString text = QString::number(m_badge);
        // The minimum equals the height, so a short number gets a circle: text 6 px wide plus 8 is
        // 14, raised to 16. Text 20 px wide gives a 28 px badge.
        const qreal w = std::max<qreal>(16, painter.fontMetrics().horizontalAdvance(text) + 8);
        const QRectF badge(pill.center().x() + 4, pill.top() - 2, w, 16);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor::fromRgb(colors::kDanger));
        painter.drawRoundedRect(badge, 8, 8);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
}

BottomNavBar::BottomNavBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bottom-nav"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
}

void BottomNavBar::setDestinations(const std::vector<NavDestination>& destinations) {
    // Deleting a widget also takes it out of the layout, so no old item is left behind.
    for (NavButton* button : m_buttons) {
        delete button;
    }
    m_buttons.clear();
    for (const NavDestination& destination : destinations) {
        auto* button = new NavButton(destination, this);
        // Read before the button is appended, so it is the button's own index; the lambda keeps a
        // copy.
        const int position = static_cast<int>(m_buttons.size());
        connect(button, &QAbstractButton::clicked, this,
                [this, position] { emit destinationChosen(position); });
        layout()->addWidget(button);
        m_buttons.push_back(button);
    }
    // New buttons start unchecked. If the new row is too short for the remembered position, none
    // is marked.
    setSelected(m_selected);
}

void BottomNavBar::setSelected(int position) {
    // Kept even when no button has this position yet, so the selection may be set before the
    // destinations.
    m_selected = position;
    for (int i = 0; i < count(); ++i) {
        m_buttons[static_cast<std::size_t>(i)]->setChecked(i == position);
    }
}

// Null for a position outside the row.
NavButton* BottomNavBar::button(int position) const {
    return position >= 0 && position < count() ? m_buttons[static_cast<std::size_t>(position)]
                                               : nullptr;
}

void BottomNavBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Painted after the white fill, which would otherwise cover this line along the top edge.
    painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgb(colors::kHairline));
}

}  // namespace tambelio
