/*
 * Collects the ticket numbers of unreadable stays and words them in French for a message bar or an
 * export. report() queues the numbers not seen before, and tell() shows the queue in one bar and
 * empties it. When the anchor is hidden the queue waits for its Show event, caught by the event
 * filter.
 */
#include "ui/unreadable_stays.h"

#include <QEvent>
#include <QWidget>

#include "ui/message_bar.h"

namespace tambelio {

namespace {
constexpr int kNamed = 3;  // tickets named in the bar; the others are counted
}

// The anchor is also the QObject parent, so this object is deleted with it and m_anchor stays
// valid.
UnreadableStays::UnreadableStays(QWidget* anchor) : QObject(anchor), m_anchor(anchor) {
    anchor->installEventFilter(this);
}

namespace {

// "PGA-000001, PGA-000002, PGA-000003 et 2 autres".
QString named(const QStringList& tickets) {
    QString out = tickets.mid(0, kNamed).join(QStringLiteral(", "));
    if (tickets.size() > kNamed) {
        // Five tickets give three names and " et 2 autres"; four give the singular " et 1 autre".
        const qsizetype others = tickets.size() - kNamed;
        out += others == 1 ? QStringLiteral(" et 1 autre")
                           : QStringLiteral(" et %1 autres").arg(others);
    }
    return out;
}

}  // namespace

QString UnreadableStays::message(const QStringList& tickets) {
    if (tickets.size() == 1) {
        return QStringLiteral("Ticket %1 illisible\u00A0: non affiché").arg(tickets.front());
    }
    return QStringLiteral("Tickets %1 illisibles\u00A0: non affichés").arg(named(tickets));
}

QString UnreadableStays::leftOutOfFile(const QStringList& tickets) {
    if (tickets.size() == 1) {
        return QStringLiteral("Ticket %1 illisible\u00A0: absent du fichier").arg(tickets.front());
    }
    return QStringLiteral("Tickets %1 illisibles\u00A0: absents du fichier").arg(named(tickets));
}

void UnreadableStays::report(const QStringList& tickets) {
    for (const QString& ticket : tickets) {
        // m_told is never emptied, so a list that reloads with the same bad rows does not raise
        // the bar again.
        if (!m_told.contains(ticket)) {
            m_told.insert(ticket);
            m_pending << ticket;
        }
    }
    // Not shown yet, the page has no column to show the bar in.
    if (m_anchor->isVisible()) {
        tell();
    }
}

void UnreadableStays::tell() {
    // Each Show event comes through here, and without this test a page shown again would get a bar
    // naming no ticket.
    if (!m_pending.isEmpty()) {
        showMessage(m_anchor, message(m_pending), MessageKind::failure);
        m_pending.clear();
    }
}

bool UnreadableStays::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_anchor && event->type() == QEvent::Show) {
        tell();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tambelio
