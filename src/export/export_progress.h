#pragma once

#include <functional>

namespace tambelio {

// How far a long export has got, from 0 to 1; called on the thread that builds it.
using ExportProgress = std::function<void(double done)>;

}  // namespace tambelio
