#pragma once

#include <QCoroTask>
#include <QMap>
#include <QWidget>

#include "core/models.h"
#include "tickets/ticket_document.h"

class QLabel;
class QPushButton;

namespace tambelio {

class AppController;
class ExitedMark;

// One stay in detail, the content of the stay sheet: the vehicle and its ticket, the entry,
// the exit, the length and the amount paid; the client ticket can be printed again or shown
// on screen, and the stay closed without scanning its ticket.
class SessionSheet : public QWidget {
    Q_OBJECT
public:
    SessionSheet(AppController& controller, ParkingSession session, QWidget* parent = nullptr);

    // The stay shown; after an exit, its closed copy.
    const ParkingSession& session() const { return m_session; }
    // An exit or a reprint is running.
    bool isBusy() const { return m_busy; }
    // The value of the row called `label` ("Entrée", "Durée"…); empty when there is none.
    QString value(const QString& label) const;

signals:
    void busyChanged(bool busy);

private:
    QCoro::Task<void> exit();
    QCoro::Task<void> reprint();
    QCoro::Task<void> showTicket();
    TicketDocument clientTicket() const;
    void addRow(QLayout* box, const QString& label, const QString& value);
    void refresh();
    void setBusy(bool busy);

    AppController& m_controller;
    ParkingSession m_session;
    bool m_busy = false;
    QMap<QString, QLabel*> m_values;
    QPushButton* m_reprint;
    QPushButton* m_exit;
    QPushButton* m_close;
    QPushButton* m_showTicket;
    ExitedMark* m_exited;
};

// The green check and "Sorti" that appear once the stay is closed: a short fade-in while
// growing from 90 % to full size, painted by the widget itself.
class ExitedMark : public QWidget {
    Q_OBJECT
public:
    explicit ExitedMark(QWidget* parent = nullptr);

    QString text() const;
    // 0 before the appearance, 1 once it ended.
    qreal progress() const { return m_progress; }
    void appear();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_progress = 0.0;
    QFont m_font;
};

// Opens the stay sheet over the column of `anchor`; completes when the sheet is closed. An
// exit made in it reaches the lists through the controller's revision.
QCoro::Task<void> showSessionSheet(QWidget* anchor, AppController& controller,
                                   ParkingSession session);

}  // namespace tambelio
