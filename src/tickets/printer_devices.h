#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "tickets/printer_api.h"

namespace tambelio {

inline constexpr char kSpoolerPrefix[] = "printer:";
inline constexpr char kSerialPrefix[] = "com:";

// Printers that only make files or send elsewhere (PDF, XPS, OneNote, fax, AnyDesk, "send
// to"): never offered for tickets.
bool isSoftwarePrinter(const QString& name);

// The spooler queues that can print tickets, in the system's order, as devices.
std::vector<BtDevice> spoolerDevices(const QStringList& printerNames);

// The serial ports listed by `reg query HKLM\HARDWARE\DEVICEMAP\SERIALCOMM`: "COM7
// (Bluetooth)" for a value name containing "bth", "COM1 (port série)" otherwise; sorted by
// name in plain character order.
std::vector<BtDevice> parseSerialCommQuery(const QString& regOutput);

// A serial device's display name: the port, then " (Bluetooth)" or " (port série)".
QString serialDeviceName(const QString& port, bool bluetooth);

}  // namespace tambelio
