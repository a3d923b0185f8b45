#pragma once

#include <QCoroTask>
#include <QWidget>

#include "tickets/paper_width.h"
#include "tickets/ticket_document.h"

namespace tambelio {

class TicketView;

// The content of the on-screen ticket sheet: the ticket as printed, a word for the guard and
// the close action. Shown when the ticket could not be printed: the customer photographs it.
class TicketSheet : public QWidget {
    Q_OBJECT
public:
    TicketSheet(TicketDocument document, PaperWidth paper, QWidget* parent = nullptr);

    TicketView* ticket() const { return m_ticket; }

private:
    TicketView* m_ticket;
};

// The sheet's title for a ticket of this kind: "Ticket client".
QString ticketSheetTitle(TicketKind kind);

// Opens the ticket sheet over the column of `anchor`; completes when it is closed.
QCoro::Task<void> showTicketSheet(QWidget* anchor, TicketDocument document, PaperWidth paper);

}  // namespace tambelio
