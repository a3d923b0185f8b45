// Stands for a running installation for the kill test: records an entry, then backs up,
// again and again, until it is killed.
#include <SQLiteCpp/Database.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include "backup/backup_copy.h"
#include "backup/backup_plan.h"
#include "core/park_database.h"

using namespace tambelio;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    const QString live = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    auto db = openParkDatabase(live);
    for (int round = 0;; ++round) {
        db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount) "
            "VALUES ('K-' || abs(random() % 1000000), 'MOTO', '2025-03-14T08:00:00.000', 100)");
        const QDate day = QDate(2025, 3, 1).addDays(round % 3);
        writeCopy(live, QDir(folder).filePath(backupFileName(day)));
    }
}
