// The Windows build as an owner installs it, used under Wine as a person uses it: the setup
// wizard walked with the mouse and the keyboard to the sign-in screen, the administrator signed
// in, the receipt printer chosen among the Windows spooler's printers, a motorbike entered and its
// client ticket printed through winspool to a receipt printer behind a private CUPS queue. The
// job's bytes must be those the Linux build sends for the same stay.
//
// Runs where TAMBELIO_WINE_PREFIX names a Wine prefix in which the installer ran
// (scripts/win/test.sh); skipped otherwise. TAMBELIO_WINE_SCREENSHOTS=DIR keeps PNGs of the
// wizard and the home screen.

#include <SQLiteCpp/Database.h>

#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include "core/park_database.h"
#include "core/park_session_store.h"
#include "core/park_store.h"
#include "cups_fixture.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/linux_printer.h"
#include "tickets/ticket_document.h"

// Last: Xlib's macros.
#include "desk_driver.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

const QString kQueue = QStringLiteral("Caisse_entree");
const QString kWine = QStringLiteral("/usr/lib/wine/wine64");
const QString kProgram = QStringLiteral("C:\\Program Files\\TAMBELIO\\tambelio.exe");
constexpr int kWineStartMs = 90000;

QString prefix() {
    return qEnvironmentVariable("TAMBELIO_WINE_PREFIX");
}

// %APPDATA%\TAMBELIO of the prefix's only user.
QString dataFolder() {
    const QDir users(prefix() + QStringLiteral("/drive_c/users"));
    for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (user != u"Public") {
            return users.filePath(user) + QStringLiteral("/AppData/Roaming/TAMBELIO");
        }
    }
    return {};
}

void screenshot(Desk& desk, const char* name) {
    const QString folder = qEnvironmentVariable("TAMBELIO_WINE_SCREENSHOTS");
    if (folder.isEmpty()) {
        return;
    }
    Display* display = desk.display();
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return;
    }
    const QImage shot(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                      image->bytes_per_line, QImage::Format_RGB32);
    shot.copy().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
    XDestroyImage(image);
}

// Clicks `action` once the page `page` shows it. Empty once done, else why.
QString clickWhenShown(Desk& desk, const QString& page, const QString& action) {
    const Report report = desk.waitForPage(page, action);
    if (!report.actions.contains(action)) {
        return QStringLiteral("no %1 on ").arg(action) + describe(report) + desk.stderrText();
    }
    desk.click(report.actions.value(action));
    return {};
}

// The pad's four digits, clicked.
QString typePin(Desk& desk, const QString& page, const QString& pin) {
    for (const QChar digit : pin) {
        if (QString failure = clickWhenShown(desk, page, QStringLiteral("pin-") + digit);
            !failure.isEmpty()) {
            return failure;
        }
        QTest::qWait(80);
    }
    return {};
}

}  // namespace

class WineDeskTest : public QObject {
    Q_OBJECT

    CupsScheduler m_cups;
    RawPrinterListener m_listener;

private slots:
    void initTestCase() {
        if (prefix().isEmpty()) {
            QSKIP("TAMBELIO_WINE_PREFIX is not set: run scripts/win/test.sh");
        }
        QCOMPARE(m_cups.start(), QString());
        QVERIFY(m_listener.listening());
        QCOMPARE(m_cups.addRawQueue(kQueue, m_listener.port()), QString());
        QVERIFY(m_cups.useInThisProcess());
    }

    void firstDayOnWindows() {
        Desk desk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), prefix());
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        // Wine's spooler lists the queues of this scheduler only.
        env.insert(QStringLiteral("CUPS_SERVER"), m_cups.socketPath());
        // Z: is the Unix root in every Wine prefix.
        env.insert(QStringLiteral("TAMBELIO_PAGE_REPORT"),
                   QStringLiteral("Z:") + desk.reportPath());
        QString error;
        QVERIFY2(desk.start(QStringLiteral("1366x768x24"), kWine, {kProgram}, env, error),
                 qPrintable(error));

        // The wizard: welcome, parking, administrator, PIN twice.
        const Report welcome =
            desk.waitForPage(QStringLiteral("setup"), QStringLiteral("setup-start"), kWineStartMs);
        QVERIFY2(welcome.actions.contains(QStringLiteral("setup-start")),
                 qPrintable(describe(welcome) + desk.stderrText()));
        screenshot(desk, "wine-wizard");
        const QString setup = QStringLiteral("setup");
        VERIFY_DONE(clickWhenShown(desk, setup, QStringLiteral("setup-start")));
        VERIFY_DONE(clickWhenShown(desk, setup, QStringLiteral("setup-parking")));
        desk.type(QStringLiteral("Gare Routiere"));
        VERIFY_DONE(clickWhenShown(desk, setup, QStringLiteral("setup-next-parking")));
        VERIFY_DONE(clickWhenShown(desk, setup, QStringLiteral("setup-admin")));
        desk.type(QStringLiteral("Awa"));
        VERIFY_DONE(clickWhenShown(desk, setup, QStringLiteral("setup-next-admin")));
        VERIFY_DONE(typePin(desk, setup, QStringLiteral("1234")));
        QTest::qWait(600);
        VERIFY_DONE(typePin(desk, setup, QStringLiteral("1234")));

        // The wizard signs its administrator in; out and in again with the mouse, as on Linux.
        const Report first =
            desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("home-logout"), 30000);
        VERIFY_DONE(
            clickOpens(desk, first, QStringLiteral("home-logout"), QStringLiteral("login")));
        VERIFY_DONE(signIn(desk, QStringLiteral("Awa"), QStringLiteral("1234")));
        const Report home =
            desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("printer-choose"));
        QTest::qWait(1000);  // the home screen's entrance, played out for the picture
        screenshot(desk, "wine-home");

        // The spooler's printers, the CUPS queue among them.
        VERIFY_DONE(clickOpens(desk, home, QStringLiteral("printer-choose"),
                               QStringLiteral("printer-settings")));
        const QString device = QStringLiteral("device-printer:") + kQueue;
        const Report printers = desk.waitForPage(QStringLiteral("printer-settings"), device, 30000);
        QVERIFY2(printers.actions.contains(device), qPrintable(describe(printers)));
        desk.click(printers.actions.value(device));
        QTest::qWait(1500);
        screenshot(desk, "wine-printer");
        desk.press(XK_Escape);

        // A motorbike, its client ticket printed.
        const Report ready = desk.waitFor([](const Report& r) {
            return isPage(r, QStringLiteral("shell-")) &&
                   r.actions.contains(QStringLiteral("vehicle-moto")) &&
                   !r.actions.contains(QStringLiteral("printer-choose"));
        });
        VERIFY_DONE(clickOpens(desk, ready, QStringLiteral("vehicle-moto"),
                               QStringLiteral("vehicle-entry")));
        VERIFY_DONE(
            clickWhenShown(desk, QStringLiteral("vehicle-entry"), QStringLiteral("plate-field")));
        desk.type(QStringLiteral("AB123CD"));
        VERIFY_DONE(
            clickWhenShown(desk, QStringLiteral("vehicle-entry"), QStringLiteral("helmet-0")));
        VERIFY_DONE(
            clickWhenShown(desk, QStringLiteral("vehicle-entry"), QStringLiteral("save-print")));
        const bool printed = QTest::qWaitFor([&] { return m_listener.jobs().size() == 1; }, 30000);
        screenshot(desk, "wine-entry");
        QVERIFY2(printed, qPrintable(describe(readReport(desk.reportPath())) + u'\n' +
                                     m_cups.pendingJobs(kQueue).join(u'\n') + u'\n' +
                                     m_cups.errorLogTail() + desk.stderrText()));
        desk.stop();

        // The same stay, read from the program's own file, printed by the Linux build.
        const QString database = dataFolder() + QStringLiteral("/tambelio.db");
        QVERIFY2(QFile::exists(database), qPrintable(database));
        std::unique_ptr<SQLite::Database> db = openParkDatabase(database);
        ParkStore store(*db);
        const std::vector<Parking> parkings = store.parkings();
        QCOMPARE(parkings.size(), std::size_t{1});
        QCOMPARE(parkings.front().name, QStringLiteral("Gare Routiere"));
        ParkSessionStore sessions(*db, parkings.front(), store.deviceId(), store.deviceLetter(),
                                  QStringLiteral("Awa"));
        const std::vector<ParkingSession> inside = sessions.inside();
        QCOMPARE(inside.size(), std::size_t{1});
        QCOMPARE(inside.front().licensePlate, QStringLiteral("AB123CD"));

        QTemporaryDir linuxHome;
        QSettings preferences(linuxHome.filePath(QStringLiteral("preferences.ini")),
                              QSettings::IniFormat);
        BluetoothThermalPrinter linuxPrinter(std::make_unique<LinuxPrinterApi>(), preferences,
                                             [] { return LocalDateTime::now(); });
        QCoro::waitFor(linuxPrinter.select({kQueue, QStringLiteral("printer:") + kQueue}));
        QCOMPARE(linuxPrinter.state(), PrinterState::connected);
        const std::optional<QString> failure = QCoro::waitFor(linuxPrinter.tryPrintTickets(
            {TicketBuilder(parkings.front().toSettings()).buildClient(inside.front())}));
        QCOMPARE(failure, std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 2, 30000);
        QVERIFY(m_listener.jobs().at(0).contains(inside.front().ticketNumber.toLatin1()));
        QCOMPARE(m_listener.jobs().at(0), m_listener.jobs().at(1));
    }
};

QTEST_GUILESS_MAIN(WineDeskTest)
#include "test_wine_desk.moc"
