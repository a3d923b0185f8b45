#pragma once

namespace tambelio {

// The printer's connection state, as the screens show it.
enum class PrinterState { notConfigured, disconnected, connecting, connected, printing };

}  // namespace tambelio
