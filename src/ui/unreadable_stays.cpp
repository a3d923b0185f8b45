#include "ui/unreadable_stays.h"

#include <QEvent>
#include <QWidget>

#include "ui/message_bar.h"

namespace tambelio {

namespace {
constexpr int kNamed = 3;  // tickets named in the bar; the others are counted
}

UnreadableStays::UnreadableStays(QWidget* anchor) : QObject(anchor), m_anchor(anchor) {
    anchor->installEventFilter(this);
}

QString UnreadableStays::message(const QStringList& tickets) {
    if (tickets.size() == 1) {
        return QStringLiteral("Ticket %1 illisible : non affiché").arg(tickets.front());
    }
    QString named = tickets.mid(0, kNamed).join(QStringLiteral(", "));
    if (tickets.size() > kNamed) {
        const qsizetype others = tickets.size() - kNamed;
        named += others == 1 ? QStringLiteral(" et 1 autre")
                             : QStringLiteral(" et %1 autres").arg(others);
    }
    return QStringLiteral("Tickets %1 illisibles : non affichés").arg(named);
}

void UnreadableStays::report(const QStringList& tickets) {
    for (const QString& ticket : tickets) {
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
