#pragma once

#include <memory>

#include "tickets/printer_api.h"

namespace tambelio {

// The printer back-end of this system: the spooler and COM ports on Windows, CUPS queues and
// tty nodes on Linux.
std::unique_ptr<BluetoothPrinterApi> systemPrinterApi();

}  // namespace tambelio
