#pragma once

#include <QString>

namespace tambelio {

// The 32 characters of every generated identifier: lower-case letters without l and o,
// digits 2 to 9, so that nothing can be misread.
inline constexpr char kRandomIdAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";

// `length` characters drawn uniformly from the operating system's secure random source.
QString randomId(int length = 10);

}  // namespace tambelio
