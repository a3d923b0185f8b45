#pragma once

class QWidget;

namespace tambelio {

// Cross-fades from what `outgoing` shows now to whatever replaces it: a snapshot of it is
// laid over its place in `container` and fades out over `ms` (ease-out cubic), while the
// new view is already live below. Call before hiding or deleting `outgoing`.
void crossFade(QWidget* container, QWidget* outgoing, int ms);

// Puts `incoming` in the layout of `host` in place of `outgoing` (may be null), cross-fading
// over `ms`. The outgoing view is hidden now and deleted later: the switch may be triggered
// by one of its own slots (a sign-in button), which must not be deleted while it runs.
void replaceView(QWidget* host, QWidget* outgoing, QWidget* incoming, int ms);

}  // namespace tambelio
