#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

class QWidget;

namespace tambelio {

// Tells, once per ticket, in a red message bar over `anchor`'s column, which stays a list left
// out because their rows could not be read; the list shows every other stay. A page that loads
// before it is placed tells when it is first shown.
class UnreadableStays : public QObject {
    Q_OBJECT
public:
    explicit UnreadableStays(QWidget* anchor);

    // Shows the bar for the tickets not told yet; nothing when there are none.
    void report(const QStringList& tickets);
    // "Ticket PGA-000042 illisible : non affiché", or the same for several tickets.
    static QString message(const QStringList& tickets);
    // "Ticket PGA-000007 illisible : absent du fichier", for an export that left them out.
    static QString leftOutOfFile(const QStringList& tickets);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tell();

    QWidget* m_anchor;
    QSet<QString> m_told;
    QStringList m_pending;
};

}  // namespace tambelio
