// The real program on a real X server used as a person does, with the mouse (XTest events
// through the X server) and the keyboard: clicks inside the scrolling home page at every
// display scale, and a window that fits a small screen. The program reports the page in front
// and where its actions are (TAMBELIO_PAGE_REPORT).

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "core/auth.h"
#include "core/local_date_time.h"
#include "core/park_database.h"
#include "core/park_session_store.h"
#include "core/park_store.h"

// Last: Xlib's macros.
#include "desk_driver.h"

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

// The Linux build on `desk`'s X server at `scale`, over a seeded data folder of its own.
bool startProgram(Desk& desk, const QString& screen, const QString& scale, QString& error) {
    if (!QDir(desk.folder()).mkpath(QStringLiteral("TAMBELIO"))) {
        error = QStringLiteral("no data folder");
        return false;
    }
    seedDatabase(desk.folder() + QStringLiteral("/TAMBELIO/tambelio.db"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), desk.folder());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), desk.folder());
    // The documents folder (exports, backups) too.
    env.insert(QStringLiteral("HOME"), desk.folder());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + desk.folder() + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("TAMBELIO_PAGE_REPORT"), desk.reportPath());
    return desk.start(screen,
                      qEnvironmentVariable("TAMBELIO_BUILD_DIR") + QStringLiteral("/tambelio"), {},
                      env, error);
}

QString signIn(Desk& desk) {
    return signIn(desk, QStringLiteral("Awa"), QStringLiteral("1234"));
}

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
    QVERIFY2(startProgram(desk, QStringLiteral("2560x2048x24"), scale, error), qPrintable(error));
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
    QVERIFY2(startProgram(desk, QStringLiteral("1280x720x24"), QStringLiteral("1.5"), error),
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
