#include "ui/initial_badge.h"

#include <QPainter>

namespace tambelio {

InitialBadge::InitialBadge(const QString& name, QColor fill, QColor ink, QWidget* parent)
    : QWidget(parent),
      m_letter(name.trimmed().isEmpty() ? QString() : name.trimmed().left(1).toUpper()),
      m_fill(fill),
      m_ink(ink) {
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
