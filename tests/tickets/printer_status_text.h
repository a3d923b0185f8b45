#pragma once

#include <QString>

#include "tickets/printer_api.h"

namespace tambelio::testing {

// A status as a test compares it: "inconnu", "prête" or the fault's French text.
inline QString statusText(const PrinterStatus& status) {
    if (!status.known) {
        return QStringLiteral("inconnu");
    }
    return status.fault ? label(*status.fault) : QStringLiteral("prête");
}

}  // namespace tambelio::testing
