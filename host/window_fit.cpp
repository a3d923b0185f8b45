/*
 * Shrinks the window first, then clamps its corner.
 */
#include "window_fit.h"

#include <algorithm>

namespace tambelio {

QRect fitWindow(const QRect& available, const QSize& wanted, const QPoint& preferredTopLeft) {
    const QSize size = wanted.boundedTo(available.size());
    // QRect::right() is the last pixel inside, hence the + 1: in an area 0 to 1919, a 560 wide
    // window starts at 1360 at most.
    const int x = std::max(available.left(),
                           std::min(preferredTopLeft.x(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(),
                           std::min(preferredTopLeft.y(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

}  // namespace tambelio
