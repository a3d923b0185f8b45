#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <vector>

#include "tickets/printer_api.h"

namespace tambelio {

struct LinuxPrinterOptions {
    QString deviceDir = QStringLiteral("/dev");
    QString sysfsRoot = QStringLiteral("/sys");
    // Longest wait for a listing or a job on the CUPS scheduler.
    std::chrono::milliseconds spoolerTimeout{15000};
    // A serial write gives up when no byte leaves for this long.
    std::chrono::milliseconds serialStallTimeout{5000};
    // Last resort for a serial job: long enough for a slow port that keeps moving.
    std::chrono::milliseconds serialJobTimeout{120000};
    // A serial printer that has not answered the status request by then does not answer.
    std::chrono::milliseconds statusAnswerWait{500};
};

// The printer back-end on Linux: CUPS queues ("printer:" + queue name) and tty nodes ("com:" +
// node path). Keeps only the identifier of the open device; "connecting" checks that the
// device exists now, and every write opens, writes and closes. Blocking calls run on a thread
// of their own with copied data.
class LinuxPrinterApi final : public BluetoothPrinterApi {
public:
    explicit LinuxPrinterApi(LinuxPrinterOptions options = {});

    QCoro::Task<bool> permissionGranted() override;
    QCoro::Task<std::vector<BtDevice>> pairedDevices() override;
    QCoro::Task<bool> connect(QString address) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> disconnect() override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    // A queue: the scheduler's state and reasons. A tty: the ESC/POS real-time status, asked
    // until it goes unanswered once on a connection.
    QCoro::Task<PrinterStatus> status() override;
    void askStatusAgain() override { m_statusSilent = false; }

private:
    QCoro::Task<QStringList> printerNames() const;

    LinuxPrinterOptions m_options;
    QString m_openDevice;  // empty: none
    // The open serial printer left a status request unanswered.
    bool m_statusSilent = false;
};

}  // namespace tambelio
