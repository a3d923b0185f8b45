/*
 * Shows a ticket on screen in a bottom sheet, with a hint above it and a close button below.
 * showTicketSheet() builds the content, hands it to the sheet and waits until it is closed. The
 * ticket sits in a scroll area that asks for its full height, so scrolling starts only when the
 * window is too short.
 */
#include "tickets/ticket_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/error_hooks.h"
#include "tickets/ticket_view.h"
#include "ui/bottom_sheet.h"
#include "ui/icons.h"
#include "ui/overlay.h"
#include "ui/overlay_scroll_bar.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/tray_box.h"

namespace tambelio {

namespace {

// Scrolls the ticket when the window is shorter than it, and asks for its whole height
// otherwise (a plain scroll area asks for a few lines only).
class TicketScroll : public QScrollArea {
public:
    explicit TicketScroll(QWidget* content) {
        setObjectName(QStringLiteral("ticket-scroll"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setWidget(content);
        viewport()->setAutoFillBackground(false);
        // Must follow setWidget(), which turns background filling on; without it the content would
        // paint over what lies behind the sheet's scroll area.
        content->setAutoFillBackground(false);
        new OverlayScrollBar(this);
    }

    QSize sizeHint() const override { return widget()->sizeHint(); }
    // The full content width is required because there is no horizontal scroll bar. The height may
    // shrink to 120, and the rest is reached by scrolling.
    QSize minimumSizeHint() const override { return {widget()->minimumSizeHint().width(), 120}; }
};

}  // namespace

QString ticketSheetTitle(TicketKind kind) {
    switch (kind) {
        case TicketKind::vehicule:
            return QStringLiteral("Ticket véhicule");
        case TicketKind::casque:
            return QStringLiteral("Ticket casque");
        // Leaves the switch for the shared return, which also serves a value outside the enum.
        case TicketKind::client:
            break;
    }
    return QStringLiteral("Ticket client");
}

TicketSheet::TicketSheet(TicketDocument document, PaperWidth paper, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ticket-sheet"));

    auto* hint = new QLabel(
        QStringLiteral("Montrez ce ticket au client\u00A0: il peut le photographier. "
                       "Son QR code se scanne à la sortie comme celui du ticket imprimé."));
    hint->setObjectName(QStringLiteral("ticket-hint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    setTextStyle(hint, 13, QFont::Medium, QColor::fromRgb(colors::kNeutralText));

    auto* tray = new TrayBox;
    auto* trayLayout = new QVBoxLayout(tray);
    trayLayout->setContentsMargins(12, 16, 12, 16);
    m_ticket = new TicketView(std::move(document), paper);
    trayLayout->addWidget(m_ticket, 0, Qt::AlignHCenter);

    auto* close = new QPushButton(QStringLiteral("Fermer"));
    close->setObjectName(QStringLiteral("ticket-close"));
    close->setCursor(Qt::PointingHandCursor);
    close->setMinimumHeight(48);
    connect(close, &QPushButton::clicked, this, guarded([this] {
                // Outside an overlay there is nothing to close, and the click has no effect.
                if (Overlay* sheet = Overlay::of(this)) {
                    sheet->close();
                }
            }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(hint);
    // The only stretching item: in a short window the ticket gives way while the hint and the
    // button stay in view.
    layout->addWidget(new TicketScroll(tray), 1);
    layout->addWidget(close);
}

QCoro::Task<void> showTicketSheet(QWidget* anchor, TicketDocument document, PaperWidth paper) {
    // Read before the document is moved into the sheet on the next line.
    const QString title = ticketSheetTitle(document.kind);
    auto* content = new TicketSheet(std::move(document), paper);
    auto sheet = showBottomSheet(anchor, content, title);
    // Suspends here until the sheet closes; what it was closed with is of no use to the caller.
    const QVariant closed = co_await std::move(sheet);
    Q_UNUSED(closed);
}

}  // namespace tambelio
