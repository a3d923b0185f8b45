/*
 * Drops the focus rectangle primitive and passes the others on to the proxied style as they are.
 */
#include "ui/park_style.h"

namespace tambelio {

void ParkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace tambelio
