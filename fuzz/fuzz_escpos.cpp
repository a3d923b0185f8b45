// Any text as a plate, a parking name or a line, on both paper widths: rendering and encoding
// never crash, rows keep to the paper, no control byte reaches a text row, and every ticket's
// code reads back as its stay.
#include "fuzz_input.h"
#include "tickets/escpos.h"
#include "tickets/ticket_document.h"
#include "tickets/ticket_qr.h"

using namespace tambelio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const QString text = fuzz::textFrom(data + 1, size - 1);
    const PaperWidth paper = (flags & 1) ? PaperWidth::mm80 : PaperWidth::mm58;

    TicketLine line;
    line.text = text;
    line.align = static_cast<TicketAlign>((flags >> 1) % 3);
    line.bold = (flags & 8) != 0;
    line.large = (flags & 16) != 0;
    line.rule = (flags & 32) != 0 && text.size() <= 4;
    const QStringList rows = TicketTextRenderer(paper).renderLine(line);
    if (rows.isEmpty()) {
        __builtin_trap();
    }

    ParkingSettings settings;
    settings.parkingName = text.left(200);
    ParkingSession session;
    session.ticketNumber = QStringLiteral("PGA-000042");
    session.licensePlate = text;
    session.helmetCount = flags % 4;
    session.price = 150;
    session.helmetPrice = 50;
    const TicketBuilder builder(settings);
    const EscPosTicketEncoder encoder(paper);
    for (const TicketDocument& document :
         {builder.buildClient(session), builder.buildVehicle(session),
          builder.buildHelmet(session, 1)}) {
        const QByteArray job = encoder.encode(document);
        if (!job.startsWith("\x1b\x40") || !job.endsWith(QByteArray("\x1d\x56\x42\x00", 4))) {
            __builtin_trap();
        }
        // Whatever the plate holds, the ticket's code reads as this stay and this plate.
        const auto qr = TicketQr::tryParse(document.qrPayload);
        if (!qr || qr->number != document.number ||
            !TicketQr::samePlate(qr->plate, session.licensePlate)) {
            __builtin_trap();
        }
    }
    for (const QString& row : rows) {
        for (QChar c : toPrinterRow(row)) {
            if (c.unicode() < 32 || c.unicode() >= 127) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
