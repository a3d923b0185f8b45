#pragma once

#include <QString>

#include "core/local_date_time.h"

namespace tambelio {

// Length of a stay: "45 min", "2 h 05", "3 j 7 h" (minutes dropped from a day on). A negative
// length (an entry time after the clock's now) reads as "0 min".
QString formatDuration(Duration d);

}  // namespace tambelio
