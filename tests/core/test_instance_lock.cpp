#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/instance_lock.h"

using namespace tambelio;

namespace {

// Another process holding the lock, as a second TAMBELIO would.
class OtherProcess {
public:
    // The shell locks the file on its own descriptor, then becomes `sleep`: the lock
    // belongs to that one process and goes with it.
    explicit OtherProcess(const QString& file) {
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("exec 9>\"$0\" && flock 9 && exec sleep 60"), file});
    }
    ~OtherProcess() { crash(); }
    bool started() { return m_process.waitForStarted(5000); }
    // Ends the process without any clean-up, as a crash would.
    void crash() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// Whether another process could take the lock right now.
bool freeForOthers(const QString& file) {
    return QProcess::execute(QStringLiteral("flock"),
                             {QStringLiteral("-n"), file, QStringLiteral("true")}) == 0;
}

std::filesystem::path fsPath(const QString& path) {
    return path.toStdU16String();
}

}  // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void firstTakerHoldsItAgainstOthers() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tambelio.lock"));
        InstanceLock lock;
        std::string error;
        QCOMPARE(lock.acquire(fsPath(file), error), InstanceLock::Result::acquired);
        QVERIFY(QFile::exists(file));
        QVERIFY(lock.holds(fsPath(file)));
        QVERIFY(!freeForOthers(file));
        // Asking again in the same process does not trip over its own lock.
        QCOMPARE(lock.acquire(fsPath(file), error), InstanceLock::Result::acquired);
        lock.release();
        QVERIFY(freeForOthers(file));
    }

    void heldByAnotherProcessUntilItCrashes() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tambelio.lock"));
        OtherProcess other(file);
        QVERIFY(other.started());
        QTRY_VERIFY_WITH_TIMEOUT(!freeForOthers(file), 5000);

        InstanceLock lock;
        std::string error;
        QCOMPARE(lock.acquire(fsPath(file), error), InstanceLock::Result::heldElsewhere);
        QVERIFY(!lock.holds(fsPath(file)));

        other.crash();
        QCOMPARE(lock.acquire(fsPath(file), error), InstanceLock::Result::acquired);
    }

    void releasedWhenTheObjectGoes() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tambelio.lock"));
        {
            InstanceLock lock;
            std::string error;
            QCOMPARE(lock.acquire(fsPath(file), error), InstanceLock::Result::acquired);
        }
        QVERIFY(freeForOthers(file));
    }

    void unusableFolderFailsWithAReason() {
        QTemporaryDir dir;
        InstanceLock lock;
        std::string error;
        const QString file = dir.filePath(QStringLiteral("missing/tambelio.lock"));
        QCOMPARE(lock.acquire(fsPath(file), error), InstanceLock::Result::failed);
        QVERIFY(!error.empty());
        QVERIFY(!lock.holds(fsPath(file)));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
