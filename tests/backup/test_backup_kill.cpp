// Backups killed at random moments: the live file and every copy stay whole, and no half copy
// is ever taken for one.

#include <SQLiteCpp/Transaction.h>
#include <QtTest>

#include <random>

#include "backup/backup_copy.h"
#include "backup/backup_plan.h"
#include "core/park_session_store.h"
#include "support/test_database.h"

using namespace tambelio;
using testing::at;

class TestBackupKill : public QObject {
    Q_OBJECT

private slots:
    void aHundredKillsLeaveEverythingWhole() {
        testing::TestDatabase data;
        const Parking parking =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        {
            ParkSessionStore stays(*data.db, parking, QStringLiteral("dev1"), QStringLiteral("A"),
                                   QStringLiteral("Awa"));
            // One transaction for all 20,000 stays, so that they are committed once and not one by
            // one.
            SQLite::Transaction transaction(*data.db);
            for (int i = 0; i < 20000; ++i) {
                ParkingSession stay;
                stay.ticketNumber = QStringLiteral("GAR-%1").arg(i);
                stay.enteredAt = at("2025-03-01T08:00:00.000") + std::chrono::minutes(i);
                stay.price = 100;
                stays.save(stay);
            }
            transaction.commit();
        }
        // The child process must be the only one with the file open, so this connection closes
        // first.
        data.store.reset();
        data.db.reset();
        QTemporaryDir folder;
        // A fixed seed gives the same waits of 5 to 400 ms on every run, though what the child is
        // doing at each kill still varies.
        std::mt19937 random(20250314);
        std::uniform_int_distribution<int> delay(5, 400);
        int copiesSeen = 0;
        for (int kill = 0; kill < 100; ++kill) {
            QProcess child;
            child.start(QStringLiteral(BACKUP_CHILD), {data.path(), folder.path()});
            QVERIFY(child.waitForStarted());
            QTest::qWait(delay(random));
            child.kill();
            QVERIFY(child.waitForFinished());
            // A child that had ended by itself, for instance with code 2 for wrong arguments,
            // would be a normal exit, and the kill would have tested nothing.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                     qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));

            // Opening read-write plays back what a killed write left in its journal.
            {
                SQLite::Database live(data.path().toStdString(), SQLite::OPEN_READWRITE);
                QCOMPARE(
                    QString::fromStdString(live.execAndGet("PRAGMA integrity_check").getString()),
                    QStringLiteral("ok"));
            }
            for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
                // A name without a day is accepted only if it carries the suffix of an unfinished
                // copy.
                if (!backupDay(name)) {
                    QVERIFY2(name.contains(QLatin1String(kPartSuffix)), qPrintable(name));
                    continue;
                }
                const BackupCopyInfo copy = inspectCopy(folder.filePath(name));
                // The child only adds stays, so a whole copy never holds fewer than at the start.
                QVERIFY(copy.stays >= 20000);
                // The same file counts again after each kill, so this is the number of checks
                // made, not of files.
                ++copiesSeen;
            }
        }
        // The kills did not all come before the first copy.
        QVERIFY(copiesSeen > 0);
    }
};

QTEST_GUILESS_MAIN(TestBackupKill)

#include "test_backup_kill.moc"
