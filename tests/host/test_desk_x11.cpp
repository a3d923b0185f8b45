// The real program on a real X server used as a person does, with the mouse (XTest events
// through the X server) and the keyboard: clicks inside the scrolling home page at every
// display scale, and a window that fits a small screen. The program reports the page in front
// and where its actions are (TAMBELIO_PAGE_REPORT).

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/auth.h"
#include "core/local_date_time.h"
#include "core/park_database.h"
#include "core/park_session_store.h"
#include "core/park_store.h"

// Last: Xlib's macros.
#include "x_server.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// An installation as a guard finds it in the morning: a parking with its prices, an
// administrator (PIN 1234) and a motorbike that came in a minute ago.
void seedDatabase(const QString& path) {
    std::unique_ptr<SQLite::Database> db = openParkDatabase(path);
    ParkStore store(*db);
    const LocalDateTime now = LocalDateTime::now();
    AuthService auth(store, [] { return LocalDateTime::now(); });
    auth.createUser(QStringLiteral("Awa"), QStringLiteral("1234"), UserRole::admin);
    const Parking parking = store.createParking(QStringLiteral("Parking Central"), now);
    store.setActiveParking(parking.id);
    ParkSessionStore sessions(*db, parking, store.deviceId(), store.deviceLetter(),
                              QStringLiteral("Awa"));
    ParkingSession stay;
    stay.parkingId = parking.id;
    stay.enteredBy = QStringLiteral("Awa");
    stay.vehicleType = VehicleType::moto;
    stay.ticketNumber = sessions.nextTicketBase();
    stay.enteredAt = now - std::chrono::minutes(1);
    stay.price = parking.prices.get(VehicleType::moto).value_or(0);
    stay.licensePlate = QStringLiteral("AB-123-CD");
    sessions.save(stay);
}

// What the program reports: the page in front and its actions' places on the screen.
struct Report {
    QString page;
    QMap<QString, QRect> actions;

    // The first action whose name starts with `prefix`.
    QString actionStarting(const QString& prefix) const {
        for (auto it = actions.begin(); it != actions.end(); ++it) {
            if (it.key().startsWith(prefix)) {
                return it.key();
            }
        }
        return {};
    }
};

// The page called `page`, or starting with it when it ends with '-' ("shell-" + user id).
bool isPage(const Report& report, const QString& page) {
    return report.page == page || (page.endsWith(u'-') && report.page.startsWith(page));
}

Report readReport(const QString& path) {
    Report report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return report;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2 && parts[0] == u"page") {
            report.page = parts[1];
        } else if (parts.size() == 5) {
            report.actions.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(),
                                                  parts[3].toInt(), parts[4].toInt()));
        }
    }
    return report;
}

// The real program on its own X server and data folder.
class Desk {
public:
    bool start(const QString& screen, const QString& scale, QString& error) {
        if (!m_home.isValid() || !QDir(m_home.path()).mkpath(QStringLiteral("TAMBELIO"))) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        seedDatabase(m_home.filePath(QStringLiteral("TAMBELIO/tambelio.db")));
        if (!m_x.start(screen, error)) {
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR",
              "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_x.displayName());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
        env.insert(QStringLiteral("TAMBELIO_PAGE_REPORT"), reportPath());
        m_program.setProcessEnvironment(env);
        m_program.start(qEnvironmentVariable("TAMBELIO_BUILD_DIR") + QStringLiteral("/tambelio"));
        if (!m_program.waitForStarted(10000)) {
            error = m_program.errorString();
            return false;
        }
        return true;
    }

    ~Desk() {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(10000)) {
                m_program.kill();
                m_program.waitForFinished(10000);
            }
        }
        m_x.stop();
    }

    Display* display() const { return m_x.display(); }
    QString reportPath() const { return m_home.filePath(QStringLiteral("page.txt")); }
    QString stderrText() { return QString::fromLocal8Bit(m_program.readAllStandardError()); }

    // The report once `wanted` holds for it; the last one read after `timeoutMs` otherwise.
    Report waitFor(const std::function<bool(const Report&)>& wanted, int timeoutMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        Report report;
        while (clock.elapsed() < timeoutMs && m_program.state() == QProcess::Running) {
            report = readReport(reportPath());
            if (wanted(report)) {
                return report;
            }
            QTest::qWait(50);
        }
        return report;
    }

    // The page called `page` (or starting with it, for the shell) showing `action`.
    Report waitForPage(const QString& page, const QString& action = {}) {
        return waitFor([&](const Report& r) {
            return isPage(r, page) && (action.isEmpty() || r.actions.contains(action));
        });
    }

    // A click of the left button at the centre of `rect`, as a mouse does.
    void click(const QRect& rect) {
        const QPoint centre = rect.center();
        XTestFakeMotionEvent(display(), 0, centre.x(), centre.y(), CurrentTime);
        XSync(display(), False);
        QTest::qWait(30);
        XTestFakeButtonEvent(display(), 1, True, CurrentTime);
        XSync(display(), False);
        QTest::qWait(60);
        XTestFakeButtonEvent(display(), 1, False, CurrentTime);
        XSync(display(), False);
    }

    void press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display(), key);
        XTestFakeKeyEvent(display(), code, True, CurrentTime);
        XSync(display(), False);
        QTest::qWait(30);
        XTestFakeKeyEvent(display(), code, False, CurrentTime);
        XSync(display(), False);
    }

private:
    QTemporaryDir m_home;
    XServer m_x;
    QProcess m_program;
};

QString describe(const Report& report) {
    return QStringLiteral("page \"%1\" with %2").arg(report.page, report.actions.keys().join(u' '));
}

// Empty once a click on `action` of the page reported has brought up the page `opens` (a
// prefix when it ends with '-'); what went wrong otherwise.
QString clickOpens(Desk& desk, const Report& report, const QString& action, const QString& opens) {
    if (!report.actions.contains(action)) {
        return QStringLiteral("no %1 on ").arg(action) + describe(report);
    }
    desk.click(report.actions.value(action));
    const Report opened = desk.waitForPage(opens);
    if (!isPage(opened, opens)) {
        return QStringLiteral("%1 did not open %2: ").arg(action, opens) + describe(opened) +
               desk.stderrText();
    }
    return {};
}

// Signs Awa in with the mouse: her name, then her PIN on the pad. Empty once done.
QString signIn(Desk& desk) {
    const Report login = desk.waitForPage(QStringLiteral("login"), QStringLiteral("user-Awa"));
    if (QString failure =
            clickOpens(desk, login, QStringLiteral("user-Awa"), QStringLiteral("login"));
        !failure.isEmpty()) {
        return failure;
    }
    const Report pad = desk.waitForPage(QStringLiteral("login"), QStringLiteral("pin-4"));
    for (const QChar digit : QStringLiteral("123")) {
        const QString key = QStringLiteral("pin-") + digit;
        if (!pad.actions.contains(key)) {
            return QStringLiteral("no %1 on ").arg(key) + describe(pad);
        }
        desk.click(pad.actions.value(key));
    }
    return clickOpens(desk, pad, QStringLiteral("pin-4"), QStringLiteral("shell-"));
}

#define VERIFY_DONE(step)                                 \
    do {                                                  \
        const QString failure = (step);                   \
        QVERIFY2(failure.isEmpty(), qPrintable(failure)); \
    } while (false)

}  // namespace

class DeskX11Test : public QObject {
    Q_OBJECT

private slots:
    void clicksInTheHomePageOpenTheirPages_data();
    void clicksInTheHomePageOpenTheirPages();
    void theWindowFitsASmallScreen();
};

void DeskX11Test::clicksInTheHomePageOpenTheirPages_data() {
    QTest::addColumn<QString>("scale");
    QTest::newRow("100 %") << "1";
    QTest::newRow("125 %") << "1.25";
    QTest::newRow("150 %") << "1.5";
    QTest::newRow("200 %") << "2";
}

void DeskX11Test::clicksInTheHomePageOpenTheirPages() {
    QFETCH(QString, scale);
    Desk desk;
    QString error;
    // Room for the whole window at 200 %.
    QVERIFY2(desk.start(QStringLiteral("2560x2048x24"), scale, error), qPrintable(error));
    VERIFY_DONE(signIn(desk));

    const QString shell = QStringLiteral("shell-");
    Report home = desk.waitForPage(shell, QStringLiteral("open-scan"));
    VERIFY_DONE(
        clickOpens(desk, home, QStringLiteral("vehicle-moto"), QStringLiteral("vehicle-entry")));
    desk.press(XK_Escape);

    home = desk.waitForPage(shell, QStringLiteral("open-scan"));
    VERIFY_DONE(clickOpens(desk, home, QStringLiteral("open-scan"), QStringLiteral("scan-screen")));
    desk.press(XK_Escape);

    home = desk.waitForPage(shell, QStringLiteral("open-scan"));
    const QString recent = home.actionStarting(QStringLiteral("recent-"));
    QVERIFY2(!recent.isEmpty(), qPrintable(describe(home)));
    VERIFY_DONE(clickOpens(desk, home, recent, QStringLiteral("session-sheet")));
    desk.press(XK_Escape);
    home = desk.waitForPage(shell, QStringLiteral("open-scan"));
    QVERIFY(!home.page.isEmpty());

    // The history's chips lie in a strip that drags sideways: a click still picks one.
    QVERIFY2(home.actions.contains(QStringLiteral("tab-history")), qPrintable(describe(home)));
    desk.click(home.actions.value(QStringLiteral("tab-history")));
    const Report history = desk.waitForPage(shell, QStringLiteral("preset-custom"));
    VERIFY_DONE(
        clickOpens(desk, history, QStringLiteral("preset-custom"), QStringLiteral("date-range")));
    desk.press(XK_Escape);
    QVERIFY(!desk.waitForPage(shell, QStringLiteral("preset-custom")).page.isEmpty());
}

void DeskX11Test::theWindowFitsASmallScreen() {
    Desk desk;
    QString error;
    QVERIFY2(desk.start(QStringLiteral("1280x720x24"), QStringLiteral("1.5"), error),
             qPrintable(error));
    VERIFY_DONE(signIn(desk));
    const Report home = desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("tab-home"));

    const QRect screen(0, 0, 1280, 720);
    const QList<TopLevel> windows = mappedTopLevels(desk.display(), "TAMBELIO");
    QCOMPARE(windows.size(), 1);
    // 560 × 940 at 150 % is 840 × 1410: the window takes the screen's height instead.
    QCOMPARE(windows.first().geometry, QRect(90, 0, 840, 720));
    QVERIFY(screen.contains(windows.first().geometry));
    for (const QString& tab :
         {QStringLiteral("tab-home"), QStringLiteral("tab-inside"), QStringLiteral("tab-history"),
          QStringLiteral("tab-reports"), QStringLiteral("tab-settings")}) {
        QVERIFY2(home.actions.contains(tab), qPrintable(tab + u' ' + describe(home)));
        QVERIFY2(screen.contains(home.actions.value(tab)), qPrintable(tab));
    }
    // And the tab bar answers: the vehicles inside show with their filter chips.
    desk.click(home.actions.value(QStringLiteral("tab-inside")));
    const Report inside = desk.waitForPage(QStringLiteral("shell-"), QStringLiteral("chip-all"));
    QVERIFY2(inside.actions.contains(QStringLiteral("chip-all")), qPrintable(describe(inside)));
}

QTEST_GUILESS_MAIN(DeskX11Test)
#include "test_desk_x11.moc"
