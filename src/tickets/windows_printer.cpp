#include "tickets/windows_printer.h"

#include <QCoroProcess>
#include <QProcess>

#include "core/blocking_call.h"
#include "tickets/escpos_status.h"
#include "tickets/printer_devices.h"

namespace tambelio {

namespace {

// Held as QString so that the same constant serves startsWith() and, through its size, the mid()
// that recovers the bare name.
const QString kSpooler = QString::fromLatin1(kSpoolerPrefix);
const QString kSerial = QString::fromLatin1(kSerialPrefix);

#ifdef Q_OS_WIN
std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}
#endif

}  // namespace

// The process object lives in the coroutine frame, so it survives each suspension and is destroyed
// when the coroutine ends.
QCoro::Task<QString> runSerialCommQuery() {
    QProcess reg;
    reg.start(QStringLiteral("reg"),
              {QStringLiteral("query"), QStringLiteral("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM")});
    const bool started = co_await qCoro(reg).waitForStarted();
    if (!started) {
        co_return QString();
    }
    const bool finished = co_await qCoro(reg).waitForFinished(std::chrono::seconds(10));
    if (!finished) {
        // Output read so far is dropped: after 10 seconds without an end the result is empty, not
        // a partial list.
        reg.kill();
        co_return QString();
    }
    // Standard output alone is returned, so an error message that reg prints to standard error
    // does not reach the parser. The exit code is not consulted.
    co_return QString::fromLocal8Bit(reg.readAllStandardOutput());
}

WindowsPrinterSystem windowsPrinterSystem() {
    WindowsPrinterSystem system;
#ifdef Q_OS_WIN
    system.printerNames = [] {
        QStringList names;
        for (const std::wstring& name : win32::printerNames()) {
            names << QString::fromStdWString(name);
        }
        return names;
    };
    system.rawPrint = [](QString name, QByteArray bytes) {
        return win32::rawPrint(name.toStdWString(), bytesOf(bytes));
    };
    system.comWrite = [](QString port, QByteArray bytes) {
        return win32::comWrite(port.toStdWString(), bytesOf(bytes));
    };
    system.printerCondition = [](QString name) {
        return win32::printerCondition(name.toStdWString());
    };
    system.comExchange = [](QString port, QByteArray request) {
        // Two answers at most, one per request.
        const std::vector<std::uint8_t> answer =
            win32::comExchange(port.toStdWString(), bytesOf(request), 2,
                               static_cast<unsigned>(WindowsPrinterApi::kStatusAnswerWait.count()));
        // This constructor copies the bytes, so the result does not depend on the local vector.
        return QByteArray(reinterpret_cast<const char*>(answer.data()),
                          static_cast<qsizetype>(answer.size()));
    };
#else
    // comExchange stays unset in this branch, which makes status() report unknown for a serial
    // address.
    system.printerNames = [] { return QStringList(); };
    system.rawPrint = [](QString, QByteArray) { return false; };
    system.comWrite = [](QString, QByteArray) { return false; };
    system.printerCondition = [](QString) { return win32::SpoolerCondition::unknown; };
#endif
    // Set on every platform, since it needs nothing but QProcess; without a reg program it yields
    // an empty string.
    system.serialCommQuery = runSerialCommQuery;
    return system;
}

// The switch has no default, so a compiler can warn when an enumerator is added without a case.
// The return after it covers values outside the enumeration.
PrinterStatus spoolerStatus(win32::SpoolerCondition condition) {
    switch (condition) {
        case win32::SpoolerCondition::unknown:
            return PrinterStatus::unknown();
        case win32::SpoolerCondition::ready:
            return PrinterStatus::ready();
        case win32::SpoolerCondition::paperOut:
            return PrinterStatus::faulty(PrinterFault::paperEnd);
        case win32::SpoolerCondition::doorOpen:
            return PrinterStatus::faulty(PrinterFault::coverOpen);
        case win32::SpoolerCondition::offline:
            return PrinterStatus::faulty(PrinterFault::offline);
        // Both mean that the queue will not print for now, and the ticket side has one fault for
        // that.
        case win32::SpoolerCondition::paused:
        case win32::SpoolerCondition::error:
            return PrinterStatus::faulty(PrinterFault::stopped);
    }
    return PrinterStatus::unknown();
}

WindowsPrinterApi::WindowsPrinterApi(WindowsPrinterSystem system) : m_system(std::move(system)) {
}

QCoro::Task<bool> WindowsPrinterApi::permissionGranted() {
    co_return true;
}

QCoro::Task<QStringList> WindowsPrinterApi::printerNames() {
    // An empty list is the fallback, so a spooler that hangs past kCallLimit looks like one
    // without printers.
    auto listing = runBlocking<QStringList>(m_system.printerNames, kCallLimit, {});
    QStringList names = co_await std::move(listing);
    co_return names;
}

QCoro::Task<std::vector<BtDevice>> WindowsPrinterApi::comPorts() {
    const QString output = co_await m_system.serialCommQuery();
    co_return parseSerialCommQuery(output);
}

// Spooler printers come first, then serial ports. The two queries run one after the other, so
// their waiting times add up.
QCoro::Task<std::vector<BtDevice>> WindowsPrinterApi::pairedDevices() {
    const QStringList names = co_await printerNames();
    std::vector<BtDevice> devices = spoolerDevices(names);
    const std::vector<BtDevice> ports = co_await comPorts();
    devices.insert(devices.end(), ports.begin(), ports.end());
    co_return devices;
}

// An address with neither prefix returns early and leaves the device opened before in place. With
// a known prefix, a device that is not listed clears m_open, so a failed connect also ends the
// earlier connection.
QCoro::Task<bool> WindowsPrinterApi::connect(QString address) {
    bool exists = false;
    if (address.startsWith(kSpooler)) {
        const QStringList names = co_await printerNames();
        exists = names.contains(address.mid(kSpooler.size()));
    } else if (address.startsWith(kSerial)) {
        const std::vector<BtDevice> ports = co_await comPorts();
        exists = std::any_of(ports.begin(), ports.end(),
                             [&](const BtDevice& port) { return port.address == address; });
    } else {
        co_return false;
    }
    m_open = exists ? std::optional<QString>(address) : std::nullopt;
    // A fresh connect gives the printer another chance to answer, even if the last one stayed
    // silent.
    m_statusSilent = false;
    co_return exists;
}

QCoro::Task<bool> WindowsPrinterApi::isConnected() {
    co_return m_open.has_value();
}

QCoro::Task<bool> WindowsPrinterApi::disconnect() {
    m_open.reset();
    co_return true;
}

QCoro::Task<bool> WindowsPrinterApi::write(QByteArray bytes) {
    if (!m_open) {
        co_return false;
    }
    // Copied before the first suspension, because connect() or disconnect() may change m_open
    // while the job runs.
    const QString address = *m_open;
    std::function<bool()> call;
    if (address.startsWith(kSerial)) {
        // The closure owns the function, the port name and the bytes. It uses no member, so it
        // does not depend on this object while it runs on another thread.
        call = [write = m_system.comWrite, port = address.mid(kSerial.size()), bytes] {
            return write(port, bytes);
        };
    } else {
        call = [write = m_system.rawPrint, name = address.mid(kSpooler.size()), bytes] {
            return write(name, bytes);
        };
    }
    // A false result does not prove that nothing was printed: the device may have taken part of
    // the bytes before the failure.
    auto job = runBlocking<bool>(std::move(call), kCallLimit, false);
    const bool written = co_await std::move(job);
    co_return written;
}

QCoro::Task<PrinterStatus> WindowsPrinterApi::status() {
    if (!m_open) {
        co_return PrinterStatus::unknown();
    }
    if (m_open->startsWith(kSerial)) {
        if (!m_system.comExchange) {
            co_return PrinterStatus::unknown();
        }
        // Once a request went unanswered, later calls report it at once instead of waiting again.
        // askStatusAgain() or a connect() that gets past the prefix check lifts this.
        if (m_statusSilent) {
            co_return PrinterStatus::faulty(PrinterFault::noAnswer);
        }
        // The limit is 500 ms * 2 + 1 s = 2 s, which leaves room beyond the 500 ms the exchange
        // itself waits for its answer.
        auto ask = runBlocking<PrinterStatus>(
            [exchange = m_system.comExchange, port = m_open->mid(kSerial.size())] {
                return escPosStatusFromAnswer(exchange(port, escPosStatusRequest()));
            },
            kStatusAnswerWait * 2 + std::chrono::seconds(1),
            PrinterStatus::faulty(PrinterFault::noAnswer, true));
        const PrinterStatus status = co_await std::move(ask);
        // Covers both ways to get noAnswer: the decoded reply and the fallback on timeout. Any
        // other result clears the flag.
        m_statusSilent = status.fault == PrinterFault::noAnswer;
        co_return status;
    }
    if (!m_system.printerCondition) {
        co_return PrinterStatus::unknown();
    }
    // A spooler that does not reply in time says nothing about the printer, hence unknown rather
    // than a fault as for a silent serial port.
    auto ask = runBlocking<win32::SpoolerCondition>(
        [read = m_system.printerCondition, name = m_open->mid(kSpooler.size())] {
            return read(name);
        },
        kCallLimit, win32::SpoolerCondition::unknown);
    const win32::SpoolerCondition condition = co_await std::move(ask);
    co_return spoolerStatus(condition);
}

}  // namespace tambelio
