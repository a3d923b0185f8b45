#pragma once

#include <QList>
#include <QWidget>

#include "tickets/escpos.h"
#include "tickets/paper_width.h"
#include "tickets/ticket_document.h"
#include "tickets/ticket_qr_image.h"

namespace tambelio {

// A ticket's QR code drawn for a camera or a scanner: whole device pixels per module, black
// on white with its quiet zone, at least 4 pixels a module and about 240 pixels a side.
class TicketQrView : public QWidget {
    Q_OBJECT
public:
    explicit TicketQrView(const QString& payload, QWidget* parent = nullptr);

    const TicketQrSymbol& symbol() const { return m_symbol; }
    // Logical pixels per module.
    int modulePixels() const { return m_module; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TicketQrSymbol m_symbol;
    int m_module;
};

// A ticket as the printer prints it, on a paper strip: the same rows, in the same columns,
// bold and double-size where the printer makes them so, and the QR code in its place.
class TicketView : public QWidget {
    Q_OBJECT
public:
    TicketView(TicketDocument document, PaperWidth paper, QWidget* parent = nullptr);

    const TicketDocument& document() const { return m_document; }
    PaperWidth paper() const { return m_paper; }
    // The rows shown above and below the code: those of the printed ticket.
    const QList<PrintedRow>& rowsBeforeCode() const { return m_before; }
    const QList<PrintedRow>& rowsAfterCode() const { return m_after; }
    TicketQrView* code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TicketDocument m_document;
    PaperWidth m_paper;
    QList<PrintedRow> m_before;
    QList<PrintedRow> m_after;
    TicketQrView* m_code;
};

}  // namespace tambelio
