#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "tickets/ticket_document.h"

namespace tambelio::testing {

// Reads ESC/POS bytes as a receipt printer would and tells what it would print. It knows only
// the commands that the ticket encoder sends, and fails on anything else, so that a stray
// command (or a control byte inside a row) cannot go unnoticed:
//   ESC @           initialise: left, not bold, normal size; starts a job
//   ESC a n         alignment, n = 0 left, 1 centre, 2 right
//   ESC E n         emphasis, n = 0 or 1
//   GS ! n          size, n = 0x00 normal or 0x11 double width and height
//   text LF         one row: bytes 0x20–0x7E ended by a line feed
//   GS ( k pL pH 49 fn …   QR code: fn 65 model, 67 module size, 69 error correction,
//                          80 store (pL + 256 × pH − 3 data bytes), 81 print
//   ESC d n         print and feed n lines
//   GS V 66 n       feed and partial cut; ends a job
// A command inside an unfinished row is refused too: the encoder never sends one.

struct EscPosRow {
    QString text;
    // Attributes in force when the row was sent.
    TicketAlign align = TicketAlign::left;
    bool bold = false;
    bool large = false;
    bool operator==(const EscPosRow&) const = default;
};

struct EscPosQrSymbol {
    QByteArray data;  // as stored by the last store command
    int model = 0;
    int moduleSize = 0;
    char errorCorrection = 0;  // 'L', 'M', 'Q' or 'H'
    TicketAlign align = TicketAlign::left;
    qsizetype rowsBefore = 0;  // rows of the job printed before the symbol
    bool operator==(const EscPosQrSymbol&) const = default;
};

struct EscPosJob {
    std::vector<EscPosRow> rows;
    std::vector<EscPosQrSymbol> symbols;
    int feedLines = 0;  // sum of the ESC d counts
    int cutFeed = 0;    // n of the closing GS V 66 n

    // Rows before and after the first symbol (all rows when there is none).
    std::vector<EscPosRow> rowsBeforeSymbol() const;
    std::vector<EscPosRow> rowsAfterSymbol() const;
};

struct EscPosReading {
    std::vector<EscPosJob> jobs;
    // Empty when every byte was understood; else where and what, e.g.
    // "offset 57: unknown command 1B 7A".
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Jobs one after another, each from ESC @ to its cut; bytes outside a job are an error.
EscPosReading readEscPos(const QByteArray& bytes);

}  // namespace tambelio::testing
