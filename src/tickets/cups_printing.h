#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

#include "tickets/printer_api.h"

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

// The queue's state as the scheduler keeps it (IPP Get-Printer-Attributes: printer-state and
// printer-state-reasons): paper out, cover open, off line, stopped, or ready. Unknown when the
// scheduler cannot be reached within `timeout` or has no such queue. Blocking: run on a worker.
PrinterStatus cupsPrinterStatus(const QString& printerName, std::chrono::milliseconds timeout);

// The fault that the scheduler's state and reasons tell, the most precise first.
std::optional<PrinterFault> cupsFault(bool stopped, const QStringList& reasons);

}  // namespace tambelio
