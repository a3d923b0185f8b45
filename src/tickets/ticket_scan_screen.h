#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "core/local_date_time.h"
#include "tickets/ticket_scan_service.h"
#include "ui/page.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tambelio {

class DesktopScanInput;

// The exit gate: a scanned or typed ticket shows its stay (inside, already out, unknown here,
// plate not matching, not a ticket) and a stay still inside can be closed. Owns its service.
class TicketScanScreen : public Page {
    Q_OBJECT
public:
    TicketScanScreen(std::unique_ptr<TicketScanService> service, QString currency,
                     QWidget* parent = nullptr);
    ~TicketScanScreen() override;

    TicketScanService& service() const { return *m_service; }
    DesktopScanInput* input() const { return m_input; }
    // The result shown, or none while waiting for a ticket.
    const std::optional<ScanResult>& result() const { return m_result; }
    const std::optional<QString>& lastCode() const { return m_lastCode; }
    // The exit time this screen gave the stay shown, or none.
    const std::optional<LocalDateTime>& validatedAt() const { return m_validatedAt; }

    // The title of a result's panel: "Au parking", "Sortie validée", …
    static QString titleOf(const ScanResult& result, bool validated);

protected:
    // Text typed while a button has the keyboard (a scan) goes to the field, never to
    // "Valider la sortie".
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCode(const QString& text);
    void lookUp(const QString& text);
    // The stay shown inside whose exit is not validated yet, or null.
    const ParkingSession* awaitingExit() const;
    void validate();
    void next();
    QCoro::Task<void> manual();
    QWidget* resultPanel(const ScanResult& result);
    QWidget* info(const QString& label, const QString& value, QWidget* parent) const;

    // Input enabled without result and while idle; the spinner while busy.
    void syncInput();
    // The result panel, or the hint when there is no result.
    void showResult();
    void showFailure(const std::exception& error);

    std::unique_ptr<TicketScanService> m_service;
    QString m_currency;
    std::optional<ScanResult> m_result;
    std::optional<QString> m_lastCode;
    std::optional<LocalDateTime> m_validatedAt;

    DesktopScanInput* m_input;
    // Over the input while busy, with the spinner.
    QWidget* m_veil;
    QLabel* m_hint;
    QVBoxLayout* m_bodyLayout;
    QScrollArea* m_scroll;
    QPointer<QWidget> m_panel;
};

}  // namespace tambelio
