/*
 * Builds and opens the SQLite file of generated parking stays that the benchmarks run on. Opening
 * looks for a marker row, rebuilds the file when it is missing, then picks a main parking, one
 * older ticket and one stay still open. The build walks the days from the oldest to the newest
 * with a fixed seed and makes the same draws whatever length is asked. Its rows and the marker go
 * into one transaction, so a build stopped before the commit leaves no marker and is done again.
 */
#include "storage_dataset.h"

#include <algorithm>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/park_database.h"
#include "core/park_store.h"

namespace tambelio::bench {

namespace {

constexpr int kSmokeDays = 7;

// Without I, O and Q, 23 letters are left; the modulus in plate() has to match this length.
const char* const kLetters = "ABCDEFGHJKLMNPRSTUVWXYZ";

// The number of draws depends on the form: five for the first, six for the second, four for the
// last. Changing a form therefore shifts every stay generated after it.
QString plate(std::mt19937& random) {
    auto letter = [&] { return QChar::fromLatin1(kLetters[random() % 23]); };
    const int form = static_cast<int>(random() % 3);
    if (form == 0) {  // 1234 AB 01
        // The last number runs from 1 to 30 and is padded to two digits: 7 becomes 07.
        return QStringLiteral("%1 %2%3 %4")
            .arg(random() % 9000 + 1000)
            .arg(letter())
            .arg(letter())
            .arg(random() % 30 + 1, 2, 10, QChar(u'0'));
    }
    if (form == 1) {  // AB-123-CD
        return QStringLiteral("%1%2-%3-%4%5")
            .arg(letter())
            .arg(letter())
            .arg(random() % 900 + 100)
            .arg(letter())
            .arg(letter());
    }
    return QStringLiteral("TG %1 %2%3").arg(random() % 9000 + 1000).arg(letter()).arg(letter());
}

// One entry of the weighted choice of a stay's parking. The parking's code followed by the letter
// is the ticket prefix, so entries that agree on both share one number sequence.
struct Meta {
    Parking parking;
    QString letter;
    int weight;  // out of 100
};

void build(const DatasetSpec& shape) {
    QFile::remove(shape.path);
    auto db = openParkDatabase(shape.path);
    ParkStore store(*db);
    store.setMeta(QStringLiteral("device_id"), QStringLiteral("bench001"));
    const LocalDateTime created = LocalDateTime::fromParts(2020, 1, 1, 8);
    // Fixed ids, so both files describe the same parkings.
    auto make = [&](const char* id, const char* name) {
        Parking p;
        p.id = QString::fromLatin1(id);
        p.name = QString::fromUtf8(name);
        p.code = Parking::codeFromName(p.name);
        p.createdAt = created;
        SQLite::Statement insert(*db,
                                 "INSERT INTO parkings (id, name, code, prices_json, helmet_price, "
                                 "allow_empty_plate, vehicles, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // Cells are bound by position: toRow() has to give them in the column order of the INSERT
        // above.
        int i = 1;
        const DbRow row = p.toRow();
        for (const auto& cell : row.cells()) {
            if (const auto* s = std::get_if<QString>(&cell.second)) {
                insert.bind(i++, s->toStdString());
            } else {
                // Whatever is not text must be a 64-bit integer; std::get throws on another type.
                insert.bind(i++, static_cast<int64_t>(std::get<std::int64_t>(cell.second)));
            }
        }
        insert.exec();
        return p;
    };
    const Parking gare = make("gare000001", "Parking de la Gare");
    // The weights add up to 100: 80 + 5 + 5 + 6 + 4. The first parking is listed twice and so gets
    // 85 % of the stays, 5 % of them under the letter B.
    const std::vector<Meta> parkings{
        {gare, QStringLiteral("A"), 80},
        {gare, QStringLiteral("B"), 5},                                  // a second device
        {make("gamb000002", "Place Gambetta"), QStringLiteral("A"), 5},  // same code PG
        {make("marc000003", "Marché Central"), QStringLiteral("A"), 6},
        {make("rout000004", "Gare Routière"), QStringLiteral("A"), 4},
    };
    store.setActiveParking(QStringLiteral("gare000001"));

    db->exec("PRAGMA synchronous = OFF");
    SQLite::Transaction transaction(*db);
    SQLite::Statement insert(
        *db,
        "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, helmet_count, "
        "amount, license_plate, plate_capture_method, plate_verified, exited_at, parking_id, "
        "entered_by, exited_by, device_id) VALUES (?, ?, ?, ?, ?, ?, 'MANUEL', 1, ?, ?, ?, ?, ?)");
    QHash<QString, std::int64_t> sequences;
    // These 1,826 days are walked in full even for a short file, so at 548 stays a day about a
    // million are drawn. Asking for more days than this adds none.
    const int totalDays = 5 * 365 + 1;
    const LocalDateTime lastDay = shape.now.startOfDay();
    // The last day counts as one of the kept days: 20 days start at midnight 19 days before it.
    const LocalDateTime firstKept = lastDay.addDays(-(shape.days - 1));
    // The standard fixes the output of mt19937 for a given seed, but not that of its
    // distributions; taking plain remainders keeps the data the same on every standard library.
    std::mt19937 random(20261215);
    static const Money kPrices[] = {100, 300, 200, 50};
    for (int d = totalDays - 1; d >= 0; --d) {
        const LocalDateTime day = lastDay.addDays(-d);
        std::vector<int> minutes(static_cast<std::size_t>(shape.staysPerDay));
        // Opening hours 06:00–22:00; the last day stops at "now".
        const int span = d == 0 ? 12 * 60 : 16 * 60;
        for (int& m : minutes) {
            // On the last day this gives minutes 360 to 1079, that is 06:00 to 17:59.
            m = 6 * 60 + static_cast<int>(random() % span);
        }
        // Sorted so that row ids and ticket numbers rise with the minute of entry.
        std::sort(minutes.begin(), minutes.end());
        for (int i = 0; i < shape.staysPerDay; ++i) {
            const int pick = static_cast<int>(random() % 100);
            int acc = 0;
            const Meta* meta = &parkings.back();
            // Takes the first entry whose running total exceeds the draw: 83 is not below 80 but
            // is below 85, so it picks the second entry.
            for (const Meta& m : parkings) {
                acc += m.weight;
                if (pick < acc) {
                    meta = &m;
                    break;
                }
            }
            const int typeRoll = static_cast<int>(random() % 100);
            // Shares of 60, 25, 10 and 5 %: a roll of 84 gives type 1, a roll of 85 gives type 2.
            const int type = typeRoll < 60 ? 0 : typeRoll < 85 ? 1 : typeRoll < 95 ? 2 : 3;
            const int helmets = (type == 0 || type == 2) ? static_cast<int>(random() % 3) : 0;
            const LocalDateTime entered = day + std::chrono::minutes(minutes[i]) +
                                          std::chrono::milliseconds(random() % 60000);
            const QString prefix = meta->parking.code + meta->letter;
            // Counted for skipped days too, so a stay has the same ticket number in a short file
            // as in a long one.
            const std::int64_t number = ++sequences[prefix];
            const QString ticket = prefix + u'-' + QString::number(number).rightJustified(6, u'0');
            const QString platePlate = plate(random);
            // About 50 inside at 18:00 on the last day: that day's late entries of the main
            // parking and a few forgotten older ones.
            const bool lastDayLate = d == 0 && minutes[i] > 16 * 60 + 50;
            const bool forgotten = random() % 40000 == 0;
            const bool inside = (lastDayLate && meta->weight == 80) || forgotten;
            const auto stayMinutes = std::chrono::minutes(20 + random() % 300);
            // Every draw above happens for skipped days too: both files get the same stays.
            if (entered < firstKept) {
                continue;
            }
            // Clearing matters as much as resetting: a vehicle still inside leaves parameters 7
            // and 10 unbound, which SQLite stores as NULL. Otherwise they would keep the exit of
            // the previous stay.
            insert.reset();
            insert.clearBindings();
            insert.bind(1, ticket.toStdString());
            insert.bind(2, code(static_cast<VehicleType>(type)).toStdString());
            insert.bind(3, entered.toIsoString().toStdString());
            insert.bind(4, helmets);
            // The type's price plus 50 per helmet: type 0 with two helmets costs 100 + 100 = 200.
            insert.bind(5, static_cast<int64_t>(kPrices[type] + helmets * 50));
            insert.bind(6, platePlate.toStdString());
            if (!inside) {
                insert.bind(7, (entered + stayMinutes).toIsoString().toStdString());
                insert.bind(10, "Moussa");
            }
            insert.bind(8, meta->parking.id.toStdString());
            insert.bind(9, "Awa");
            insert.bind(11, meta->letter == u"B" ? "bench002" : "bench001");
            insert.exec();
        }
    }
    // Written last and inside the transaction, so it appears only together with all the stays.
    store.setMeta(QStringLiteral("bench_shape"), QStringLiteral("1"));
    transaction.commit();
    db->exec("PRAGMA synchronous = FULL");
}

}  // namespace

// The file must hold a stay of the main parking more than three days old and one without an exit:
// SQLiteCpp throws when a column is read and no row was found.
Dataset openDataset(const DatasetSpec& requested) {
    DatasetSpec shape = requested;
    // A smoke run proves that each benchmark still runs, in seconds: its figures mean nothing.
    if (qEnvironmentVariableIsSet("TAMBELIO_BENCH_SMOKE")) {
        shape.days = std::min(shape.days, kSmokeDays);
    }
    bool ready = false;
    // The marker tells that a build was completed, not its length or its "now", so each shape
    // needs a path of its own. The connection closes with this block, before build() deletes the
    // file.
    if (QFile::exists(shape.path)) {
        auto db = openParkDatabase(shape.path);
        ready = ParkStore(*db).meta(QStringLiteral("bench_shape")) == QStringLiteral("1");
    }
    if (!ready) {
        std::fprintf(stderr, "Construction de %s (%d jours)…\n", qPrintable(shape.path),
                     shape.days);
        build(shape);
    }
    Dataset data;
    data.db = openParkDatabase(shape.path);
    ParkStore store(*data.db);
    data.mainParking = store.parkings().front();
    for (const Parking& p : store.parkings()) {
        if (p.id == u"gare000001") {
            data.mainParking = p;
        }
    }
    data.stays = data.db->execAndGet("SELECT COUNT(*) FROM parking_sessions").getInt64();
    SQLite::Statement some(*data.db,
                           "SELECT ticket_number FROM parking_sessions WHERE parking_id = ? "
                           "AND entered_at < ? ORDER BY entered_at DESC LIMIT 1");
    some.bind(1, data.mainParking.id.toStdString());
    some.bind(2, shape.now.addDays(-3).toIsoString().toStdString());
    some.executeStep();
    data.someTicket = QString::fromStdString(some.getColumn(0).getString());
    // The highest id is the open stay inserted last.
    SQLite::Statement open(*data.db,
                           "SELECT id FROM parking_sessions WHERE parking_id = ? "
                           "AND exited_at IS NULL ORDER BY id DESC LIMIT 1");
    open.bind(1, data.mainParking.id.toStdString());
    open.executeStep();
    data.someOpenId = open.getColumn(0).getInt64();
    return data;
}

// The result keeps argv[0] and points into the caller's strings without copying them. When the
// option is repeated, the last one wins.
std::vector<char*> takeDataDirectory(int argc, char** argv, QString& dir) {
    dir = QDir::tempPath() + QStringLiteral("/tambelio-bench");
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data-dir=", 11) == 0) {
            dir = QString::fromLocal8Bit(argv[i] + 11);
        } else {
            args.push_back(argv[i]);
        }
    }
    QDir().mkpath(dir);
    return args;
}

}  // namespace tambelio::bench
