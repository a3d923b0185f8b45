/*
 * Drives one Bluetooth printer through coroutines on top of a back-end interface. load() or
 * select() sets m_device, ensureConnected() brings the link up, checkStatus() reads faults, and
 * printTickets() runs those two before writing, then settles the state again. State changes go
 * through set(), which also clears the faults once the link is gone. Since this object may be
 * destroyed during a wait, methods that need members afterwards hold a QPointer to check, and
 * back-end calls go through a local shared pointer.
 */
#include "tickets/bluetooth_printer.h"

#include <QCoroTimer>
#include <QPointer>

#include "core/error_hooks.h"
#include "core/errors.h"
#include "tickets/escpos.h"

namespace tambelio {

namespace {

const QString kPermissionRefused = QStringLiteral(
    "Autorisation Bluetooth refusée. Autorisez «\u00A0Appareils à proximité\u00A0» pour TAMBELIO.");
const QString kBluetoothOff =
    QStringLiteral("Le Bluetooth est désactivé. Activez-le puis réessayez.");
const QString kPaperEnd =
    QStringLiteral("Plus de papier dans l'imprimante. Rechargez le rouleau puis réessayez.");
const QString kInterrupted =
    QStringLiteral("Impression interrompue. Vérifiez le papier et la batterie.");

QString unreachable(const QString& name) {
    return QStringLiteral("Impossible de joindre «\u00A0") + name +
           QStringLiteral("\u00A0». Vérifiez qu'elle est allumée et à moins de 10 m.");
}

// After each wait: a printer destroyed meanwhile (a failed start-up drops every service) is
// not touched again, and what was running for it ends with this error.
void requireAlive(const QPointer<BluetoothThermalPrinter>& self) {
    if (!self) {
        throw StateError(QStringLiteral("L'imprimante n'est plus disponible."));
    }
}

constexpr std::chrono::milliseconds kCheckPoll{20};

bool isOpen(PrinterState state) {
    return state == PrinterState::connected || state == PrinterState::printing;
}

}  // namespace

BluetoothThermalPrinter::BluetoothThermalPrinter(std::unique_ptr<BluetoothPrinterApi> api,
                                                 QSettings& settings, Clock clock, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_settings(settings), m_clock(std::move(clock)) {
}

BluetoothThermalPrinter::~BluetoothThermalPrinter() = default;

// For example, ".address" gives "tambelio.printer.address".
QString BluetoothThermalPrinter::key(const char* suffix) const {
    return QString::fromLatin1(kKeyPrefix) + QLatin1String(suffix);
}

void BluetoothThermalPrinter::set(PrinterState state) {
    m_state = state;
    // A fault belongs to the connection it was read on.
    if (!isOpen(state)) {
        m_fault.reset();
        m_outOfPaper = false;
    }
    emit updated();
}

// Waits for a connection attempt started by load(); its failure is the state, not an error.
QCoro::Task<void> BluetoothThermalPrinter::connectAndCheck() {
    // load() drops this task, so an exception would have no reader. A printer out of reach has
    // already been recorded as disconnected by ensureConnected().
    try {
        co_await ensureConnected();
        co_await checkStatus();
    } catch (...) {
    }
}

QCoro::Task<void> BluetoothThermalPrinter::checkStatusAfresh() {
    m_api->askStatusAgain();
    co_await checkStatus();
}

QCoro::Task<void> BluetoothThermalPrinter::checkStatus() {
    const QPointer<BluetoothThermalPrinter> self(this);
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    // Waits its turn rather than joining the exchange under way. The flag is tested again after
    // each pause, as another waiter may have taken it first.
    while (m_checking) {
        co_await QCoro::sleepFor(kCheckPoll);
        requireAlive(self);
    }
    // Asking a serial printer in the middle of a job would put the request inside the job.
    if (!m_device || m_state != PrinterState::connected) {
        co_return;
    }
    // Kept for comparison after the wait: an answer from one printer must not be recorded as the
    // fault of another chosen meanwhile.
    const QString address = m_device->address;
    m_checking = true;
    PrinterStatus status;
    try {
        status = co_await api->status();
    } catch (...) {
        // The flag has to be released on failure too, or later checks would poll for ever. The
        // exception may also arrive after this printer is gone, hence the test.
        if (self) {
            m_checking = false;
        }
        throw;
    }
    requireAlive(self);
    m_checking = false;
    // The printer may have been forgotten, changed or lost meanwhile.
    if (!m_device || m_device->address != address || !isOpen(m_state)) {
        co_return;
    }
    // An unknown status clears the fault, and m_outOfPaper with it. Paper end blocks a job only
    // when the answer is live: known and live sets both members; known but not live shows the
    // fault and lets the job go.
    const std::optional<PrinterFault> fault = status.known ? status.fault : std::nullopt;
    m_outOfPaper = status.live && fault == PrinterFault::paperEnd;
    if (fault != m_fault) {
        m_fault = fault;
        emit updated();
    }
}

QCoro::Task<void> BluetoothThermalPrinter::load() {
    const QVariant address = m_settings.value(key(".address"));
    const QVariant paper = m_settings.value(key(".paper"));
    // Set before the address is tested, so the paper width applies even with no printer chosen; a
    // missing key is passed as nullopt.
    m_paper = paperWidthFromName(paper.isValid() ? std::optional<QString>(paper.toString())
                                                 : std::nullopt);
    if (!address.isValid()) {
        set(PrinterState::notConfigured);
        co_return;
    }
    m_device = BtDevice{m_settings.value(key(".name"), QStringLiteral("Imprimante")).toString(),
                        address.toString()};
    set(PrinterState::disconnected);
    // Started, not waited for: a printer that is off must not hold the start.
    connectAndCheck();
}

QCoro::Task<void> BluetoothThermalPrinter::checkBluetooth() {
    // Held across the waits: the back-end outlives them even when this printer does not.
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    // Results are taken into variables first: g++ 12 miscompiles a co_await inside a
    // condition when the coroutine later waits again.
    const bool permitted = co_await api->permissionGranted();
    if (!permitted) {
        throw PrinterException(kPermissionRefused);
    }
    // Asked again, as the check that the radio is on.
    const bool radioOn = co_await api->permissionGranted();
    if (!radioOn) {
        throw PrinterException(kBluetoothOff);
    }
}

QCoro::Task<void> BluetoothThermalPrinter::ensureConnected() {
    if (!m_device) {
        throw PrinterException(QStringLiteral("Aucune imprimante choisie. Ouvrez ") +
                               m_settingsTab + QStringLiteral(" › Imprimante."));
    }
    const QPointer<BluetoothThermalPrinter> self(this);
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    co_await checkBluetooth();
    requireAlive(self);
    const bool open = co_await api->isConnected();
    requireAlive(self);
    if (open) {
        // A retry inside a job may find the link still up; the state then stays printing.
        if (m_state != PrinterState::printing) {
            set(PrinterState::connected);
        }
        co_return;
    }
    set(PrinterState::connecting);
    // Copied, since forget() or select() may change m_device during the waits below.
    const BtDevice device = *m_device;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool connected = co_await api->connect(device.address);
        requireAlive(self);
        if (connected) {
            set(PrinterState::connected);
            co_return;
        }
        co_await QCoro::sleepFor(m_retryPause);
        requireAlive(self);
    }
    set(PrinterState::disconnected);
    throw PrinterException(unreachable(device.name));
}

QCoro::Task<std::vector<BtDevice>> BluetoothThermalPrinter::pairedDevices() {
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    co_await checkBluetooth();
    std::vector<BtDevice> devices = co_await api->pairedDevices();
    co_return devices;
}

QCoro::Task<void> BluetoothThermalPrinter::select(BtDevice device) {
    const QPointer<BluetoothThermalPrinter> self(this);
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    co_await checkBluetooth();
    requireAlive(self);
    m_device = device;
    m_settings.setValue(key(".address"), device.address);
    m_settings.setValue(key(".name"), device.name);
    m_settings.setValue(key(".paper"), name(m_paper));
    m_settings.sync();
    try {
        // The previous link has to be closed first: ensureConnected() takes an open link as the
        // wanted one and would not connect to the new device.
        const bool open = co_await api->isConnected();
        if (open) {
            co_await api->disconnect();
        }
    } catch (...) {
        // Releasing the previous printer is best effort.
    }
    requireAlive(self);
    set(PrinterState::disconnected);
    co_await ensureConnected();
    co_await checkStatus();
}

QCoro::Task<void> BluetoothThermalPrinter::forget() {
    // Removed before the wait, so the choice is gone from the settings even if the disconnection
    // fails or this printer is destroyed meanwhile.
    m_settings.remove(key(".address"));
    m_settings.remove(key(".name"));
    m_settings.sync();
    const QPointer<BluetoothThermalPrinter> self(this);
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    try {
        co_await api->disconnect();
    } catch (...) {
    }
    requireAlive(self);
    m_device.reset();
    set(PrinterState::notConfigured);
}

void BluetoothThermalPrinter::setPaper(PaperWidth paper) {
    m_paper = paper;
    m_settings.setValue(key(".paper"), name(paper));
    m_settings.sync();
    emit updated();
}

// Asks the back-end instead of assuming, as the job may have ended because the link dropped.
QCoro::Task<void> BluetoothThermalPrinter::settleAfterJob() {
    const QPointer<BluetoothThermalPrinter> self(this);
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    const bool open = co_await api->isConnected();
    requireAlive(self);
    set(open ? PrinterState::connected : PrinterState::disconnected);
}

QCoro::Task<void> BluetoothThermalPrinter::printTickets(std::vector<TicketDocument> documents) {
    const QPointer<BluetoothThermalPrinter> self(this);
    const std::shared_ptr<BluetoothPrinterApi> api = m_api;
    co_await ensureConnected();
    co_await checkStatus();
    requireAlive(self);
    if (m_outOfPaper) {
        throw PrinterException(kPaperEnd);
    }
    set(PrinterState::printing);
    // Held until the state is settled: C++ does not allow co_await inside a catch block, and the
    // caller should not get the error while the state still says printing.
    std::exception_ptr failure;
    try {
        const EscPosTicketEncoder encoder(m_paper);
        // With three tickets and a refused second one, the first is not sent again; the second is
        // sent once more after reconnecting, and if that is refused too the third is not sent. A
        // write that throws ends the job with no retry.
        for (const TicketDocument& document : documents) {
            const bool written = co_await api->write(encoder.encode(document));
            requireAlive(self);
            if (written) {
                continue;
            }
            // One reconnection and one more try for this ticket.
            co_await ensureConnected();
            const bool retried = co_await api->write(encoder.encode(document));
            if (!retried) {
                throw PrinterException(kInterrupted);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    requireAlive(self);
    co_await settleAfterJob();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<std::optional<QString>> BluetoothThermalPrinter::tryPrintTickets(
    std::vector<TicketDocument> documents) {
    std::optional<QString> failure;
    // An empty result means that the whole job was written. Exceptions not derived from
    // std::exception still pass through.
    try {
        QCoro::Task<void> job = printTickets(std::move(documents));
        co_await std::move(job);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    co_return failure;
}

TicketDocument BluetoothThermalPrinter::testTicket(const QString& parkingName) const {
    ParkingSession stay;
    stay.vehicleType = VehicleType::moto;
    stay.ticketNumber = QStringLiteral("PK-TEST");
    stay.enteredAt = m_clock();
    stay.licensePlate = QStringLiteral("11 AB 2345");
    stay.plateCaptureMethod = PlateCaptureMethod::manual;
    stay.plateVerified = true;
    ParkingSettings settings;
    settings.parkingName = parkingName;
    settings.prices = Parking::defaultPrices();
    // Goes through TicketBuilder as a vehicle ticket, then gains a centred line, "TEST 58 mm OK"
    // for the default width, and has its footer replaced.
    TicketDocument document = TicketBuilder(settings).buildVehicle(stay);
    document.lines.push_back(
        TicketLine{.text = QStringLiteral("TEST ") + label(m_paper) + QStringLiteral(" OK"),
                   .align = TicketAlign::center});
    document.footer = {
        TicketLine{.text = QStringLiteral("IMPRIMANTE PRETE"), .align = TicketAlign::center}};
    return document;
}

// The name is taken by value: a coroutine keeps its own copy of such a parameter, while a
// reference could dangle after a wait.
QCoro::Task<void> BluetoothThermalPrinter::printTest(QString parkingName) {
    std::vector<TicketDocument> documents;
    documents.push_back(testTicket(parkingName));
    co_await printTickets(std::move(documents));
}

}  // namespace tambelio
