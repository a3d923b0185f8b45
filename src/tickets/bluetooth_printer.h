#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/printer_state.h"
#include "tickets/paper_width.h"
#include "tickets/printer_api.h"
#include "tickets/ticket_document.h"

namespace tambelio {

// The application's one printer: the chosen device and paper width (kept in the user's
// settings), a connection state that screens show, and printing one job per ticket with one
// reconnection and retry per ticket. Every state change is notified with updated().
// Operations still waiting when the printer is destroyed (the connection load() starts) end
// at their next wait with an error, without touching it.
class BluetoothThermalPrinter : public QObject {
    Q_OBJECT
public:
    static constexpr char kKeyPrefix[] = "tambelio.printer";
    static constexpr std::chrono::milliseconds kRetryPause{600};

    // `settings` is the per-user preference store; `clock` dates the test ticket.
    BluetoothThermalPrinter(std::unique_ptr<BluetoothPrinterApi> api, QSettings& settings,
                            Clock clock, QObject* parent = nullptr);
    ~BluetoothThermalPrinter() override;

    PrinterState state() const { return m_state; }
    // What the connected printer last reported keeping it from printing; none when it is ready,
    // cannot tell, or is not connected.
    const std::optional<PrinterFault>& fault() const { return m_fault; }
    PaperWidth paper() const { return m_paper; }
    const std::optional<BtDevice>& device() const { return m_device; }
    BluetoothPrinterApi& api() const { return *m_api; }
    // Tests shorten the pause between two connection attempts.
    void setRetryPause(std::chrono::milliseconds pause) { m_retryPause = pause; }

    // Reads the stored choice; with a printer chosen, starts connecting without waiting.
    QCoro::Task<void> load();
    // PrinterException when there is no printer or it cannot be reached after two attempts.
    QCoro::Task<void> ensureConnected();
    QCoro::Task<std::vector<BtDevice>> pairedDevices();
    // Stores the choice first: a printer out of reach stays chosen, disconnected.
    QCoro::Task<void> select(BtDevice device);
    // Removes the stored printer; the paper width stays.
    QCoro::Task<void> forget();
    void setPaper(PaperWidth paper);
    // The tab the user reaches the printer's settings from, named in the messages that send
    // him there: "Réglages" (the default) or, for a guard, "Plus".
    void setSettingsTab(const QString& tab) { m_settingsTab = tab; }
    // Asks the connected printer how it is (not while it prints); the answer becomes fault().
    QCoro::Task<void> checkStatus();
    // The same, asking even a serial printer that left a request unanswered on this connection.
    QCoro::Task<void> checkStatusAfresh();
    // Asks first; a printer that answers that it is out of paper gets no job (a spooler keeps
    // the job until the paper is back). One job per ticket, in order; raises on
    // the first ticket that cannot be printed.
    QCoro::Task<void> printTickets(std::vector<TicketDocument> documents);
    // The same, giving the text to show when it fails instead of raising.
    QCoro::Task<std::optional<QString>> tryPrintTickets(std::vector<TicketDocument> documents);
    // A vehicle ticket of a made-up stay ending with "TEST 58 mm OK" and "IMPRIMANTE PRETE".
    QCoro::Task<void> printTest(QString parkingName);
    // The test ticket printTest sends.
    TicketDocument testTicket(const QString& parkingName) const;

signals:
    void updated();

private:
    QCoro::Task<void> checkBluetooth();
    QCoro::Task<void> settleAfterJob();
    QCoro::Task<void> connectAndCheck();
    void set(PrinterState state);
    QString key(const char* suffix) const;

    // Shared with the operations under way: a back-end call that resumes after this printer
    // was destroyed still finds its back-end.
    std::shared_ptr<BluetoothPrinterApi> m_api;
    QSettings& m_settings;
    Clock m_clock;
    std::optional<BtDevice> m_device;
    PaperWidth m_paper = PaperWidth::mm58;
    QString m_settingsTab = QStringLiteral("Réglages");
    PrinterState m_state = PrinterState::notConfigured;
    std::optional<PrinterFault> m_fault;
    bool m_outOfPaper = false;  // the printer itself answered so, at the last check
    // One status exchange at a time: two on one serial line would take each other's answers.
    bool m_checking = false;
    std::chrono::milliseconds m_retryPause = kRetryPause;
};

}  // namespace tambelio
