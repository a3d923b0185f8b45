#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "core/printer_state.h"

namespace tambelio {

// The printer icon with a small round dot at its bottom-right corner whose colour tells the
// printer's state; a fault the printer reports turns it red and is its tool tip.
class PrinterStatusDot : public QWidget {
    Q_OBJECT
public:
    explicit PrinterStatusDot(PrinterState state, QWidget* parent = nullptr);

    // Connected or printing: green; connecting: amber; disconnected: grey; not configured: red.
    static QColor colorFor(PrinterState state);
    // A fault wins over the state: red.
    static QColor colorFor(PrinterState state, const std::optional<PrinterFault>& fault);

    PrinterState state() const { return m_state; }
    void setState(PrinterState state);
    const std::optional<PrinterFault>& fault() const { return m_fault; }
    void setFault(const std::optional<PrinterFault>& fault);
    // The printer glyph's colour: navy by default, white on the brand gradient.
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor& color);
    // Where the dot (white rim included) is drawn.
    QRectF dotRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PrinterState m_state;
    std::optional<PrinterFault> m_fault;
    QColor m_iconColor;
};

}  // namespace tambelio
