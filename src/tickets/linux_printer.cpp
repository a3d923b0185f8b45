/*
 * Presents CUPS queues and serial ports as one list of devices, and checks, writes to and queries
 * the chosen one. connect stores just the device's address, whose prefix later tells write and
 * status which of the two ways to take. Blocking work goes through runBlocking with a time limit
 * and a fallback value, and the coroutine awaits the result. m_statusSilent remembers a serial
 * printer that gave no answer, until the next connect or disconnect resets it.
 */
#include "tickets/linux_printer.h"

#include "core/blocking_call.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "tickets/cups_printing.h"
#include "tickets/escpos_status.h"
#include "tickets/printer_devices.h"
#include "tickets/serial_port.h"

namespace tambelio {

namespace {

// The worker's own time-outs end it a little before the caller stops waiting for it.
std::chrono::milliseconds workerTimeout(std::chrono::milliseconds callerTimeout) {
    // A caller's limit of 3000 ms gives the worker 2000 ms. Multiplying first keeps the
    // whole-number division from losing more than a fraction of a millisecond.
    return callerTimeout * 2 / 3;
}

}  // namespace

LinuxPrinterApi::LinuxPrinterApi(LinuxPrinterOptions options) : m_options(std::move(options)) {
}

QCoro::Task<bool> LinuxPrinterApi::permissionGranted() {
    co_return true;
}

QCoro::Task<QStringList> LinuxPrinterApi::printerNames() const {
    const auto timeout = workerTimeout(m_options.spoolerTimeout);
    // The lambda captures the time-out by value and not `this`, so the worker does not touch the
    // object.
    auto names = runBlocking<QStringList>([timeout] { return cupsPrinterNames(timeout); },
                                          m_options.spoolerTimeout, QStringList{});
    co_return co_await std::move(names);
}

QCoro::Task<std::vector<BtDevice>> LinuxPrinterApi::pairedDevices() {
    // The queues come first in the list, then the ports. An unreachable scheduler yields no names,
    // and the serial ports are still listed.
    const QStringList names = co_await printerNames();
    std::vector<BtDevice> devices = spoolerDevices(names);
    // Local copies, so that the worker reads no member while the coroutine is suspended.
    const QString deviceDir = m_options.deviceDir;
    const QString sysfsRoot = m_options.sysfsRoot;
    auto listing = runBlocking<std::vector<BtDevice>>(
        [deviceDir, sysfsRoot] { return linuxSerialPorts(deviceDir, sysfsRoot); },
        m_options.spoolerTimeout, {});
    const std::vector<BtDevice> ports = co_await std::move(listing);
    devices.insert(devices.end(), ports.begin(), ports.end());
    co_return devices;
}

QCoro::Task<bool> LinuxPrinterApi::connect(QString address) {
    const QString spooler = QString::fromLatin1(kSpoolerPrefix);
    const QString serial = QString::fromLatin1(kSerialPrefix);
    bool exists = false;
    if (address.startsWith(spooler)) {
        const QStringList names = co_await printerNames();
        // The name must match a listed queue exactly, including case.
        exists = names.contains(address.mid(spooler.size()));
    } else if (address.startsWith(serial)) {
        // Only a character device: a regular file of that name is not a port.
        const QString path = address.mid(serial.size());
        auto check = runBlocking<bool>([path] { return isCharacterDevice(path); },
                                       m_options.spoolerTimeout, false);
        exists = co_await std::move(check);
    } else {
        co_return false;
    }
    // A device with a known prefix that is not found also drops the one chosen before, so later
    // writes cannot go to the old printer.
    m_openDevice = exists ? address : QString();
    // A newly chosen printer is asked for its status afresh, whatever the last one did.
    m_statusSilent = false;
    co_return exists;
}

QCoro::Task<bool> LinuxPrinterApi::isConnected() {
    // Tells that a device was chosen and existed at that time; the printer itself is not
    // contacted.
    co_return !m_openDevice.isEmpty();
}

QCoro::Task<bool> LinuxPrinterApi::disconnect() {
    m_openDevice.clear();
    m_statusSilent = false;
    co_return true;
}

QCoro::Task<bool> LinuxPrinterApi::write(QByteArray bytes) {
    if (m_openDevice.isEmpty()) {
        co_return false;
    }
    const QString serial = QString::fromLatin1(kSerialPrefix);
    // Deep copies: the worker shares nothing with the caller's buffers.
    const QByteArray job(bytes.constData(), bytes.size());
    if (m_openDevice.startsWith(serial)) {
        const QString path = m_openDevice.mid(serial.size());
        const auto stall = m_options.serialStallTimeout;
        // Two limits apply: `stall` is handed to the write itself, while serialJobTimeout bounds
        // the wait for the whole job.
        auto serialJob =
            runBlocking<bool>([path, job, stall] { return serialWrite(path, job, stall); },
                              m_options.serialJobTimeout, false);
        co_return co_await std::move(serialJob);
    }
    // connect stores addresses with one of two prefixes, so one that is not serial names a spooler
    // queue.
    const QString name = m_openDevice.mid(QString::fromLatin1(kSpoolerPrefix).size());
    const auto timeout = workerTimeout(m_options.spoolerTimeout);
    auto spoolerJob =
        runBlocking<bool>([name, job, timeout] { return cupsRawPrint(name, job, timeout); },
                          m_options.spoolerTimeout, false);
    co_return co_await std::move(spoolerJob);
}

QCoro::Task<PrinterStatus> LinuxPrinterApi::status() {
    if (m_openDevice.isEmpty()) {
        co_return PrinterStatus::unknown();
    }
    const QString serial = QString::fromLatin1(kSerialPrefix);
    if (m_openDevice.startsWith(serial)) {
        // A printer already found silent is reported at once, which spares each later call the
        // full wait.
        if (m_statusSilent) {
            co_return PrinterStatus::faulty(PrinterFault::noAnswer);
        }
        const QString path = m_openDevice.mid(serial.size());
        // With a wait of 500 ms the caller's limit is 2000 ms: twice the wait plus a second of
        // slack, so the worker's own limits run out first.
        const auto wait = m_options.statusAnswerWait;
        // The request's own write and the answer are each bounded by `wait`.
        auto ask = runBlocking<PrinterStatus>(
            [path, wait] {
                // No value from the exchange reads as an unknown state, whereas a value holding no
                // status byte becomes noAnswer.
                const std::optional<QByteArray> answer =
                    serialExchange(path, escPosStatusRequest(), escPosStatusComplete, wait);
                return answer ? escPosStatusFromAnswer(*answer) : PrinterStatus::unknown();
            },
            wait * 2 + std::chrono::seconds(1),
            PrinterStatus::faulty(PrinterFault::noAnswer, true));
        const PrinterStatus status = co_await std::move(ask);
        // An unknown state does not set the flag, so the next call asks again. Running into the
        // caller's limit does set it, as the fallback is noAnswer too.
        m_statusSilent = status.fault == PrinterFault::noAnswer;
        co_return status;
    }
    const QString name = m_openDevice.mid(QString::fromLatin1(kSpoolerPrefix).size());
    const auto timeout = workerTimeout(m_options.spoolerTimeout);
    // A scheduler that does not reply in time gives an unknown state and not a fault, since it
    // says nothing about the printer.
    auto ask =
        runBlocking<PrinterStatus>([name, timeout] { return cupsPrinterStatus(name, timeout); },
                                   m_options.spoolerTimeout, PrinterStatus::unknown());
    co_return co_await std::move(ask);
}

}  // namespace tambelio
