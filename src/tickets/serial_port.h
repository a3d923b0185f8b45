#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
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

// Sends `request` to the tty node at `path` and collects what comes back until `complete` says
// so or `answerWait` has passed since the request left. The line is raw while it waits (no echo,
// no translation); its settings are put back afterwards, so a job keeps the port as it was.
// What came, possibly nothing; none when `path` is not a terminal and cannot be asked. A node
// that cannot be opened answers nothing. Blocking: run on a worker.
std::optional<QByteArray> serialExchange(const QString& path, const QByteArray& request,
                                         const std::function<bool(const QByteArray&)>& complete,
                                         std::chrono::milliseconds answerWait);

}  // namespace tambelio
