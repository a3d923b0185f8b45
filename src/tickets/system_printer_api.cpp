/*
 * The preprocessor picks the back-end, so a build includes only its own platform's header and
 * class.
 */
#include "tickets/system_printer_api.h"

#ifdef Q_OS_WIN
#include "tickets/windows_printer.h"
#else
#include "tickets/linux_printer.h"
#endif

namespace tambelio {

std::unique_ptr<BluetoothPrinterApi> systemPrinterApi() {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsPrinterApi>();
#else
    return std::make_unique<LinuxPrinterApi>();
#endif
}

}  // namespace tambelio
