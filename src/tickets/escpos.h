#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tickets/paper_width.h"
#include "tickets/printer_ascii.h"
#include "tickets/ticket_document.h"

namespace tambelio {

// One row as the printer prints it: printer-ASCII text, without the padding of a row that the
// printer centres or right-aligns itself.
struct PrintedRow {
    QString text;
    TicketAlign align = TicketAlign::left;
    bool bold = false;
    bool large = false;
    bool operator==(const PrintedRow&) const = default;
};

// Lays a TicketLine out as fixed-width rows.
class TicketTextRenderer {
public:
    explicit TicketTextRenderer(PaperWidth paper) : m_paper(paper) {}

    QStringList renderLine(const TicketLine& line) const;
    // The rows the printer prints for `line`; the screen shows the same.
    QList<PrintedRow> printedRows(const TicketLine& line) const;

private:
    static QStringList wrap(const QString& text, qsizetype width);
    static QString center(const QString& text, qsizetype width);

    PaperWidth m_paper;
};

// One ticket as one self-contained ESC/POS job: initialise, print, cut. No code page is
// selected; every byte of text is ASCII.
class EscPosTicketEncoder {
public:
    explicit EscPosTicketEncoder(PaperWidth paper) : m_paper(paper) {}

    QByteArray encode(const TicketDocument& document) const;

private:
    void line(QByteArray& out, const TicketLine& line) const;
    QByteArray qr(const QString& payload) const;

    PaperWidth m_paper;
};

}  // namespace tambelio
