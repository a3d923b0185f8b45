/*
 * One process-wide flag, off at start, decides whether duration() returns its argument or 0.
 */
#include "app/animation.h"

namespace tambelio::anim {

namespace {
bool g_instant = false;
}

bool instant() {
    return g_instant;
}
void setInstant(bool value) {
    g_instant = value;
}
int duration(int ms) {
    return g_instant ? 0 : ms;
}

}  // namespace tambelio::anim
