#pragma once

class QWidget;

namespace tambelio {

// Cross-fades from what `outgoing` shows now to whatever replaces it: a snapshot of it is
// laid over its place in `container` and fades out over `ms` (ease-out cubic), while the
// new view is already live below. Call before hiding or deleting `outgoing`.
void crossFade(QWidget* container, QWidget* outgoing, int ms);

}  // namespace tambelio
