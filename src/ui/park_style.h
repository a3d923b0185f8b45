#pragma once

#include <QProxyStyle>

namespace tambelio {

// The platform's widget style without its focus rectangles (dotted boxes, blue outlines): the
// kit draws its own focus ring, and only for the keyboard.
class ParkStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace tambelio
