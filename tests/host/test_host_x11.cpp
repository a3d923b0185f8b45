// The real program with the real app module on a real X server (Xvfb, no window manager):
// its window as the X server sees it, closing it as a window manager does, and the database
// it leaves behind.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sqlite3.h>

// Last: Xlib's macros.
#include "x_server.h"

using namespace tambelio::testing;

namespace {

// A window without the WM_PROTOCOLS property makes XGetWMProtocols return zero, which counts as
// not advertised. A window that does not list WM_DELETE_WINDOW has not agreed to handle the close
// message sent later in the test, so this is checked first.
bool advertisesDeleteWindow(Display* display, Window window) {
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            found = found || protocols[i] == deleteWindow;
        }
        // Xlib allocates the atom list, so it is released here, after the last read of it.
        XFree(protocols);
    }
    return found;
}

bool hasIcon(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    // Offset 0 and length 4 ask for at most four 32-bit items: width, height and the first two
    // pixels. That is enough to tell an icon from an empty property without fetching the whole
    // image. A missing property still returns Success, but with no items, so the count decides.
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &rest, &data);
    // Width, height, then pixels.
    const bool present = status == Success && data != nullptr && count > 2 &&
                         reinterpret_cast<const unsigned long*>(data)[0] > 0;
    if (data != nullptr) {
        XFree(data);
    }
    return present;
}

// What the user's click on the close button makes a window manager send.
void closeLikeAWindowManager(Display* display, Window window) {
    // Zero-initialised, so the data slots not set below go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request in this process. Without the flush it could stay there
    // while the test waits for the program to exit.
    XFlush(display);
}

// A read-only look at a SQLite file; never creates it.
class Db {
public:
    explicit Db(const QString& path) {
        // Without the create flag a missing file makes the open fail. SQLite normally hands back a
        // handle even then, so it is closed before being reset to null, the value isOpen() and
        // rows() test for.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // The program may hold a lock while it writes. Waiting up to 2 s avoids a busy error,
        // which would look like an empty result.
        sqlite3_busy_timeout(m_db, 2000);
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Each row's columns joined by '|'; empty on failure.
    QStringList rows(const char* sql) const {
        QStringList out;
        sqlite3_stmt* statement = nullptr;
        if (m_db == nullptr ||
            sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // A NULL column comes back as a null pointer, which fromUtf8 turns into an empty
                // string, so it still takes its place between the separators.
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            }
            out << columns.join(u'|');
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Builds the older file the program has to upgrade: one table of six columns, three stays and
// user_version 1. The parent folder must already exist, as SQLite creates the file but not its
// directory; init() makes it.
bool writeVersion1Database(const QString& path) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    ok =
        ok && sqlite3_exec(db,
                           "CREATE TABLE parking_sessions ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "ticket_number TEXT NOT NULL, "
                           "vehicle_type TEXT NOT NULL, "
                           "entered_at TEXT NOT NULL, "
                           "helmet_count INTEGER NOT NULL DEFAULT 0, "
                           "amount INTEGER NOT NULL DEFAULT 0);"
                           "INSERT INTO parking_sessions "
                           "(ticket_number, vehicle_type, entered_at, helmet_count, amount) VALUES "
                           "('M-0001', 'MOTO', '2024-03-01T08:15:00', 2, 300),"
                           "('V-0002', 'VOITURE', '2024-03-01T09:40:00', 0, 500),"
                           "('M-0003', 'MOTO', '2024-03-02T17:05:00', 1, 200);"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too, since a failed open can still leave a handle.
    sqlite3_close(db);
    return ok;
}

// The inserted rows in the form Db::rows() gives them. The ids 1 to 3 come from AUTOINCREMENT on a
// new table, and the column order must match the final SELECT of the test.
const QStringList kVersion1Rows{
    QStringLiteral("1|M-0001|MOTO|2024-03-01T08:15:00|2|300"),
    QStringLiteral("2|V-0002|VOITURE|2024-03-01T09:40:00|0|500"),
    QStringLiteral("3|M-0003|MOTO|2024-03-02T17:05:00|1|200"),
};

// Asks politely first, then kills after 10 s. Returns at once if the program has already ended, so
// cleanup can call it after a passing row as well as after a failed check.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

}  // namespace

class HostX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensClosesAndLeavesTheDatabase_data();
    void opensClosesAndLeavesTheDatabase();

private:
    void startProgram();
    // The program's window once mapped; 0 after `timeoutMs`.
    TopLevel waitForWindow(int timeoutMs);
    // True once the database is at version 2.
    bool waitForDatabase(int timeoutMs);
    QString details();

    // One X server serves all the data rows, while the home folder is new for each. Members are
    // destroyed in reverse order, so the process goes before its folder and the server.
    XServer m_x;
    QString m_displayName;
    Display* m_display = nullptr;

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_database;
    QProcess m_program;
};

void HostX11Test::initTestCase() {
    // The screen is big enough for the window at 150 %.
    QString error;
    QVERIFY2(m_x.start(QStringLiteral("1920x1600x24"), error), qPrintable(error));
    m_displayName = m_x.displayName();
    m_display = m_x.display();
}

void HostX11Test::cleanupTestCase() {
    // The program is a client of this server, so it is stopped first.
    stop(m_program);
    m_display = nullptr;
    m_x.stop();
}

void HostX11Test::init() {
    // Replacing the pointer also deletes the previous row's folder, so no row sees another's
    // database.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Created ahead of the program because the version 1 file is written here before it starts.
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("TAMBELIO")));
    m_database = m_home->filePath(QStringLiteral("TAMBELIO/tambelio.db"));
}

void HostX11Test::cleanup() {
    // Runs after a failed check too, when the program may still be open.
    stop(m_program);
    if (m_display != nullptr) {
        // The property belongs to the root window and outlives the program. Left in place, it
        // would scale the windows of later rows.
        XDeleteProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER);
        XSync(m_display, False);
    }
}

// Reading empties the buffer, so text returned once does not appear in a later call.
QString HostX11Test::details() {
    return QStringLiteral("\nprogram stderr:\n") +
           QString::fromLocal8Bit(m_program.readAllStandardError());
}

void HostX11Test::startProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    // Puts the program's data under the temporary folder, which is where m_database expects
    // TAMBELIO/tambelio.db.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->path());
    // The documents folder (exports, backups) too.
    env.insert(QStringLiteral("HOME"), m_home->path());
    // No session bus: nothing may be started on it, and the user's own is left alone.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_home->filePath(QStringLiteral("no-bus")));
    // The scale comes from the X server's settings alone.
    for (const char* name :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"}) {
        env.remove(QString::fromLatin1(name));
    }
    m_program.setProcessEnvironment(env);
    // Returns before the program is running; the caller waits for the start and reports its error.
    m_program.start(qEnvironmentVariable("TAMBELIO_BUILD_DIR") + QStringLiteral("/tambelio"));
}

TopLevel HostX11Test::waitForWindow(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Also ends when the program exits, so a crash at startup does not cost the whole timeout.
    while (clock.elapsed() < timeoutMs && m_program.state() != QProcess::NotRunning) {
        const QList<TopLevel> windows = mappedTopLevels(m_display, "TAMBELIO");
        if (!windows.isEmpty()) {
            // More than one match gives the same empty result as none, because the test demands a
            // single window.
            return windows.size() == 1 ? windows.first() : TopLevel{};
        }
        // Runs the event loop while waiting, which lets QProcess notice that the program has
        // ended.
        QTest::qWait(100);
    }
    return {};
}

bool HostX11Test::waitForDatabase(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && m_program.state() != QProcess::NotRunning) {
        // Opens the file anew on each round and closes it before the wait. A file that cannot be
        // read yet gives no rows, which differs from "2" and leads to another try.
        if (QFile::exists(m_database) &&
            Db(m_database).rows("PRAGMA user_version") == QStringList{QStringLiteral("2")}) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

void HostX11Test::opensClosesAndLeavesTheDatabase_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("version1");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("first start") << 0 << false << QRect(60, 30, 560, 940);
    QTest::newRow("version 1 database") << 0 << true << QRect(60, 30, 560, 940);
    // 144 dpi over the usual 96 is 1.5, so 60, 30, 560 and 940 become 90, 45, 840 and 1410. A dpi
    // of 0 leaves the resource unset.
    QTest::newRow("monitor at 150 %") << 144 << false << QRect(90, 45, 840, 1410);
}

void HostX11Test::opensClosesAndLeavesTheDatabase() {
    QFETCH(int, dpi);
    QFETCH(bool, version1);
    QFETCH(QRect, geometry);
    if (version1) {
        QVERIFY(writeVersion1Database(m_database));
    }
    if (dpi > 0) {
        // How desktops tell X clients the scale.
        const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
        XChangeProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.constData()),
                        static_cast<int>(resources.size()));
        // Waits until the server has handled the change, since the program reads it through a
        // connection of its own.
        XSync(m_display, False);
    }

    startProgram();
    QVERIFY2(m_program.waitForStarted(10000), qPrintable(m_program.errorString()));
    const TopLevel window = waitForWindow(20000);
    QVERIFY2(window.id != 0,
             qPrintable(QStringLiteral("no single mapped window titled TAMBELIO") + details()));
    QCOMPARE(window.geometry, geometry);
    QVERIFY(hasIcon(m_display, window.id));
    QVERIFY(advertisesDeleteWindow(m_display, window.id));
    // The module has opened the database by now; closing earlier would test nothing of it.
    QVERIFY2(waitForDatabase(20000), qPrintable(QStringLiteral("database not ready") + details()));

    closeLikeAWindowManager(m_display, window.id);

    QVERIFY2(m_program.waitForFinished(30000),
             qPrintable(QStringLiteral("still running after its window was closed") + details()));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_program.exitCode() == 0, qPrintable(details()));
    QVERIFY(mappedTopLevels(m_display, "TAMBELIO").isEmpty());

    // Opened after the program has exited, so these checks see what it left on disk.
    const Db db(m_database);
    QVERIFY(db.isOpen());
    QCOMPARE(db.rows("PRAGMA user_version"), QStringList{QStringLiteral("2")});
    QCOMPARE(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('parking_sessions', 'parkings', 'users', 'app_meta') ORDER BY name"),
             (QStringList{"app_meta", "parking_sessions", "parkings", "users"}));
    // The version 1 table has six columns, so on that row this shows that the upgrade added the
    // other ten.
    QCOMPARE(db.rows("SELECT count(*) FROM pragma_table_info('parking_sessions')"),
             QStringList{QStringLiteral("16")});
    // The upgrade must keep the old stays unchanged, ids included, and a first start must leave
    // the table empty. An empty list could also mean a failed query, but the checks above have
    // already found the table.
    QCOMPARE(db.rows("SELECT id, ticket_number, vehicle_type, entered_at, helmet_count, amount "
                     "FROM parking_sessions ORDER BY id"),
             version1 ? kVersion1Rows : QStringList());
}

// The test process needs no GUI application of its own: it talks to the X server through Xlib, and
// the window belongs to the started program.
QTEST_GUILESS_MAIN(HostX11Test)
#include "test_host_x11.moc"
