/*
 * Paints a printer glyph with a rimmed dot over its bottom-right corner. The setters for state and
 * fault store a value and schedule a repaint when it differs from the old one. The colour is
 * worked out from both at paint time, so they can be set in any order.
 */
#include "ui/printer_status_dot.h"

#include <QPainter>

#include "ui/icons.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kIcon = 24;
constexpr qreal kDot = 11;
constexpr qreal kRim = 2;
}  // namespace

PrinterStatusDot::PrinterStatusDot(PrinterState state, QWidget* parent)
    : QWidget(parent), m_state(state), m_iconColor(QColor::fromRgb(colors::kBrandNavy)) {
    setFixedSize(sizeHint());
}

QColor PrinterStatusDot::colorFor(PrinterState state) {
    switch (state) {
        case PrinterState::connected:
        case PrinterState::printing:
            return QColor::fromRgb(colors::kSuccess);
        case PrinterState::connecting:
            return QColor::fromRgb(colors::kAmber);
        case PrinterState::disconnected:
            return QColor::fromRgb(colors::kNeutral);
        case PrinterState::notConfigured:
            return QColor::fromRgb(colors::kDanger);
    }
    // The switch has no default, which lets the compiler warn of an enumerator without a case. A
    // value that matches no case shows red.
    return QColor::fromRgb(colors::kDanger);
}

QColor PrinterStatusDot::colorFor(PrinterState state, const std::optional<PrinterFault>& fault) {
    return fault ? QColor::fromRgb(colors::kDanger) : colorFor(state);
}

void PrinterStatusDot::setFault(const std::optional<PrinterFault>& fault) {
    if (fault != m_fault) {
        m_fault = fault;
        // Clearing the fault passes an empty text, so the old tool tip and accessible description
        // go with it.
        const QString text = fault ? label(*fault) : QString();
        setToolTip(text);
        setAccessibleDescription(text);
        update();
    }
}

void PrinterStatusDot::setState(PrinterState state) {
    if (state != m_state) {
        m_state = state;
        update();
    }
}

void PrinterStatusDot::setIconColor(const QColor& color) {
    m_iconColor = color;
    update();
}

QSize PrinterStatusDot::sizeHint() const {
    // The dot hangs a little past the glyph's corner.
    return {kIcon + 3, kIcon + 3};
}

QRectF PrinterStatusDot::dotRect() const {
    // In the 27 px widget the dot covers 16 to 27 both ways, 3 px past the 24 px glyph box.
    return {width() - kDot, height() - kDot, kDot, kDot};
}

void PrinterStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(iconFont(kIcon));
    painter.setPen(m_iconColor);
    painter.drawText(QRect(0, 0, kIcon, kIcon), Qt::AlignCenter, glyph(icons::kPrint));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(dotRect());
    painter.setBrush(colorFor(m_state, m_fault));
    // Drawn over the white disc and 2 px smaller on every side: a 7 px coloured disc inside an 11
    // px white one.
    painter.drawEllipse(dotRect().adjusted(kRim, kRim, -kRim, -kRim));
}

}  // namespace tambelio
