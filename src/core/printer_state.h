#pragma once

#include <QString>
#include <array>

namespace tambelio {

// The printer's connection state, as the screens show it.
enum class PrinterState { notConfigured, disconnected, connecting, connected, printing };

// What keeps a reachable printer from printing, as the printer or its spooler reports it.
enum class PrinterFault { paperEnd, coverOpen, noAnswer, offline, stopped };

struct PrinterFaultInfo {
    PrinterFault value;
    const char16_t* label;
};

inline constexpr std::array<PrinterFaultInfo, 5> kPrinterFaults{{
    {PrinterFault::paperEnd, u"Plus de papier"},
    {PrinterFault::coverOpen, u"Capot ouvert"},
    {PrinterFault::noAnswer, u"L'imprimante ne répond pas"},
    {PrinterFault::offline, u"Imprimante hors ligne"},
    {PrinterFault::stopped, u"Imprimante arrêtée"},
}};

inline QString label(PrinterFault fault) {
    return QString::fromUtf16(kPrinterFaults.at(static_cast<std::size_t>(fault)).label);
}

}  // namespace tambelio
