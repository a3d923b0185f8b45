/*
 * Exports a month of stays from a real SQLite database and reads the PDF or workbook back, to
 * check that it holds the whole period and nothing else. BusyMonth fills the database and keeps
 * the count and revenue that the reports must show. Other tests break one row, run the export in
 * the background while the event loop ticks, and name a database that does not exist.
 */
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoroTask>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include "core/park_session_store.h"
#include "export/history_export.h"
#include "pdf_reader.h"
#include "support/test_database.h"
#include "xlsx_reader.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// A fixed clock handed to the exports, so the reports do not depend on the day the tests run.
const LocalDateTime kNow = at("2025-12-16T18:00:00.000");

// A busy month, as an owner exports it with "Ce mois": `count` stays of the active parking
// from 1 to 16 December at 100 to 400 F, beside stays that are not of the period (November,
// another parking) and must stay out of it.
struct BusyMonth {
    TestDatabase data;
    Parking parking;
    Money revenue = 0;
    int count;

    explicit BusyMonth(int stays) : count(stays) {
        parking = data.store->createParking(QStringLiteral("Marché"), at("2025-01-01"));
        const Parking other = data.store->createParking(QStringLiteral("Gare"), at("2025-01-01"));
        SQLite::Statement insert(*data.db,
                                 "INSERT INTO parking_sessions (ticket_number, vehicle_type, "
                                 "entered_at, amount, parking_id, entered_by) "
                                 "VALUES (?, ?, ?, ?, ?, 'Awa')");
        // One transaction for all the rows; otherwise SQLite would commit each insert on its own,
        // which is slow for thousands of stays.
        data.db->exec("BEGIN");
        const auto add = [&](const QString& ticket, const LocalDateTime& when, Money amount,
                             const QString& parkingId) {
            // A statement that has run must be reset before SQLite accepts new values for it.
            insert.reset();
            insert.bind(1, ticket.toStdString());
            // The type follows from the amount: 100 and 200 are motorbikes, 300 and 400 cars.
            insert.bind(2, amount >= 300 ? "VOITURE" : "MOTO");
            insert.bind(3, when.toIsoString().toStdString());
            insert.bind(4, static_cast<int64_t>(amount));
            insert.bind(5, parkingId.toStdString());
            insert.exec();
        };
        const LocalDateTime first = at("2025-12-01T00:00:00.000");
        // Minutes in 16 days, less one: 23,039. As i stays below count, each offset stays below
        // that, so the stays spread evenly and end on 16 December. With 1203 stays the last one
        // enters at minute 23,019, at 23:39 that day.
        const qint64 span = 16 * 24 * 60 - 1;
        for (int i = 0; i < count; ++i) {
            // Cycles through 100, 200, 300 and 400. For 1203 stays that is 300 full rounds of 1000
            // plus 100, 200 and 300: 300,600 in all.
            const Money amount = 100 * (1 + i % 4);
            revenue += amount;
            add(QStringLiteral("MAA-%1").arg(i + 1, 6, 10, QChar(u'0')),
                first + std::chrono::minutes(span * i / count), amount, parking.id);
        }
        // One millisecond before the period starts. Neither this amount nor the next is added to
        // revenue, so a report that let one of them in would show a wrong total.
        add(QStringLiteral("MAA-900001"), at("2025-11-30T23:59:59.999"), 5000, parking.id);
        add(QStringLiteral("GAA-000001"), at("2025-12-10T10:00:00.000"), 7000, other.id);
        // Other connections see the rows only after the commit, and the export is given the
        // database by its path.
        data.db->exec("COMMIT");
    }

    HistoryFilter month() const {
        HistoryFilter filter;
        filter.from = at("2025-12-01T00:00:00.000");
        // The period runs to the end of the day, not to 18:00, so the stays entered later that
        // evening count as well.
        filter.to = HistoryFilter::dayEnd(kNow);
        return filter;
    }
};

// Groups the digits by three from the right, which keeps the positions still to come valid:
// 1234567 becomes "1234 567", then "1 234 567".
QString reportMoney(Money amount) {
    QString digits = QString::number(amount);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) {
        digits.insert(i, u' ');
    }
    return digits + QStringLiteral(" FCFA");
}

}  // namespace

class TestHistoryExport : public QObject {
    Q_OBJECT

private slots:
    // The list on screen stops at 500 stays; a report that names the period holds it all.
    void pdfHoldsTheWholePeriod() {
        BusyMonth month(1203);
        std::vector<double> told;
        const HistoryExport built =
            exportHistory(month.data.path(), month.parking, month.month(), kNow, true,
                          [&](double done) { told.push_back(done); });
        QCOMPARE(built.stays, std::int64_t{1203});
        QVERIFY(built.unreadable.isEmpty());
        const PdfReading pdf = readPdf(built.bytes);
        QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));
        const QString first = pdf.pages.value(0);
        QVERIFY2(first.contains(QStringLiteral("Historique du 01/12/2025 au 16/12/2025")),
                 qPrintable(first));
        // Count and revenue must stand side by side: "1203", some spaces, "300 600 FCFA". The word
        // boundary keeps a longer number ending in 1203 from matching.
        QVERIFY2(first.contains(
                     QRegularExpression(QStringLiteral("\\b1203\\s+") +
                                        QRegularExpression::escape(reportMoney(month.revenue)))),
                 qPrintable(first.left(1500)));
        const QString all = pdf.pages.join(u'\n');
        QVERIFY(all.contains(QStringLiteral("MAA-000001")));
        QVERIFY(all.contains(QStringLiteral("MAA-001203")));
        QVERIFY(!all.contains(QStringLiteral("MAA-900001")));
        QVERIFY(!all.contains(QStringLiteral("GAA-000001")));
        // arg() fills both places marked %1, so the last page must carry its own number as the
        // page count.
        QVERIFY(pdf.pages.last().contains(QStringLiteral("Page %1/%1").arg(pdf.pages.size())));
        // Told from start to end, never backwards.
        QVERIFY(!told.empty());
        QVERIFY(std::is_sorted(told.begin(), told.end()));
        QCOMPARE(told.back(), 1.0);
    }

    void workbookHoldsTheWholePeriod() {
        BusyMonth month(1203);
        const HistoryExport built =
            exportHistory(month.data.path(), month.parking, month.month(), kNow, false);
        const QJsonObject book = xlsx_reader::read(built.bytes);
        QVERIFY(!book.isEmpty());
        const QJsonObject history = book[u"sheets"].toArray().at(0).toObject();
        const QJsonObject cells = history[u"cells"].toObject();
        // Stays on rows 4 to 1206, newest first, then the total of them all.
        QCOMPARE(cells[u"A4"].toObject()[u"value"].toString(), QStringLiteral("MAA-001203"));
        // The first stay is on row 4, so the 1203rd is on row 4 + 1203 - 1 = 1206.
        QCOMPARE(cells[u"A1206"].toObject()[u"value"].toString(), QStringLiteral("MAA-000001"));
        QCOMPARE(cells[u"A1207"].toObject()[u"value"].toString(), QStringLiteral("TOTAL"));
        QCOMPARE(cells[u"H1207"].toObject()[u"value"].toString(), QStringLiteral("=SUM(H4:H1206)"));
        // The total cell reads back as a formula, not a number, so the amounts are added up here.
        Money sum = 0;
        for (int row = 4; row <= 1206; ++row) {
            sum += cells[QStringLiteral("H%1").arg(row)].toObject()[u"value"].toInteger();
        }
        QCOMPARE(sum, month.revenue);
        const QJsonObject summary = book[u"sheets"].toArray().at(1).toObject()[u"cells"].toObject();
        QCOMPARE(summary[u"B4"].toObject()[u"value"].toInteger(), 1203);
        QCOMPARE(summary[u"C4"].toObject()[u"value"].toInteger(), month.revenue);
    }

    // A row that cannot be read as a stay is left out and named, never silently dropped.
    void unreadableRowsAreNamed() {
        BusyMonth month(20);
        // Only the exit date is spoiled. The entry date still places the row in the period, so the
        // export meets it and has to report it: 20 stays less one leaves 19.
        month.data.db->exec(
            "UPDATE parking_sessions SET exited_at = 'hier' "
            "WHERE ticket_number = 'MAA-000007'");
        const HistoryExport built =
            exportHistory(month.data.path(), month.parking, month.month(), kNow, false);
        QCOMPARE(built.stays, std::int64_t{19});
        QCOMPARE(built.unreadable, QStringList{"MAA-000007"});
    }

    // Built off the caller's thread: its event loop runs on and hears how far it got.
    void backgroundExportTellsItsProgress() {
        BusyMonth month(3000);
        QObject context;
        std::vector<int> percents;
        std::optional<HistoryExport> built;
        int ticks = 0;
        QTimer ticker;
        // These ticks are delivered by this thread's event loop, so they would stop if the export
        // blocked it.
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(1);
        // The coroutine reaches its captures through the lambda object. Keeping it in a named
        // variable lets it outlive the suspended coroutine; a temporary would be gone before it
        // resumes.
        auto run = [&]() -> QCoro::Task<void> {
            QCoro::Task<HistoryExport> building = exportHistoryInBackground(
                month.data.path(), month.parking, month.month(), kNow, true, &context,
                [&](int percent) { percents.push_back(percent); });
            built = co_await std::move(building);
        };
        QCoro::Task<void> running = run();
        // Runs the event loop while it waits, which lets the coroutine resume and fill built.
        QTRY_VERIFY_WITH_TIMEOUT(built.has_value(), 60000);
        QCOMPARE(built->stays, std::int64_t{3000});
        QVERIFY(built->bytes.startsWith("%PDF-"));
        QVERIFY(ticks > 1);
        // The last percentage may still be on its way when the result arrives, so this check waits
        // as well.
        QTRY_VERIFY(!percents.empty() && percents.back() == 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        // Together with the sorted check, this means the percentages strictly rise: none is told
        // twice.
        QVERIFY(std::adjacent_find(percents.begin(), percents.end()) == percents.end());
        QVERIFY(percents.size() > 10);
    }

    void missingDatabaseFails() {
        QTemporaryDir dir;
        Parking parking;
        parking.id = QStringLiteral("p1");
        // The folder exists but the file does not: the export must throw instead of reporting an
        // empty history.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                                 exportHistory(dir.filePath(QStringLiteral("absent.db")), parking,
                                               HistoryFilter::today(kNow), kNow, true));
    }
};

QTEST_GUILESS_MAIN(TestHistoryExport)
#include "test_history_export.moc"
