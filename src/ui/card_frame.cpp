/*
 * Creates plain frames marked with a dynamic property, `card` or `divider`, that a style sheet can
 * select on.
 */
#include "ui/card_frame.h"

#include <QFrame>

namespace tambelio {

QFrame* cardFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    return frame;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    return line;
}

}  // namespace tambelio
