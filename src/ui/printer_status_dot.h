#pragma once

#include <QColor>
#include <QWidget>

#include "core/printer_state.h"

namespace tambelio {

// The printer icon with a small round dot at its bottom-right corner whose colour tells the
// printer's state.
class PrinterStatusDot : public QWidget {
    Q_OBJECT
public:
    explicit PrinterStatusDot(PrinterState state, QWidget* parent = nullptr);

    // Connected or printing: green; connecting: amber; disconnected: grey; not configured: red.
    static QColor colorFor(PrinterState state);

    PrinterState state() const { return m_state; }
    void setState(PrinterState state);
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
    QColor m_iconColor;
};

}  // namespace tambelio
