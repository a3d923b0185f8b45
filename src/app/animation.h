#pragma once

namespace tambelio::anim {

// The kit's one switch: when set, every animation jumps to its end (tests set it).
bool instant();
void setInstant(bool instant);

// `ms`, or 0 while animations are instant.
int duration(int ms);

}  // namespace tambelio::anim
