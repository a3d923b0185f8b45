/*
 * Exercises the gate that stands between launch and application: progress while services start,
 * then the main page, or an error with a retry and sometimes a restore. Some tests hand the gate a
 * small coroutine that waits or fails on demand; others run the real initServices() on files
 * prepared beforehand. Around every test, init() points the data, documents and preference folders
 * at a fresh temporary one, and cleanup() removes it. The tests let the event loop run until the
 * gate reaches a state, then look at its widgets, its services and the bytes on disk.
 */
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QComboBox>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "app/startup_gate.h"
#include "backup/backup_plan.h"
#include "backup/backup_service.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/errors.h"
#include "core/instance_lock.h"
#include "core/park_database.h"
#include "core/park_store.h"
#include "init_services.h"
#include "support/message_log.h"
#include "ui/animation.h"
#include "ui/spinner.h"

using namespace tambelio;
using namespace std::chrono_literals;

namespace {

// Services without a controller, as the coroutines written in these tests return, get an empty
// widget. That is enough to see the gate install a page; the real start gets a full AppRoot.
StartupGate::MakeRoot plainRoot() {
    return [](AppServices& services) -> QWidget* {
        return services.controller ? new AppRoot(*services.controller) : new QWidget;
    };
}

// Searches the whole tree below root and gives null when nothing matches, which some tests use to
// show that a widget is gone.
template <typename T>
T* find(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// Runs the event loop while it waits, which lets the start's coroutine advance, and gives false
// after ten seconds. It returns at once if the gate is already in that state, so after a retry or
// a restore the caller needs another sign that a new start took place.
bool waitForState(StartupGate& gate, StartupGate::State state) {
    return QTest::qWaitFor([&] { return gate.state() == state; }, 10000);
}

// What can stop a real start, and how it is mended before "Réessayer".
enum class Cause {
    unwritableFolder,
    notADatabase,
    unopenable,
    lockedDatabase,
    otherInstance,
    foreignFile,
    newerFile,
};

// A missing or unreadable file gives empty bytes, so a comparison of before and after also works
// where no database exists yet.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Lets QtTest carry a Cause in a data column. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Cause)

class TestStartup : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* m_home = nullptr;
    QByteArray m_formerHome;

    // Both paths hang on m_home, so they can be used only between init() and cleanup().
    QString dataDir() const { return m_home->filePath(QStringLiteral("TAMBELIO")); }
    QString dbPath() const { return dataDir() + QStringLiteral("/tambelio.db"); }

private slots:
    void initTestCase() { anim::setInstant(true); }

    void init() {
        // A new folder for each test, so no database, lock or preference of one test reaches the
        // next.
        m_home = new QTemporaryDir;
        m_formerHome = qgetenv("HOME");
        // Qt on Linux looks here for the data folder. It is set again for each test because the
        // unwritable folder case changes it.
        qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
        // The documents folder, where a real start backs up.
        qputenv("HOME", m_home->path().toUtf8());
        // The preference store of a real start, kept out of the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home->path());
    }

    void cleanup() {
        qputenv("HOME", m_formerHome);
        // Removes the folder with all its content. The test function has returned by now, so its
        // local gate no longer exists.
        delete m_home;
        m_home = nullptr;
    }

    void showsProgressWhilePendingThenTheApplication() {
        // The coroutine reads this by reference, so it is declared before the gate and outlives
        // it.
        bool release = false;
        StartupGate gate(
            [&]() -> QCoro::Task<std::shared_ptr<AppServices>> {
                while (!release) {
                    // Suspending hands control back to the event loop; a plain loop would freeze
                    // the window and the test with it.
                    co_await QCoro::sleepFor(5ms);
                }
                auto services = std::make_shared<AppServices>();
                services->dataDirectory = QStringLiteral("/données");
                co_return services;
            },
            plainRoot());
        gate.resize(560, 940);
        gate.show();
        // No event has been processed since show(), so the progress must be there from the first
        // moment.
        QVERIFY(find<Spinner>(&gate, "startup-spinner")->isVisible());
        QVERIFY(!find<QLabel>(&gate, "startup-error-title")->isVisible());
        // Long enough for several 5 ms turns of the coroutine, so a gate that did not wait for its
        // result would have left the pending state.
        QTest::qWait(30);
        QCOMPARE(gate.state(), StartupGate::State::pending);

        release = true;
        QVERIFY(waitForState(gate, StartupGate::State::succeeded));
        QCOMPARE(gate.frame()->page()->objectName(), QStringLiteral("app-root"));
        // The startup screen must be gone from the tree, not merely hidden behind the application.
        QVERIFY(find<QWidget>(&gate, "startup-screen") == nullptr);
        QCOMPARE(gate.services()->dataDirectory, QStringLiteral("/données"));
    }

    void failureShowsTheErrorAndRetryStartsAgain() {
        testing::MessageLog log;
        int attempts = 0;
        StartupGate gate(
            [&]() -> QCoro::Task<std::shared_ptr<AppServices>> {
                ++attempts;
                // The failure thus comes after a suspension, when the event loop resumes the
                // coroutine, as it would in a start that really waits for something.
                co_await QCoro::sleepFor(1ms);
                if (attempts == 1) {
                    throw StateError(
                        QStringLiteral("Base illisible\u00A0: file is not a database"));
                }
                co_return std::make_shared<AppServices>();
            },
            plainRoot());
        gate.resize(560, 940);
        gate.show();
        QVERIFY(waitForState(gate, StartupGate::State::failed));

        auto* title = find<QLabel>(&gate, "startup-error-title");
        auto* text = find<QLabel>(&gate, "startup-error-text");
        auto* retry = find<QPushButton>(&gate, "startup-retry");
        QVERIFY(title->isVisible() && text->isVisible() && retry->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Démarrage impossible"));
        QCOMPARE(text->text(), QStringLiteral("Base illisible\u00A0: file is not a database"));
        // The user can select the message, to copy it for whoever helps.
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(retry->text(), QStringLiteral("Réessayer"));
        QCOMPARE(retry->property("variant").toString(), QStringLiteral("amber"));
        QVERIFY(!find<Spinner>(&gate, "startup-spinner")->isVisible());
        // Shown on screen, so not also reported as an unhandled error.
        QVERIFY(log.startingWith(QStringLiteral("TAMBELIO erreur")).isEmpty());

        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitForState(gate, StartupGate::State::succeeded));
        // One start and one retry. A click that launched two starts would give 3.
        QCOMPARE(attempts, 2);
        QCOMPARE(gate.frame()->page()->objectName(), QStringLiteral("app-root"));
    }

    // "Restaurer" in the settings: every service closes, the copy takes the live file's place,
    // the former file is kept aside, and the application starts again on the copy.
    void aRestoreFromTheApplicationStartsAgainOnTheCopy() {
        // One lock object serves both starts, the first and the one after the restore. The lambda
        // holds a share of it because initServices() takes it by reference.
        auto lock = std::make_shared<InstanceLock>();
        StartupGate gate([lock] { return initServices(*lock); }, plainRoot());
        gate.resize(560, 940);
        gate.show();
        QVERIFY(waitForState(gate, StartupGate::State::succeeded));
        // Of use only until the restore, which closes this service with the others; afterwards it
        // is fetched again from the gate.
        BackupService* backups = gate.services()->backup.get();
        QVERIFY(backups != nullptr);
        // The start makes a backup of its own. Waiting for it ensures that today's copy exists and
        // was made before the stay is added below.
        QTRY_VERIFY(!backups->isRunning());
        // Takes the services as an argument because the gate holds a different set after the
        // restore.
        const auto stays = [](AppServices& services) {
            return services.database->execAndGet("SELECT COUNT(*) FROM parking_sessions").getInt();
        };
        QCOMPARE(stays(*gate.services()), 0);
        const QString copy = QDir(backups->folder()).filePath(backupFileName(QDate::currentDate()));
        QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));
        // Added after the copy was made, so the two files differ: 1 stay in the live one, 0 in the
        // copy. Finding 0 again after the restore proves that the copy is in use.
        gate.services()->database->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount) "
            "VALUES ('X-1', 'MOTO', '2025-03-14T08:00:00.000', 100)");
        QCOMPARE(stays(*gate.services()), 1);

        // The gate has already succeeded, so waitForState() would return at once. The spy counts
        // the changes from here on and needs at least two, pending and then succeeded.
        QSignalSpy states(&gate, &StartupGate::stateChanged);
        backups->requestRestore(copy);
        QTRY_VERIFY_WITH_TIMEOUT(
            states.count() >= 2 &&
                states.last().at(0).value<StartupGate::State>() == StartupGate::State::succeeded,
            10000);
        QCOMPARE(states.first().at(0).value<StartupGate::State>(), StartupGate::State::pending);
        QCOMPARE(stays(*gate.services()), 0);
        const QStringList kept = QDir(gate.services()->backup->folder())
                                     .entryList({QStringLiteral("tambelio-avant-restauration-*")});
        QCOMPARE(kept.size(), 1);
    }

    // A start that fails offers the copies of the backup folder; only the PIN of one of the
    // copy's administrators restores it, and the start then runs again on it.
    void theErrorScreenRestoresACopyForItsAdministrator() {
        // This gate is told its folders through RestoreFrom, so the test uses a folder of its own
        // rather than the one of init().
        QTemporaryDir folder;
        const QString live = folder.filePath(QStringLiteral("tambelio.db"));
        const QString backups = folder.filePath(QStringLiteral("Sauvegardes"));
        QVERIFY(QDir().mkpath(backups));
        const QString copy = QDir(backups).filePath(QStringLiteral("tambelio-2025-03-13.db"));
        {
            // The block closes the database before the gate looks at the copy, so no connection of
            // the test is still open on it.
            auto db = openParkDatabase(copy);
            ParkStore store(*db);
            AuthService auth(store, [] { return LocalDateTime::fromParts(2025, 3, 13); });
            auth.createUser(QStringLiteral("Awa"), QStringLiteral("4321"), UserRole::admin);
            // A second account that is valid but no administrator, to tell a wrong role from a
            // wrong PIN.
            auth.createUser(QStringLiteral("Ali"), QStringLiteral("1111"), UserRole::gardien);
        }
        {
            // The file is buffered; leaving the block closes it and puts the text on disk.
            QFile broken(live);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a database");
        }
        int attempts = 0;
        StartupGate gate(
            [&]() -> QCoro::Task<std::shared_ptr<AppServices>> {
                ++attempts;
                co_await QCoro::sleepFor(1ms);
                // Opened only to see whether it can be: it throws on the broken file and passes
                // once the copy has replaced it.
                auto db = openParkDatabase(live);
                co_return std::make_shared<AppServices>();
            },
            plainRoot(), nullptr, StartupGate::RestoreFrom{backups, live});
        gate.resize(560, 940);
        gate.show();
        QVERIFY(waitForState(gate, StartupGate::State::failed));
        auto* offer = find<QPushButton>(&gate, "startup-restore");
        // Waited for, since the offer may appear a little after the failed state.
        QTRY_VERIFY(offer->isVisible());
        QTest::mouseClick(offer, Qt::LeftButton);
        auto* pin = find<QLineEdit>(&gate, "startup-restore-pin");
        QVERIFY(pin->isVisible());
        // The day is the one in the copy's name, 2025-03-13, and the count is 0 because the copy
        // holds accounts but no stay.
        QCOMPARE(find<QComboBox>(&gate, "startup-restore-copy")->currentText(),
                 QStringLiteral("13/03/2025 · 0 séjour"));

        // A guard's PIN rolls nothing back.
        QTest::keyClicks(pin, QStringLiteral("1111"));
        QTest::mouseClick(find<QPushButton>(&gate, "startup-restore-confirm"), Qt::LeftButton);
        QVERIFY(find<QLabel>(&gate, "startup-restore-message")
                    ->text()
                    .startsWith(QStringLiteral("Code PIN incorrect")));
        // Still the first start, and the live file below keeps its exact bytes: a refused PIN has
        // no effect on disk.
        QCOMPARE(attempts, 1);
        QCOMPARE(readAll(live), QByteArray("not a database"));

        // Typing adds to what the field holds, so a PIN left there would make 11114321.
        pin->clear();
        QTest::keyClicks(pin, QStringLiteral("4321"));
        // The Return key confirms like the button used for the guard's PIN.
        QTest::keyClick(pin, Qt::Key_Return);
        QVERIFY(waitForState(gate, StartupGate::State::succeeded));
        QCOMPARE(attempts, 2);
        // Byte for byte the same, so the whole file was replaced and the new start changed nothing
        // in it.
        QCOMPARE(readAll(live), readAll(copy));
        // The broken file was kept aside.
        const QStringList kept =
            QDir(backups).entryList({QStringLiteral("tambelio-avant-restauration-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(QDir(backups).filePath(kept.front())), QByteArray("not a database"));
    }

    void realStartCreatesTheDatabase() {
        // A photo left by an earlier run goes at the next start.
        QVERIFY(QDir().mkpath(dataDir() + QStringLiteral("/plaques")));
        QFile old(dataDir() + QStringLiteral("/plaques/ancienne.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        auto lock = std::make_shared<InstanceLock>();
        StartupGate gate([lock] { return initServices(*lock); }, plainRoot());
        // This gate is not shown: the start runs whether or not its window is visible.
        QVERIFY(waitForState(gate, StartupGate::State::succeeded));
        QCOMPARE(gate.services()->dataDirectory, dataDir());
        QVERIFY(QFile::exists(dbPath()));
        // The real services have a controller, so plainRoot() builds an AppRoot here; the cast
        // would give null for its empty widget.
        auto* root = qobject_cast<AppRoot*>(gate.frame()->page());
        QVERIFY(root != nullptr);
        // A database without any account or parking leads to the setup page.
        QCOMPARE(root->currentKey(), QStringLiteral("setup"));
        // The photo may go after the gate has succeeded, hence the wait.
        QTRY_VERIFY(!QFile::exists(old.fileName()));
        // The schema number that SQLite keeps in the file. A change of schema must update it here
        // and at the end of the retry test.
        QCOMPARE(gate.services()->database->execAndGet("PRAGMA user_version").getInt(), 2);
    }

    // The printer chosen earlier starts connecting in the background, then a later step fails
    // and every service goes: the connection still running must not touch them.
    void failedStartWithAPrinterChosenCanBeRetried() {
        {
            // Destroyed at the end of the block, which writes the values out before the start
            // reads them.
            QSettings preferences(QStringLiteral("TAMBELIO"), QStringLiteral("TAMBELIO"));
            // A Bluetooth port that is gone: two attempts with a pause after each.
            preferences.setValue(
                QStringLiteral("tambelio.printer.address"),
                QStringLiteral("com:") + m_home->filePath(QStringLiteral("rfcomm0")));
            preferences.setValue(QStringLiteral("tambelio.printer.name"),
                                 QStringLiteral("rfcomm0 (Bluetooth)"));
        }
        QVERIFY(QDir().mkpath(dataDir()));
        {
            // The file itself is sound and opens normally; only the date inside cannot be read.
            // The start therefore gets past opening the database and fails at a later step, as
            // this test needs.
            auto db = openParkDatabase(dbPath());
            ParkStore(*db).createParking(QStringLiteral("Parking de la Gare"),
                                         LocalDateTime::fromParts(2025, 1, 1, 8, 0));
            db->exec("UPDATE parkings SET created_at = 'hier'");
        }

        auto lock = std::make_shared<InstanceLock>();
        int attempts = 0;
        // The lambda is no coroutine itself: it counts the attempt, then passes on the task of
        // initServices().
        StartupGate gate(
            [lock, &attempts] {
                ++attempts;
                return initServices(*lock);
            },
            plainRoot());
        gate.resize(560, 940);
        gate.show();
        // Three failures in all: the first start and two retries, each with its own connection in
        // the background.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(waitForState(gate, StartupGate::State::failed));
            // waitForState() could be satisfied by the previous failure; the count shows that this
            // one belongs to a new start.
            QCOMPARE(attempts, attempt);
            QCOMPARE(find<QLabel>(&gate, "startup-error-title")->text(),
                     QStringLiteral("Démarrage impossible"));
            QCOMPARE(gate.errorText(), QStringLiteral("Date illisible\u00A0: «\u00A0hier\u00A0»"));
            // Long enough for the background connection to end (2 × 600 ms of pauses).
            QTest::qWait(2000);
            // No click after the third failure, so no start is under way when the gate is
            // destroyed.
            if (attempt < 3) {
                QTest::mouseClick(find<QPushButton>(&gate, "startup-retry"), Qt::LeftButton);
            }
        }
    }

    void realStartFailsThenRetrySucceeds_data() {
        QTest::addColumn<Cause>("cause");
        // What the guard reads first, then the system's own words for whoever diagnoses.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        // Shared by three rows. Its « also steers the test: a message that contains one must be
        // followed by the path of the database.
        const QString openFailed = QStringLiteral("Impossible d'ouvrir la base de données «\u00A0");
        // An empty detail asks for nothing more, since every text contains the empty string.
        QTest::newRow("unwritable data folder")
            << Cause::unwritableFolder
            << QStringLiteral("Impossible de créer le dossier de données") << QString();
        QTest::newRow("not a database")
            << Cause::notADatabase << openFailed << QStringLiteral("file is not a database");
        QTest::newRow("unopenable")
            << Cause::unopenable << openFailed << QStringLiteral("unable to open database file");
        QTest::newRow("locked database")
            << Cause::lockedDatabase << openFailed << QStringLiteral("database is locked");
        QTest::newRow("already open elsewhere")
            << Cause::otherInstance
            << QStringLiteral("TAMBELIO est déjà ouvert sur cet ordinateur.") << QString();
        QTest::newRow("another program's database")
            << Cause::foreignFile << QStringLiteral("Ce fichier n'est pas une base TAMBELIO")
            << QString();
        QTest::newRow("stamped by a later release")
            << Cause::newerFile
            << QStringLiteral("Base créée par une version plus récente de TAMBELIO")
            << QStringLiteral("mettez à jour le programme");
    }

    // Sets up one cause, checks that the start fails with the right words and leaves the file
    // alone, then mends the cause and retries in the same gate. The second start must succeed
    // without a new window or a new lock object.
    void realStartFailsThenRetrySucceeds() {
        QFETCH(Cause, cause);
        QFETCH(QString, message);
        QFETCH(QString, detail);

        // These two live outside the switch because what they block must last through the failed
        // start, until the second switch lets go.
        std::unique_ptr<SQLite::Database> holder;
        QProcess otherInstance;
        const QString blocker = m_home->filePath(QStringLiteral("blocker"));
        switch (cause) {
            case Cause::unwritableFolder: {
                // A file where a folder should be: no folder can be made below it.
                QFile file(blocker);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Only the program's data folder moves below the file; dataDir() still names the
                // usual place, where no database exists in this case.
                qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/sub")).toUtf8());
                break;
            }
            case Cause::notADatabase: {
                QVERIFY(QDir().mkpath(dataDir()));
                QFile file(dbPath());
                QVERIFY(file.open(QIODevice::WriteOnly));
                // 31 bytes repeated 200 times make 6200, far more than the 100 bytes of an SQLite
                // header, so the file is refused for what it contains and not for being short.
                file.write(QByteArray("Ceci n'est pas une base SQLite.").repeated(200));
                break;
            }
            case Cause::unopenable:
                // A folder where the file should be.
                QVERIFY(QDir().mkpath(dbPath()));
                break;
            case Cause::lockedDatabase:
                QVERIFY(QDir().mkpath(dataDir()));
                // The result is dropped at once, which closes the database again. What stays is a
                // file with the tables, including the app_meta used below.
                openParkDatabase(dbPath());
                holder = std::make_unique<SQLite::Database>(dbPath().toStdString(),
                                                            SQLite::OPEN_READWRITE);
                // With a rollback journal, as an earlier release left it: readers wait too.
                holder->exec("PRAGMA journal_mode = DELETE");
                // In this journal mode an exclusive transaction keeps other connections from
                // reading as well as writing, so the start cannot even look at the schema.
                holder->exec("BEGIN EXCLUSIVE");
                // Left uncommitted, so the transaction stays open until the cause is mended.
                holder->exec("INSERT INTO app_meta VALUES ('x', 'y')");
                break;
            case Cause::foreignFile:
            case Cause::newerFile: {
                QVERIFY(QDir().mkpath(dataDir()));
                SQLite::Database other(dbPath().toStdString(),
                                       SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                // Both files are valid SQLite. The foreign one has only a table unknown to the
                // program; the newer one has the program's own tables, one more, and the version
                // 99, above the 2 that this program writes.
                if (cause == Cause::foreignFile) {
                    other.exec("CREATE TABLE clients (nom TEXT, solde INTEGER)");
                    other.exec("INSERT INTO clients VALUES ('Awa', 1200)");
                } else {
                    openParkDatabase(dbPath());
                    other.exec("CREATE TABLE nouveautes (x TEXT)");
                    other.exec("PRAGMA user_version = 99");
                }
                break;
            }
            case Cause::otherInstance:
                QVERIFY(QDir().mkpath(dataDir()));
                // Holds the lock in that one process, as a running TAMBELIO would.
                otherInstance.start(QStringLiteral("sh"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("exec 9>\"$0\" && flock 9 && exec sleep 60"),
                                     dataDir() + QStringLiteral("/tambelio.lock")});
                // This tells only that the shell runs, not that it has the lock yet.
                QVERIFY(otherInstance.waitForStarted(5000));
                // Probes until the lock is taken: flock -n does not wait and exits with an error
                // while another process holds it. A probe that comes too early gets the lock, runs
                // "true" and lets go again.
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        return QProcess::execute(QStringLiteral("flock"),
                                                 {QStringLiteral("-n"),
                                                  dataDir() + QStringLiteral("/tambelio.lock"),
                                                  QStringLiteral("true")}) != 0;
                    },
                    5000));
                break;
        }

        // Taken after the trouble is set up and before the gate exists, so a difference later can
        // only come from the failed start. It is empty where there is no file.
        const QByteArray fileBefore = readAll(dbPath());
        auto lock = std::make_shared<InstanceLock>();
        StartupGate gate([lock] { return initServices(*lock); }, plainRoot());
        gate.resize(560, 940);
        gate.show();
        QVERIFY(waitForState(gate, StartupGate::State::failed));
        // The message must begin with words meant for the guard; the technical detail may stand
        // anywhere after them.
        QVERIFY2(gate.errorText().startsWith(message), qPrintable(gate.errorText()));
        QVERIFY2(gate.errorText().contains(detail), qPrintable(gate.errorText()));
        // These are the failures about the file itself. The other two, the folder and the second
        // instance, need not name it.
        if (message.contains(u'«') || cause == Cause::foreignFile || cause == Cause::newerFile) {
            // Where the file lives, for whoever looks for it.
            QVERIFY2(gate.errorText().contains(QDir::toNativeSeparators(dbPath())),
                     qPrintable(gate.errorText()));
        }
        // Nothing written into a file that is not ours to write.
        QCOMPARE(readAll(dbPath()), fileBefore);
        QCOMPARE(find<QLabel>(&gate, "startup-error-text")->text(), gate.errorText());
        if (cause == Cause::otherInstance) {
            // The second start touches nothing.
            QVERIFY(!QFile::exists(dbPath()));
        }

        // Undoes exactly what the first switch did, while the gate stays open on its error.
        switch (cause) {
            case Cause::unwritableFolder:
                qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
                break;
            case Cause::notADatabase:
            case Cause::foreignFile:
            case Cause::newerFile:
                // With the file gone, the retry creates a new database in its place.
                QVERIFY(QFile::remove(dbPath()));
                break;
            case Cause::unopenable:
                QVERIFY(QDir(dbPath()).removeRecursively());
                break;
            case Cause::lockedDatabase:
                // Ends the transaction, and the connection closes next, so nothing holds the file
                // when the retry opens it. The file stays, with its tables.
                holder->exec("COMMIT");
                holder.reset();
                break;
            case Cause::otherInstance:
                // The shell was replaced by sleep through exec, so this kills the very process
                // that holds the lock. Waiting for its end matters: the lock is released only
                // then, and an earlier retry would fail again.
                otherInstance.kill();
                otherInstance.waitForFinished(5000);
                break;
        }
        QTest::mouseClick(find<QPushButton>(&gate, "startup-retry"), Qt::LeftButton);
        QVERIFY(waitForState(gate, StartupGate::State::succeeded));
        // Whatever the cause was, the gate ends on a database with the current schema, whether
        // kept or newly created.
        QCOMPARE(gate.services()->database->execAndGet("PRAGMA user_version").getInt(), 2);
    }
};

// Creates the QApplication that the widgets need. The include below brings in the code moc
// generates for the class above, which a Q_OBJECT class declared in a source file requires.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
