/*
 * Checks the two ways an exception is kept from ending the application: guarded() wraps a slot and
 * detach() runs a coroutine nobody awaits, and each logs failures under its own prefix. A
 * MessageLog created first collects the messages, which the tests then filter by prefix. Late
 * failures only show once the event loop has run, so those tests wait for a timer or a condition.
 * The last test covers the text and stack trace of the errors themselves.
 */
#include <QCoroTimer>
#include <QtTest>
#include <chrono>
#include <stdexcept>

#include "core/error_hooks.h"
#include "core/errors.h"
#include "support/message_log.h"

using namespace tambelio;
using namespace std::chrono_literals;

namespace {

const QString kUi = QString::fromUtf8(kUiErrorPrefix);
const QString kUnhandled = QString::fromUtf8(kUnhandledErrorPrefix);

class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int value);
};

// The message is taken by value because the coroutine goes on after the call has returned; a
// reference to the caller's temporary would dangle after the co_await.
QCoro::Task<void> failAfterTimer(QString message) {
    co_await QCoro::sleepFor(5ms);
    throw UserError(std::move(message));
}

QCoro::Task<void> failAtOnce() {
    throw std::runtime_error("échec immédiat");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself and not be kept in the task.
    co_return;
}

// The flag is written after the timer fires, so the caller has to keep it alive until then.
QCoro::Task<void> succeedAfterTimer(bool* done) {
    co_await QCoro::sleepFor(5ms);
    *done = true;
}

}  // namespace

class TestErrorHooks : public QObject {
    Q_OBJECT

private slots:
    void guardedSlotReportsAndTheLoopGoesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own error") << 0 << kUi + QStringLiteral("Le PIN doit avoir 4 à 6 chiffres");
        QTest::newRow("standard error") << 1 << kUi + QStringLiteral("disque plein");
        QTest::newRow("anything else") << 2 << kUi + QStringLiteral("erreur inconnue");
    }

    void guardedSlotReportsAndTheLoopGoesOn() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        testing::MessageLog log;
        Emitter emitter;
        int received = 0;
        connect(&emitter, &Emitter::fired, this, guarded([&](int value) {
            received = value;
            switch (kind) {
                case 0:
                    throw UserError(QStringLiteral("Le PIN doit avoir 4 à 6 chiffres"));
                case 1:
                    throw std::runtime_error("disque plein");
                default:
                    // An int is no std::exception and has no text of its own, so the report falls
                    // back to a fixed one.
                    throw 42;
            }
        }));
        // Through the event loop, as a click would arrive.
        QTimer::singleShot(0, &emitter, [&] { emit emitter.fired(7); });
        bool later = false;
        // Due after the slot has thrown, so its firing shows that the loop survived.
        QTimer::singleShot(10, this, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(received, 7);
        QCOMPARE(log.startingWith(kUi), QStringList{expected});
        QVERIFY(log.startingWith(kUnhandled).isEmpty());
    }

    void guardedSlotWithoutErrorSaysNothing() {
        testing::MessageLog log;
        int sum = 0;
        auto slot = guarded([&](int a, int b) { sum = a + b; });
        slot(2, 3);
        QCOMPARE(sum, 5);
        QVERIFY(log.messages().isEmpty());
    }

    void detachedTaskFailingLaterIsReportedWithStack() {
        testing::MessageLog log;
        detach(failAfterTimer(QStringLiteral("Imprimante injoignable")));
        QVERIFY(log.startingWith(kUnhandled).isEmpty());  // not failed yet
        QTRY_COMPARE(log.startingWith(kUnhandled).size(), 1);
        const QStringList lines = log.startingWith(kUnhandled).front().split(u'\n');
        QCOMPARE(lines.front(), kUnhandled + QStringLiteral("Imprimante injoignable"));
        QVERIFY2(lines.size() > 1, "the report carries the stack trace");
        // The application keeps running: the loop still delivers.
        bool later = false;
        QTimer::singleShot(0, this, [&] { later = true; });
        QTRY_VERIFY(later);
    }

    void detachedTaskFailingAtOnceIsReported() {
        testing::MessageLog log;
        detach(failAtOnce());
        // Read without waiting: the task fails before its first suspension, so the report is there
        // when detach() returns.
        const QStringList reports = log.startingWith(kUnhandled);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.front().startsWith(kUnhandled + QStringLiteral("échec immédiat\n")));
    }

    void detachedTaskThatSucceedsSaysNothing() {
        testing::MessageLog log;
        bool done = false;
        detach(succeedAfterTimer(&done));
        QTRY_VERIFY(done);
        // The flag is set just before the coroutine ends; one more pass of the loop lets a late
        // report appear.
        QCoreApplication::processEvents();
        QVERIFY(log.messages().isEmpty());
    }

    void ownErrorsCarryTheirMessageAndStack() {
        const StateError error(QStringLiteral("Aucun parking actif"));
        QCOMPARE(error.message(), QStringLiteral("Aucun parking actif"));
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Aucun parking actif"));
        QCOMPARE(errorText(error), QStringLiteral("Aucun parking actif"));
        QVERIFY(!error.stackTrace().isEmpty());
        const std::runtime_error plain("database is locked");
        QCOMPARE(errorText(plain), QStringLiteral("database is locked"));
    }
};

QTEST_GUILESS_MAIN(TestErrorHooks)
#include "test_error_hooks.moc"
