// The Windows build as an owner installs it, used under Wine as a person uses it. First day: the
// setup wizard walked with the mouse and the keyboard to the sign-in screen, the administrator
// signed in, the receipt printer chosen among the Windows spooler's printers, a motorbike entered
// and its client ticket printed through winspool to a receipt printer behind a private CUPS queue,
// then the synchronisation set up against a local server that speaks the GitHub API. Second start:
// the token protected by DPAPI is read back (the push after an entry carries it), and a serial
// printer on COM5 (a pseudo-terminal) answers the status request and prints the next ticket. Both
// jobs' bytes must be those the Linux build sends for the same stays.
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

#include "answering_terminal.h"
#include "core/park_database.h"
#include "core/park_session_store.h"
#include "core/park_store.h"
#include "cups_fixture.h"
#include "support/github_server.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/escpos_status.h"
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
const QString kRepo = QStringLiteral("awa/donnees");
const QString kToken = QStringLiteral("JetonDeTest0123456789");
const QString kComPort = QStringLiteral("COM5");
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

// Runs a Wine program in the prefix and waits for it; its output when it fails, else empty.
QString runWine(const QStringList& arguments) {
    QProcess wine;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    wine.setProcessEnvironment(env);
    wine.setProcessChannelMode(QProcess::MergedChannels);
    wine.start(kWine, arguments);
    if (!wine.waitForFinished(60000) || wine.exitCode() != 0) {
        return arguments.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(wine.readAll());
    }
    return {};
}

// Stops the prefix's wineserver and waits until it has gone.
void stopWineServer() {
    const QString server = QStringLiteral("/usr/lib/wine/wineserver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix());
    for (const QString& option : {QStringLiteral("-k"), QStringLiteral("-w")}) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(server, {option});
        process.waitForFinished(30000);
    }
}

// Every request the server answered, one line each.
QString requestLines(const GitHubServer& server) {
    QStringList lines;
    for (const GitHubRequest& request : server.requests()) {
        lines << QStringLiteral("%1 %2 %3")
                     .arg(QString::fromLatin1(request.method), request.path())
                     .arg(request.status);
    }
    return lines.join(u'\n');
}

// The commits that carried the token, so far.
qsizetype authorisedWrites(const GitHubServer& server) {
    qsizetype writes = 0;
    for (const GitHubRequest& request : server.requests()) {
        writes += !request.written.isEmpty() && request.status / 100 == 2 &&
                  request.header("Authorization") == "Bearer " + kToken.toLatin1();
    }
    return writes;
}

}  // namespace

class WineDeskTest : public QObject {
    Q_OBJECT

    CupsScheduler m_cups;
    RawPrinterListener m_listener;
    AnsweringTerminal m_com;
    GitHubServer m_github{kRepo, kToken.toLatin1()};
    QByteArray m_comJob;  // what the Windows build sent to COM5, status requests included

    QProcessEnvironment wineEnvironment(const Desk& desk) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), prefix());
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        // Wine's spooler lists the queues of this scheduler only.
        env.insert(QStringLiteral("CUPS_SERVER"), m_cups.socketPath());
        env.insert(QStringLiteral("TAMBELIO_GITHUB_API"), m_github.baseUrl());
        // Z: is the Unix root in every Wine prefix.
        env.insert(QStringLiteral("TAMBELIO_PAGE_REPORT"),
                   QStringLiteral("Z:") + desk.reportPath());
        return env;
    }

    // The stays of the program's own file, the only parking's, in ticket order.
    std::vector<ParkingSession> staysOfTheProgram(Parking& parking) {
        const QString database = dataFolder() + QStringLiteral("/tambelio.db");
        if (!QFile::exists(database)) {
            qWarning("no %s", qPrintable(database));
            return {};
        }
        std::unique_ptr<SQLite::Database> db = openParkDatabase(database);
        ParkStore store(*db);
        const std::vector<Parking> parkings = store.parkings();
        if (parkings.size() != 1) {
            return {};
        }
        parking = parkings.front();
        ParkSessionStore sessions(*db, parking, store.deviceId(), store.deviceLetter(),
                                  QStringLiteral("Awa"));
        std::vector<ParkingSession> inside = sessions.inside();
        std::sort(inside.begin(), inside.end(),
                  [](const auto& a, const auto& b) { return a.ticketNumber < b.ticketNumber; });
        return inside;
    }

    // A motorbike entered from home, its client ticket printed.
    QString enterMotorbike(Desk& desk, const QString& plate) {
        const Report ready = desk.waitFor([](const Report& r) {
            return isPage(r, QStringLiteral("shell-")) &&
                   r.actions.contains(QStringLiteral("vehicle-moto")) &&
                   !r.actions.contains(QStringLiteral("printer-choose"));
        });
        const QString entry = QStringLiteral("vehicle-entry");
        for (QString failure : {clickOpens(desk, ready, QStringLiteral("vehicle-moto"), entry),
                                clickWhenShown(desk, entry, QStringLiteral("plate-field"))}) {
            if (!failure.isEmpty()) {
                return failure;
            }
        }
        desk.type(plate);
        if (QString failure = clickWhenShown(desk, entry, QStringLiteral("helmet-0"));
            !failure.isEmpty()) {
            return failure;
        }
        return clickWhenShown(desk, entry, QStringLiteral("save-print"));
    }

    // Picks `device` in the printer settings opened from `page`'s `action`, then goes back.
    QString choosePrinter(Desk& desk, const Report& page, const QString& action,
                          const QString& device, const char* picture = nullptr) {
        if (QString failure = clickOpens(desk, page, action, QStringLiteral("printer-settings"));
            !failure.isEmpty()) {
            return failure;
        }
        const Report printers = desk.waitForPage(QStringLiteral("printer-settings"), device, 30000);
        if (!printers.actions.contains(device)) {
            return QStringLiteral("no %1 on ").arg(device) + describe(printers);
        }
        desk.click(printers.actions.value(device));
        QTest::qWait(1500);
        if (picture != nullptr) {
            screenshot(desk, picture);
        }
        desk.press(XK_Escape);
        return {};
    }

private slots:
    void initTestCase() {
        if (prefix().isEmpty()) {
            QSKIP("TAMBELIO_WINE_PREFIX is not set: run scripts/win/test.sh");
        }
        QCOMPARE(m_cups.start(), QString());
        QVERIFY(m_listener.listening());
        QCOMPARE(m_cups.addRawQueue(kQueue, m_listener.port()), QString());
        QVERIFY(m_cups.useInThisProcess());
        QVERIFY(m_github.start());
        // A serial receipt printer, online with paper: Wine's mount manager links COM5 to the
        // terminal and lists it in the registry's serial ports when its server starts again.
        QVERIFY(m_com.ok());
        m_com.answer(2, 0x12);
        m_com.answer(4, 0x12);
        QCOMPARE(runWine({QStringLiteral("reg"), QStringLiteral("add"),
                          QStringLiteral("HKLM\\Software\\Wine\\Ports"), QStringLiteral("/v"),
                          kComPort, QStringLiteral("/d"), m_com.slavePath(), QStringLiteral("/f")}),
                 QString());
        stopWineServer();
    }

    void firstDayOnWindows() {
        Desk desk;
        QString error;
        QVERIFY2(desk.start(QStringLiteral("1366x768x24"), kWine, {kProgram}, wineEnvironment(desk),
                            error),
                 qPrintable(error));

        // The wizard: welcome, parking, administrator, PIN twice.
        const Report welcome =
            desk.waitForPage(QStringLiteral("setup"), QStringLiteral("setup-start"), kWineStartMs);
        QVERIFY2(welcome.actions.contains(QStringLiteral("setup-start")),
                 qPrintable(describe(welcome) + desk.stderrText()));
        QTest::qWait(1000);  // the page's entrance, played out for the picture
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

        // The spooler's printers, the CUPS queue among them; COM5 listed as a serial port.
        const QString queue = QStringLiteral("device-printer:") + kQueue;
        VERIFY_DONE(
            choosePrinter(desk, home, QStringLiteral("printer-choose"), queue, "wine-printer"));

        VERIFY_DONE(enterMotorbike(desk, QStringLiteral("AB123CD")));
        const bool printed = QTest::qWaitFor([&] { return m_listener.jobs().size() == 1; }, 30000);
        screenshot(desk, "wine-entry");
        QVERIFY2(printed, qPrintable(describe(readReport(desk.reportPath())) + u'\n' +
                                     m_cups.pendingJobs(kQueue).join(u'\n') + u'\n' +
                                     m_cups.errorLogTail() + desk.stderrText()));

        // The synchronisation set up from the settings: tested, saved, published.
        desk.press(XK_Escape);
        const Report shell =
            desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("tab-settings"));
        desk.click(shell.actions.value(QStringLiteral("tab-settings")));
        const Report settings =
            desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("open-sync"));
        VERIFY_DONE(clickOpens(desk, settings, QStringLiteral("open-sync"),
                               QStringLiteral("sync-settings")));
        const QString sync = QStringLiteral("sync-settings");
        VERIFY_DONE(clickWhenShown(desk, sync, QStringLiteral("sync-repo")));
        desk.type(kRepo);
        VERIFY_DONE(clickWhenShown(desk, sync, QStringLiteral("sync-token")));
        desk.type(kToken);
        VERIFY_DONE(clickWhenShown(desk, sync, QStringLiteral("sync-save")));
        QVERIFY2(QTest::qWaitFor([&] { return authorisedWrites(m_github) > 0; }, 60000),
                 qPrintable(m_github.paths().join(u' ') + desk.stderrText()));
        QTest::qWait(3000);  // the rest of the push
        screenshot(desk, "wine-sync");
        desk.stop();

        // The file holds the token only as DPAPI protected it.
        const QString database = dataFolder() + QStringLiteral("/tambelio.db");
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT value FROM app_meta WHERE key = 'sync_token'");
        QVERIFY(query.executeStep());
        const QByteArray stored = QByteArray::fromStdString(query.getColumn(0).getString());
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(kToken.toLatin1()));
        QVERIFY(!stored.contains(kToken.toLatin1().toBase64()));
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(kToken.toLatin1()));
    }

    void secondStartReadsTheTokenAndPrintsOnCom5() {
        const qsizetype writesBefore = authorisedWrites(m_github);
        Desk desk;
        QString error;
        QVERIFY2(desk.start(QStringLiteral("1366x768x24"), kWine, {kProgram}, wineEnvironment(desk),
                            error),
                 qPrintable(error));
        const Report login = desk.waitForPage(QStringLiteral("login"), {}, kWineStartMs);
        QVERIFY2(isPage(login, QStringLiteral("login")), qPrintable(describe(login)));
        VERIFY_DONE(signIn(desk, QStringLiteral("Awa"), QStringLiteral("1234")));

        // The serial port chosen: the program asks it for its status and reads "online".
        const Report home =
            desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("tab-settings"));
        desk.click(home.actions.value(QStringLiteral("tab-settings")));
        const QString com = QStringLiteral("device-com:") + kComPort;
        const Report settings =
            desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("open-printer"));
        VERIFY_DONE(
            choosePrinter(desk, settings, QStringLiteral("open-printer"), com, "wine-com5"));
        QVERIFY2(m_com.received().contains(escPosStatusRequest()),
                 qPrintable(m_com.received().toHex(' ') + desk.stderrText()));

        const Report back = desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("tab-home"));
        desk.click(back.actions.value(QStringLiteral("tab-home")));
        m_com.clear();
        VERIFY_DONE(enterMotorbike(desk, QStringLiteral("CD456EF")));
        QVERIFY2(QTest::qWaitFor([&] { return m_com.received().contains("\x1d\x56\x42"); }, 30000),
                 qPrintable(m_com.received().toHex(' ') + desk.stderrText()));
        QTest::qWait(1000);
        m_comJob = m_com.received();
        desk.press(XK_Escape);  // back home: the day's data changed

        // The entry's push, 20 s later, with the token DPAPI gave back.
        const bool pushed =
            QTest::qWaitFor([&] { return authorisedWrites(m_github) > writesBefore; }, 90000);
        screenshot(desk, "wine-second-home");
        QVERIFY2(pushed, qPrintable(requestLines(m_github) + u'\n' + desk.stderrText()));
        desk.stop();
    }

    void ticketsAreTheLinuxBuildsBytes() {
        Parking parking;
        const std::vector<ParkingSession> stays = staysOfTheProgram(parking);
        QCOMPARE(stays.size(), std::size_t{2});
        QCOMPARE(parking.name, QStringLiteral("Gare Routiere"));
        QCOMPARE(stays.at(0).licensePlate, QStringLiteral("AB123CD"));
        QCOMPARE(stays.at(1).licensePlate, QStringLiteral("CD456EF"));
        const TicketBuilder tickets(parking.toSettings());

        // The first stay's ticket through the same CUPS queue.
        QTemporaryDir linuxHome;
        QSettings preferences(linuxHome.filePath(QStringLiteral("preferences.ini")),
                              QSettings::IniFormat);
        BluetoothThermalPrinter linuxPrinter(std::make_unique<LinuxPrinterApi>(), preferences,
                                             [] { return LocalDateTime::now(); });
        QCoro::waitFor(linuxPrinter.select({kQueue, QStringLiteral("printer:") + kQueue}));
        QCOMPARE(linuxPrinter.state(), PrinterState::connected);
        QCOMPARE(QCoro::waitFor(linuxPrinter.tryPrintTickets({tickets.buildClient(stays.at(0))})),
                 std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 2, 30000);
        QVERIFY(m_listener.jobs().at(0).contains(stays.at(0).ticketNumber.toLatin1()));
        QCOMPARE(m_listener.jobs().at(0), m_listener.jobs().at(1));

        // The second's through the same terminal, as a serial port.
        QCoro::waitFor(linuxPrinter.select({kComPort, m_com.address()}));
        QCOMPARE(linuxPrinter.state(), PrinterState::connected);
        m_com.clear();
        QCOMPARE(QCoro::waitFor(linuxPrinter.tryPrintTickets({tickets.buildClient(stays.at(1))})),
                 std::nullopt);
        // The whole job, or what came of it, compared below.
        (void)QTest::qWaitFor([&] { return m_com.received().size() >= m_comJob.size(); }, 30000);
        QVERIFY(m_comJob.contains(stays.at(1).ticketNumber.toLatin1()));
        QCOMPARE(m_com.received().toHex(' '), m_comJob.toHex(' '));
    }
};

QTEST_GUILESS_MAIN(WineDeskTest)
#include "test_wine_desk.moc"
