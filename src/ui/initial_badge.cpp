/*
 * Paints a filled disc with one letter, both worked out once in the constructor, so a changed name
 * or role needs a new badge.
 */
#include "ui/initial_badge.h"

#include <QPainter>

#include "ui/tambelio_theme.h"

namespace tambelio {

InitialBadge::InitialBadge(const AppUser& user, Surface surface, QWidget* parent)
    : QWidget(parent) {
    const QString name = user.name.trimmed();
    // " awa" gives "A"; a name that is empty or only spaces gives a disc without a letter.
    m_letter = name.isEmpty() ? QString() : name.left(1).toUpper();
    // The role is tested before the surface, so administrators look the same on all of them.
    if (user.isAdmin()) {
        m_fill = QColor::fromRgb(colors::kAmber);
        m_ink = QColor::fromRgb(colors::kBrandDark);
    } else if (surface == Surface::dark) {
        // fromRgba keeps the alpha of the constant, where fromRgb would make the colour opaque.
        m_fill = QColor::fromRgba(colors::kOnDarkTile);
        m_ink = Qt::white;
    } else if (surface == Surface::navy) {
        m_fill = QColor::fromRgb(colors::kBrandNavy);
        m_ink = Qt::white;
    } else {
        m_fill = QColor::fromRgba(colors::kNavyTint);
        m_ink = QColor::fromRgb(colors::kBrandNavy);
    }
    setObjectName(QStringLiteral("initial-badge"));
    setFixedSize(40, 40);
}

void InitialBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(rect());
    QFont font = this->font();
    font.setPixelSize(17);
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(m_ink);
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

}  // namespace tambelio
