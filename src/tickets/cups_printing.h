#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

namespace tambelio {

// The queues of the CUPS scheduler the user's settings name (client.conf, CUPS_SERVER), in the
// order CUPS gives them; lpoptions instances of a queue are left out. Empty when the scheduler
// cannot be reached within `timeout`. Blocking: run on a worker.
QStringList cupsPrinterNames(std::chrono::milliseconds timeout);

// Sends `bytes` to the queue `printerName` as one raw job, so that no filter touches them. True
// once the scheduler has accepted the whole job (also on a paused queue, where it waits).
// Never asks for a password: a queue that wants one refuses. Blocking: run on a worker.
bool cupsRawPrint(const QString& printerName, const QByteArray& bytes,
                  std::chrono::milliseconds timeout);

}  // namespace tambelio
