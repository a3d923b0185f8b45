#pragma once

#include <QByteArray>

#include "tickets/printer_api.h"

namespace tambelio {

// The ESC/POS real-time status requests sent to a serial printer: DLE EOT 2 (the cause of
// being off line) then DLE EOT 4 (the roll paper sensor). The printer answers one byte each.
QByteArray escPosStatusRequest();

// True for a byte that can be a real-time status answer: bits 1 and 4 set, bits 0 and 7 clear.
// Anything else on the line (noise, an echo, a stale job's bytes) is not an answer.
bool isEscPosStatusByte(char byte);

// True once `received` holds an answer to every request.
bool escPosStatusComplete(const QByteArray& received);

// The printer's state from what came back: paper end (paper-end stop, or the roll sensor's paper
// end), cover open, ready; no answer at all is a printer that does not answer.
PrinterStatus escPosStatusFromAnswer(const QByteArray& received);

}  // namespace tambelio
