// A busy month over a slow uplink: the push takes minutes but keeps moving, so it arrives.

#include <SQLiteCpp/Transaction.h>
#include <QtTest>

#include "core/park_session_store.h"
#include "core/park_store.h"
#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"

using namespace tambelio;
using namespace std::chrono_literals;
using testing::at;
using testing::GitHubServer;
using testing::run;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");
constexpr int kStays = 15000;

}  // namespace

class TestSyncSlowLink : public QObject {
    Q_OBJECT

private slots:
    void aBusyMonthArrivesOverA256kbitUplink() {
        GitHubServer server(kRepo, kToken.toLatin1());
        server.setLink(256000, 300ms);
        QVERIFY(server.start());
        server.setFile(QStringLiteral("README.md"), "TAMBELIO");

        testing::TestDatabase data;
        testing::FixedClock clock(at("2025-03-31T20:00:00.000"));
        data.store->setMeta(QStringLiteral("device_id"), QStringLiteral("deva0001"));
        const Parking parking =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        {
            ParkSessionStore stays(*data.db, parking, QStringLiteral("deva0001"),
                                   QStringLiteral("A"), QStringLiteral("Awa"));
            SQLite::Transaction transaction(*data.db);
            for (int i = 0; i < kStays; ++i) {
                ParkingSession stay;
                stay.ticketNumber = QStringLiteral("GAR-%1").arg(i + 1, 6, 10, QChar(u'0'));
                stay.enteredAt = at("2025-03-01T06:00:00.000") + std::chrono::seconds(i * 170);
                stay.price = 100;
                stay.licensePlate = QStringLiteral("11 AB %1").arg(i % 10000, 4, 10, QChar(u'0'));
                const std::int64_t id = stays.save(stay);
                stays.markExited(id, stay.enteredAt + 95min);
            }
            transaction.commit();
        }
        auto sync =
            testing::makeSyncService(*data.store, data.dir.path(), clock.clock(), server.baseUrl());
        sync->load();
        QVERIFY(!run(sync->saveConfig(SyncConfig{kRepo, kToken})).has_value());
        QElapsedTimer elapsed;
        elapsed.start();
        const std::optional<QString> failure = run(sync->pushAll());
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        const auto month =
            server.file(QStringLiteral("parkings/%1/deva0001/2025-03.json").arg(parking.id));
        QVERIFY(month);
        QVERIFY2(month->size() > 2'000'000, qPrintable(QString::number(month->size())));
        // Far longer than the 20 s that a request may stay silent: the link was that slow.
        QVERIFY2(elapsed.elapsed() > 60'000, qPrintable(QString::number(elapsed.elapsed())));
        qInfo("%lld bytes in %lld ms", static_cast<long long>(month->size()),
              static_cast<long long>(elapsed.elapsed()));
    }
};

QTEST_GUILESS_MAIN(TestSyncSlowLink)

#include "test_sync_slow_link.moc"
