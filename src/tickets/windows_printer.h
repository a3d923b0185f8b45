#pragma once

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "tickets/printer_api.h"
#include "tickets/windows_printer_win32.h"

namespace tambelio {

// The system calls behind WindowsPrinterApi. The first three block and are run on a thread of
// their own; tests give scripted ones.
struct WindowsPrinterSystem {
    std::function<QStringList()> printerNames;
    std::function<bool(QString printerName, QByteArray bytes)> rawPrint;
    std::function<bool(QString portName, QByteArray bytes)> comWrite;
    // Sends a request to a COM port and returns what came back within the wait (empty: nothing
    // or no port); blocks too. Unset: the port cannot be asked.
    std::function<QByteArray(QString portName, QByteArray request)> comExchange;
    // The spooler's condition of a printer; blocks too. Unset: unknown.
    std::function<win32::SpoolerCondition(QString printerName)> printerCondition;
    // The output of `reg query HKLM\HARDWARE\DEVICEMAP\SERIALCOMM`, "" when it cannot run.
    std::function<QCoro::Task<QString>()> serialCommQuery;
};

// What a spooler condition means for the ticket printer.
PrinterStatus spoolerStatus(win32::SpoolerCondition condition);

// The real calls (the spooler API and COM ports on Windows; no printer elsewhere).
WindowsPrinterSystem windowsPrinterSystem();
// Runs `reg query …SERIALCOMM` without blocking; "" when the program is missing or fails.
QCoro::Task<QString> runSerialCommQuery();

// Spooler printers and serial ports of Windows. Nothing stays open between jobs: connecting
// checks that the device exists now, and every write opens, writes and closes.
class WindowsPrinterApi : public BluetoothPrinterApi {
public:
    static constexpr std::chrono::seconds kCallLimit{30};
    // A serial printer that has not answered the status request by then does not answer.
    static constexpr std::chrono::milliseconds kStatusAnswerWait{500};

    explicit WindowsPrinterApi(WindowsPrinterSystem system = windowsPrinterSystem());

    QCoro::Task<bool> permissionGranted() override;
    QCoro::Task<std::vector<BtDevice>> pairedDevices() override;
    QCoro::Task<bool> connect(QString address) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> disconnect() override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    // A spooler printer: its condition in the spooler. A COM port: the ESC/POS real-time status.
    QCoro::Task<PrinterStatus> status() override;
    void askStatusAgain() override { m_statusSilent = false; }

    const std::optional<QString>& openDevice() const { return m_open; }

private:
    QCoro::Task<QStringList> printerNames();
    QCoro::Task<std::vector<BtDevice>> comPorts();

    WindowsPrinterSystem m_system;
    std::optional<QString> m_open;
    // The open COM printer left a status request unanswered.
    bool m_statusSilent = false;
};

}  // namespace tambelio
