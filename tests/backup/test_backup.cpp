// Verified copies of the database file: how many are kept, what a copy holds, the live file's
// check, the folder that cannot be used, the restore.

#include <QtTest>

#include <QCoroTask>

#include "backup/backup_copy.h"
#include "backup/backup_plan.h"
#include "backup/backup_service.h"
#include "core/park_session_store.h"
#include "core/park_store.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/version1_file.h"

using namespace tambelio;
using testing::at;

namespace {

using Days = QList<QDate>;

// An ill-formed date gives an invalid QDate here and no failure, so a slip in a test's literal
// shows only in what is compared later.
QDate day(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Every stay of a file, each row as text, in id order.
QStringList allStays(SQLite::Database& db) {
    // The order by id lets the lists of two files be compared row by row, as a copy and its live
    // file are. A NULL and an empty text both come out as an empty cell, so this comparison does
    // not tell them apart.
    SQLite::Statement rows(db, "SELECT * FROM parking_sessions ORDER BY id");
    QStringList out;
    while (rows.executeStep()) {
        QStringList row;
        for (int i = 0; i < rows.getColumnCount(); ++i) {
            row << QString::fromStdString(rows.getColumn(i).getString());
        }
        out << row.join(u'|');
    }
    return out;
}

// Enters stays one minute apart from 08:00, with prices that go up by one: a count of 25 gives
// 08:00 to 08:24 and 100 to 124. A second call starts again at 08:00 and at 100, so only the
// ticket numbers, asked of the store before every save, carry on.
void enter(testing::TestDatabase& data, const Parking& parking, int count) {
    ParkSessionStore stays(*data.db, parking, QStringLiteral("dev1"), QStringLiteral("A"),
                           QStringLiteral("Awa"));
    for (int i = 0; i < count; ++i) {
        ParkingSession stay;
        stay.ticketNumber = stays.nextTicketBase();
        stay.enteredAt = at("2025-03-14T08:00:00.000") + std::chrono::minutes(i);
        stay.price = 100 + i;
        stays.save(stay);
    }
}

// Overwrites bytes in the middle of the file, where the stays' pages lie.
void damage(const QString& path) {
    // A QVERIFY that fails here leaves only this helper; the failure is recorded, but the test
    // that called it goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // From the middle, 12,288 bytes are overwritten. The file keeps its size as long as its second
    // half is longer than that, which is why callers enter thousands of stays first. They must
    // also have closed any connection to the file.
    file.seek(size / 2);
    file.write(QByteArray(4096 * 3, '\x5a'));
}

// One installation for a test: a live database, a temporary folder for copies, a clock that stands
// still at 18:00 on 14 March 2025, and the service working on them. The day's copy is therefore
// tambelio-2025-03-14.db until a test moves the clock. The service is declared last so that it is
// destroyed first, before the store and the clock it was built with.
struct Backups {
    testing::TestDatabase data;
    QTemporaryDir folders;
    testing::FixedClock clock{at("2025-03-14T18:00:00.000")};
    Parking parking;
    std::unique_ptr<BackupService> service;

    Backups() {
        parking = data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        // The options name the live file and the default folder. The folder is only named, not
        // made, so a test that writes copies there by itself makes it first.
        service = std::make_unique<BackupService>(
            *data.store, clock.clock(),
            BackupService::Options{data.path(), folders.filePath(QStringLiteral("Sauvegardes"))});
    }

    // Must stay the same path as the one handed to the service in the constructor, since the tests
    // look there for what the service wrote.
    QString defaultFolder() const { return folders.filePath(QStringLiteral("Sauvegardes")); }

    // Runs one backup to its end and gives the failure's text, or nothing when it went well: a
    // test's `!b.backUp()` means that the backup succeeded.
    std::optional<QString> backUp() {
        // The service comes in as a parameter and not as a capture: a coroutine keeps its
        // parameters in its own frame, whereas captures live in the lambda object and go with it.
        return testing::run(
            [](BackupService& s) -> QCoro::Task<void> { co_await s.backUpNow(); }(*service));
    }
};

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void namesCarryTheDay() {
        QCOMPARE(backupFileName(day("2025-03-04")), QStringLiteral("tambelio-2025-03-04.db"));
        QCOMPARE(backupDay(QStringLiteral("tambelio-2025-03-04.db")),
                 std::optional(day("2025-03-04")));
        // Three names that look close but give no day: a suffix after .db, a month 13, and a file
        // set aside before a restore, whose date comes after other words. A name that gives no day
        // is not counted as a daily copy.
        QVERIFY(!backupDay(QStringLiteral("tambelio-2025-03-04.db.part")));
        QVERIFY(!backupDay(QStringLiteral("tambelio-2025-13-04.db")));
        QVERIFY(!backupDay(QStringLiteral("tambelio-avant-restauration-2025-03-04-101500.db")));
    }

    void sevenDailyFourWeeklyTwelveMonthly_data() {
        QTest::addColumn<Days>("days");
        QTest::addColumn<Days>("removed");
        Days fortnight;
        // Latest day first, from 14 down to 1 March. The test takes the front of the list as the
        // copy just made, so every row has to start with its latest day.
        for (int i = 0; i < 14; ++i) {
            fortnight << day("2025-03-14").addDays(-i);
        }
        // 1 to 14 March: the 7 latest days, the latest of the weeks of 3 March (Sunday the
        // 9th, among the seven) and of 24 February (Sunday the 2nd); March's latest is the 14th.
        QTest::newRow("a fortnight")
            << fortnight << Days{day("2025-03-07"), day("2025-03-06"), day("2025-03-05"),
                                 day("2025-03-04"), day("2025-03-03"), day("2025-03-01")};
        Days year;
        // 400 days reach back from 14 March 2025 to 9 February 2024, over fourteen calendar
        // months, so the limit of twelve months comes into play.
        for (int i = 0; i < 400; ++i) {
            year << day("2025-03-14").addDays(-i);
        }
        // The empty list is not compared for this row; the test counts what is left instead.
        QTest::newRow("a year and more") << year << Days{};
        // 1 January 2024 is more than fourteen months older and still stays: with two copies in
        // all, it is one of the seven latest. The plan goes by the copies that exist, not by their
        // age.
        QTest::newRow("a few") << Days{day("2025-03-14"), day("2024-01-01")} << Days{};
    }

    void sevenDailyFourWeeklyTwelveMonthly() {
        QFETCH(Days, days);
        QFETCH(Days, removed);
        const std::vector<QDate> all(days.begin(), days.end());
        // The day to keep is the latest one, which the plan keeps anyway, so it does not change
        // the result.
        const std::vector<QDate> gone = daysToRemove(all, all.front());
        if (QByteArray(QTest::currentDataTag()) == "a year and more") {
            // 7 days, two more weeks (Sunday 2 March and Sunday 23 February) and
            // eleven more months' last days.
            QCOMPARE(static_cast<int>(all.size() - gone.size()), 7 + 2 + 11);
            return;
        }
        // The comparison takes order into account: the days to remove must come latest first, as
        // the rows list them.
        QCOMPARE(Days(gone.begin(), gone.end()), removed);
    }

    void theCopyJustCheckedIsNeverRemoved() {
        std::vector<QDate> days;
        for (int i = 0; i < 30; ++i) {
            days.push_back(day("2025-03-14").addDays(-i));
        }
        // No other rule would keep this Thursday. The days run from 14 March back to 13 February;
        // the seven latest end at 8 March, the latest of its week is Sunday the 23rd and the
        // latest of February is the 28th. Only the second argument saves it.
        const QDate keep = day("2025-02-20");
        const auto gone = daysToRemove(days, keep);
        QVERIFY(std::find(gone.begin(), gone.end(), keep) == gone.end());
    }

    void aCopyHoldsEveryStayAndReplacesTheDaysCopy() {
        Backups b;
        enter(b.data, b.parking, 25);
        QVERIFY(!b.backUp());
        const QString path =
            QDir(b.defaultFolder()).filePath(QStringLiteral("tambelio-2025-03-14.db"));
        BackupCopyInfo info = inspectCopy(path);
        QCOMPARE(info.stays, 25);
        QCOMPARE(info.schemaVersion, kSchemaVersion);
        QVERIFY(!info.lastTicket.isEmpty());
        // The clock stands still, so the time of the last backup is exactly the clock's time.
        QCOMPARE(b.service->lastBackup(), std::optional(*b.clock.now));
        QVERIFY(!b.service->lastFailure());

        // Still the same day on the clock: the second backup has the same file name and must
        // replace the first copy, giving 25 + 5 = 30 stays.
        enter(b.data, b.parking, 5);
        QVERIFY(!b.backUp());
        QCOMPARE(inspectCopy(path).stays, 30);
        // A single name in the folder also shows that no partial file and no journal was left
        // beside the copy.
        QCOMPARE(QDir(b.defaultFolder()).entryList(QDir::Files),
                 QStringList{"tambelio-2025-03-14.db"});
        SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(allStays(copy), allStays(*b.data.db));
        // A file of its own, whatever the live file's journal: nothing to carry beside it.
        QCOMPARE(copy.execAndGet("PRAGMA journal_mode").getString(), std::string("delete"));
    }

    // Entries made while a copy is written neither wait for it nor make it start again: the
    // copy holds the file as it was when it began.
    void entriesGoOnDuringACopy() {
        Backups b;
        enter(b.data, b.parking, 50);
        // Some 6 MB, so that the copy takes many steps.
        b.data.db->exec(
            "CREATE TABLE filler(b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 1500) INSERT INTO filler SELECT randomblob(4000) FROM n");
        ParkSessionStore stays(*b.data.db, b.parking, QStringLiteral("dev1"), QStringLiteral("A"),
                               QStringLiteral("Awa"));
        QList<double> shares;
        const QString path = b.folders.filePath(QStringLiteral("copie.db"));
        // At each progress call the test saves a stay through its own connection to the live file,
        // while the copy is still under way. A save that had to wait for the copy could not
        // succeed here, since the copy goes on only when the callback returns.
        const BackupCopyInfo info = writeCopy(b.data.path(), path, [&](double share) {
            shares << share;
            ParkingSession stay;
            stay.ticketNumber = stays.nextTicketBase();
            stay.enteredAt = at("2025-03-14T12:00:00.000");
            stay.price = 100;
            stays.save(stay);
        });
        // With only a few calls, hardly any entry would fall inside the copy and the counts below
        // would prove little.
        QVERIFY2(shares.size() > 4, qPrintable(QString::number(shares.size())));
        // The share may repeat but never goes back, which it would do if an entry made the copy
        // start again.
        QVERIFY(std::is_sorted(shares.begin(), shares.end()));
        QCOMPARE(info.stays, 50);
        // One stay per progress call: with six calls the live file holds 56 stays and the copy
        // still 50.
        QCOMPARE(b.data.count("SELECT COUNT(*) FROM parking_sessions"), 50 + shares.size());
    }

    void oldCopiesGoByThePlan() {
        Backups b;
        enter(b.data, b.parking, 3);
        ensureFolder(b.defaultFolder());
        // Twelve copies dated 13 March back to 2 March. The day comes from the name alone, as the
        // contents are the same. The backup of the 14th makes thirteen, of which 3 to 7 March must
        // go.
        for (int i = 1; i <= 12; ++i) {
            writeCopy(
                b.data.path(),
                QDir(b.defaultFolder()).filePath(backupFileName(day("2025-03-14").addDays(-i))));
        }
        QVERIFY(!b.backUp());
        QStringList left = QDir(b.defaultFolder()).entryList(QDir::Files);
        // The 7 latest days and the latest of the week before (Sunday 2 March).
        QCOMPARE(left.size(), 8);
        QVERIFY(left.contains(QStringLiteral("tambelio-2025-03-02.db")));
        QVERIFY(left.contains(QStringLiteral("tambelio-2025-03-08.db")));
        // The 7th is the eighth latest day, and the 9th already stands for its week.
        QVERIFY(!left.contains(QStringLiteral("tambelio-2025-03-07.db")));
    }

    // A damaged page in the live file is found by the next backup, which then replaces no good
    // copy; restoring that copy brings back exactly its stays.
    void aDamagedLiveFileIsCaughtAndTheGoodCopyRestored() {
        Backups b;
        enter(b.data, b.parking, 3000);
        QVERIFY(!b.backUp());
        const QString good =
            QDir(b.defaultFolder()).filePath(QStringLiteral("tambelio-2025-03-14.db"));
        const QStringList before = allStays(*b.data.db);
        QFile goodFile(good);
        QVERIFY(goodFile.open(QIODevice::ReadOnly));
        // The bytes are kept to show later that the failed backup did not touch the file, even to
        // write the same stays again.
        const QByteArray goodBytes = goodFile.readAll();
        goodFile.close();

        // The store goes before the connection it was built on. Closing the last connection also
        // brings the write-ahead log into the main file, so the damage falls on the complete data.
        b.data.store.reset();
        b.data.db.reset();
        damage(b.data.path());
        // SQLite reads pages only when they are needed, so opening the file this way does not meet
        // the damage. It is left for the backup to find.
        b.data.db =
            std::make_unique<SQLite::Database>(b.data.path().toStdString(), SQLite::OPEN_READWRITE);
        b.data.store = std::make_unique<ParkStore>(*b.data.db);
        // The former service was built on the store that has just gone, so a new one is made on
        // the new store.
        b.service = std::make_unique<BackupService>(
            *b.data.store, b.clock.clock(),
            BackupService::Options{b.data.path(), b.defaultFolder()});
        const std::optional<QString> failure = b.backUp();
        // The message names the day of the good copy, which tells the user what to restore.
        QCOMPARE(failure,
                 std::optional(QStringLiteral(
                     "Base de données endommagée\u00A0: restaurez la sauvegarde du 14/03/2025")));
        QCOMPARE(b.service->damageNotice(), failure);
        QVERIFY(goodFile.open(QIODevice::ReadOnly));
        // The failed backup was for the same day and so for the same file name. Had it replaced
        // the copy before checking, the only good one would be lost here.
        QCOMPARE(goodFile.readAll(), goodBytes);
        goodFile.close();

        // Nothing may hold the live file open while the restore puts another in its place.
        b.data.store.reset();
        b.data.db.reset();
        const QString aside = b.folders.filePath(QStringLiteral("avant.db"));
        restoreCopy(good, b.data.path(), aside);
        QVERIFY(QFileInfo::exists(aside));
        QVERIFY(QFileInfo::exists(aside));
        // What was set aside is the damaged live file itself, so its check must fail.
        QVERIFY_THROWS_EXCEPTION(BackupError, inspectCopy(aside));
        QCOMPARE(inspectCopy(b.data.path()).stays, 3000);
        b.data.reopen();
        QCOMPARE(allStays(*b.data.db), before);
    }

    // A program that did not close left entries in the write-ahead log beside the live file:
    // they go aside with it and are never played into the restored copy.
    void aLeftOverLogGoesAsideAndNotIntoTheRestoredCopy() {
        Backups b;
        enter(b.data, b.parking, 10);
        const QString copy = b.folders.filePath(QStringLiteral("copie.db"));
        writeCopy(b.data.path(), copy);
        // Stops SQLite from emptying the write-ahead log into the main file when the last
        // connection closes. It is set before the five further stays, which therefore remain in
        // the log as after a crash.
        sqlite3_db_config(b.data.db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        enter(b.data, b.parking, 5);
        b.data.store.reset();
        b.data.db.reset();
        // Without entries left in the log, the rest of the test would prove nothing.
        QVERIFY(QFileInfo(b.data.path() + QStringLiteral("-wal")).size() > 0);

        const QString aside = b.folders.filePath(QStringLiteral("avant.db"));
        restoreCopy(copy, b.data.path(), aside);
        // 10 stays from the main file and 5 from the log: the log went aside together with its
        // file.
        QCOMPARE(inspectCopy(aside).stays, 15);
        QVERIFY(!QFileInfo::exists(b.data.path() + QStringLiteral("-wal")));
        b.data.reopen();
        // Exactly the copy's 10 stays; 15 would mean that the old log had been played into it.
        QCOMPARE(b.data.count("SELECT COUNT(*) FROM parking_sessions"), 10);
        QCOMPARE(b.data.db->execAndGet("PRAGMA quick_check").getString(), std::string("ok"));
    }

    // A copy kept from an earlier release is listed, restored, then migrated as any file is
    // when opened.
    void aCopyFromAnEarlierReleaseIsMigrated() {
        Backups b;
        ensureFolder(b.defaultFolder());
        const QString copy =
            QDir(b.defaultFolder()).filePath(QStringLiteral("tambelio-2024-06-01.db"));
        testing::writeVersion1File(copy);
        const std::vector<DatedBackup> listed = copiesIn(b.defaultFolder());
        QCOMPARE(listed.size(), std::size_t(1));
        // Still version 1: listing a copy reads it without migrating it.
        QCOMPARE(listed.front().info.schemaVersion, 1);
        QCOMPARE(listed.front().info.lastTicket, QStringLiteral("PK-000002"));

        // Taken down in this order because the service was built on the store, and the store on
        // the connection.
        b.service.reset();
        b.data.store.reset();
        b.data.db.reset();
        restoreCopy(copy, b.data.path(), b.folders.filePath(QStringLiteral("avant.db")));
        b.data.reopen();
        QCOMPARE(b.data.count("PRAGMA user_version"), kSchemaVersion);
        QCOMPARE(allStays(*b.data.db).size(), 2);
        QCOMPARE(b.data.count("SELECT amount FROM parking_sessions WHERE ticket_number = "
                              "'PK-000002'"),
                 300);
    }

    void aCopyThatFailsItsCheckIsNotRestored() {
        Backups b;
        enter(b.data, b.parking, 2000);
        const QString bad = b.folders.filePath(QStringLiteral("bad.db"));
        writeCopy(b.data.path(), bad);
        // The damage comes after writeCopy has returned, as when a stored copy goes bad later;
        // restoreCopy has to find it by itself.
        damage(bad);
        const QStringList before = allStays(*b.data.db);
        b.data.store.reset();
        b.data.db.reset();
        bool refused = false;
        try {
            restoreCopy(bad, b.data.path(), b.folders.filePath(QStringLiteral("avant.db")));
        } catch (const BackupError&) {
            // Only a BackupError counts as a refusal; any other exception leaves the test and
            // fails it.
            refused = true;
        }
        QVERIFY(refused);
        b.data.reopen();
        // The live file must come through the refusal with all its rows, so the check has to come
        // before anything is moved.
        QCOMPARE(allStays(*b.data.db), before);
    }

    void anUnusableFolderIsSaidAndTheDefaultUsed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing"
                                 << "Dossier de sauvegarde introuvable";
        QTest::newRow("a file") << "file"
                                << "n'est pas un dossier";
        // Where rights are not enforced (root, Windows), there is no read-only folder to show.
        QTemporaryDir probe;
        // Finds out whether rights count here: with the write right taken away, making a file
        // inside must fail. The right is given back right after, so that the folder can be cleaned
        // up.
        QFile::setPermissions(probe.path(), QFile::ReadOwner | QFile::ExeOwner);
        QTemporaryFile inside(probe.filePath(QStringLiteral("x-XXXXXX")));
        const bool enforced = !inside.open();
        QFile::setPermissions(probe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!enforced) {
            return;
        }
        QTest::newRow("read-only") << "read-only"
                                   << "Dossier de sauvegarde en lecture seule";
    }

    void anUnusableFolderIsSaidAndTheDefaultUsed() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        Backups b;
        // For the kind "missing" nothing is made at this path, so neither branch below applies.
        const QString chosen = b.folders.filePath(QStringLiteral("usb"));
        if (kind == "file") {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "read-only") {
            QVERIFY(QDir().mkpath(chosen));
            QFile::setPermissions(chosen, QFile::ReadOwner | QFile::ExeOwner);
        }
        b.service->setChosenFolder(chosen);
        QVERIFY(b.service->folderProblem());
        QVERIFY2(b.service->folderProblem()->contains(problem),
                 qPrintable(*b.service->folderProblem()));
        // The choice is not used while it has a problem: the service falls back on the default
        // folder, and the backup still succeeds.
        QCOMPARE(b.service->folder(), b.defaultFolder());
        QVERIFY(!b.backUp());
        QVERIFY(QFileInfo::exists(
            QDir(b.defaultFolder()).filePath(QStringLiteral("tambelio-2025-03-14.db"))));

        QDir().mkpath(b.folders.filePath(QStringLiteral("usb2")));
        // Choosing a usable folder clears the problem, and the next copy goes there and not to the
        // default folder.
        b.service->setChosenFolder(b.folders.filePath(QStringLiteral("usb2")));
        QVERIFY(!b.service->folderProblem());
        QVERIFY(!b.backUp());
        QVERIFY(
            QFileInfo::exists(b.folders.filePath(QStringLiteral("usb2/tambelio-2025-03-14.db"))));
    }

    // A full disk: said plainly, the live file untouched, the earlier copy kept, no half copy.
    void aFullDiskIsSaid() {
#ifndef Q_OS_LINUX
        QSKIP("a size-limited folder is made with a Linux mount");
#else
        Backups b;
        const QString small = b.folders.filePath(QStringLiteral("petit"));
        QVERIFY(QDir().mkpath(small));
        const QString earlier = QDir(small).filePath(QStringLiteral("tambelio-2025-03-13.db"));
        // Without the right to mount, the test is skipped before it has written anything to the
        // small folder.
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=256k"), QStringLiteral("tmpfs"), small}) != 0) {
            QSKIP("no right to mount a size-limited folder here");
        }
        // Unmounts however the test ends, including a failed check, which returns early. Being
        // declared after the fixture, it runs before the temporary folder is removed.
        const auto unmount =
            qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {small}); });
        // The earlier copy, of the file without any stay, inside the small disk.
        writeCopy(b.data.path(), earlier);
        // The live file must outgrow the 256 KB disk, while the earlier copy, without stays, fits
        // on it.
        enter(b.data, b.parking, 4000);
        const QStringList before = allStays(*b.data.db);
        b.service->setChosenFolder(small);
        const std::optional<QString> failure = b.backUp();
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(QStringLiteral("Disque plein")), qPrintable(*failure));
        QCOMPARE(b.service->lastFailure(), failure);
        QCOMPARE(allStays(*b.data.db), before);
        // Only the earlier copy remains, so the partial file of the failed backup was removed.
        QCOMPARE(QDir(small).entryList(QDir::Files), QStringList{"tambelio-2025-03-13.db"});
        QCOMPARE(inspectCopy(earlier).stays, 0);
#endif
    }

    void onceADay() {
        Backups b;
        // The call only starts the backup; the QTRY checks below let the event loop run until it
        // is finished.
        b.service->backUpIfDue();
        QTRY_VERIFY(b.service->lastBackup().has_value());
        QTRY_VERIFY(!b.service->isRunning());
        const QDateTime first =
            QFileInfo(QDir(b.defaultFolder()).filePath(QStringLiteral("tambelio-2025-03-14.db")))
                .lastModified();
        // 21:00 on the same day: a copy exists for the 14th, so nothing may start.
        b.clock.advance(std::chrono::hours(3));
        b.service->backUpIfDue();
        QVERIFY(!b.service->isRunning());
        // Eight hours more make it 05:00 on 15 March. The new day makes a backup due, although
        // only eleven hours have passed since the first.
        b.clock.advance(std::chrono::hours(8));
        b.service->backUpIfDue();
        QTRY_VERIFY(!b.service->isRunning());
        QVERIFY(QFileInfo::exists(
            QDir(b.defaultFolder()).filePath(QStringLiteral("tambelio-2025-03-15.db"))));
    }

private:
    static void ensureFolder(const QString& path) {
        QDir().mkpath(path);
    }
};

// Runs with an event loop, which the service's tasks need, but without a display.
QTEST_GUILESS_MAIN(TestBackup)

#include "test_backup.moc"
