#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <vector>

#include "tickets/printer_api.h"

namespace tambelio {

// The serial ports present under `deviceDir` (normally /dev): ttyUSB*, ttyACM*, rfcomm* and the
// ttyS* that have a UART behind them according to `sysfsRoot` (normally /sys). "rfcomm0
// (Bluetooth)", "ttyUSB0 (port série)"; identifier "com:" + node path; sorted by name.
// Blocking: run on a worker.
std::vector<BtDevice> linuxSerialPorts(const QString& deviceDir, const QString& sysfsRoot);

// True when `path` is a character device now (a symbolic link to one counts).
bool isCharacterDevice(const QString& path);

// Writes every byte to the tty node at `path` with output processing turned off, so that the
// bytes leave unchanged; speed and parity stay as they are. False when the node cannot be
// opened, a write fails, or no byte leaves for `stallTimeout`. Blocking: run on a worker.
bool serialWrite(const QString& path, const QByteArray& bytes,
                 std::chrono::milliseconds stallTimeout);

}  // namespace tambelio
