#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tambelio {

// Where a window of `wanted` size that would like its top-left corner at `preferredTopLeft`
// goes inside `available` (a screen's free area): there when it fits; otherwise moved just
// enough to stay inside, and no larger than the area in either direction.
QRect fitWindow(const QRect& available, const QSize& wanted, const QPoint& preferredTopLeft);

}  // namespace tambelio
