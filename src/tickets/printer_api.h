#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/printer_state.h"

namespace tambelio {

// A printer that can be chosen: a spooler queue ("printer:" + name) or a serial port
// ("com:" + port).
struct BtDevice {
    QString name;
    QString address;
    bool operator==(const BtDevice&) const = default;
};

// What a printer says of itself when asked. A back-end that cannot ask answers unknown.
struct PrinterStatus {
    bool known = false;
    std::optional<PrinterFault> fault;  // none: ready
    // The printer itself answered just now. A spooler's record may be older: it learns that
    // the paper is back only when it next runs a job.
    bool live = false;

    static PrinterStatus unknown() { return {}; }
    static PrinterStatus ready(bool live = false) { return {true, std::nullopt, live}; }
    static PrinterStatus faulty(PrinterFault fault, bool live = false) {
        return {true, fault, live};
    }
    bool operator==(const PrinterStatus&) const = default;
};

// What the printer service needs from the system. Every failure is a false answer or an
// empty list, never a message: the service words the messages. Arguments are taken by value,
// since the calls wait; a call touches its back-end again after its wait, so the caller keeps
// the back-end alive until the call ends.
class BluetoothPrinterApi {
public:
    virtual ~BluetoothPrinterApi() = default;

    virtual QCoro::Task<bool> permissionGranted() = 0;
    // Spooler printers first, in the system's order, then serial ports by name.
    virtual QCoro::Task<std::vector<BtDevice>> pairedDevices() = 0;
    // True when the device exists now; it becomes the open device (none when it does not).
    virtual QCoro::Task<bool> connect(QString address) = 0;
    virtual QCoro::Task<bool> isConnected() = 0;
    virtual QCoro::Task<bool> disconnect() = 0;
    // True when every byte was accepted by the open device.
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
    // Asks the open device how it is; unknown when there is none or it cannot be asked.
    virtual QCoro::Task<PrinterStatus> status() { co_return PrinterStatus::unknown(); }
    // A serial printer that left a status request unanswered is not asked again on the same
    // connection (each request costs the whole wait): this asks it once more next time.
    virtual void askStatusAgain() {}
};

}  // namespace tambelio
