#include "init_services.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <QDebug>
#include <QDir>

#include "backup/backup_service.h"
#include "core/app_controller.h"
#include "core/app_paths.h"
#include "core/auth.h"
#include "core/await_at_most.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/instance_lock.h"
#include "core/kept_tables_check.h"
#include "core/park_database.h"
#include "core/park_store.h"
#include "plaque/plate_ocr_service.h"
#include "plaque/plate_parser.h"
#include "plaque/plate_photo_store.h"
#include "sync/sync_service.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/system_printer_api.h"

namespace tambelio {

namespace {

constexpr std::chrono::seconds kPrinterLoadLimit{3};

void lockDataDirectory(InstanceLock& lock, const QString& directory) {
    const QString file = QDir(directory).filePath(QStringLiteral("tambelio.lock"));
    std::string error;
    switch (lock.acquire(file.toStdU16String(), error)) {
        case InstanceLock::Result::acquired:
            return;
        case InstanceLock::Result::heldElsewhere:
            throw StateError(QStringLiteral("TAMBELIO est déjà ouvert sur cet ordinateur."));
        case InstanceLock::Result::failed:
            throw StateError(
                QStringLiteral("Impossible de verrouiller «\u00A0%1\u00A0»\u00A0: %2")
                    .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(error.c_str())));
    }
}

// SQLite's own words ("unable to open database file") tell a guard nothing: the screen says
// what failed and where, and keeps them after it for whoever diagnoses.
std::unique_ptr<SQLite::Database> openDatabaseExplained(const QString& path) {
    try {
        return openParkDatabase(path);
    } catch (const SQLite::Exception& error) {
        throw StateError(QStringLiteral("Impossible d'ouvrir la base de données «\u00A0%1\u00A0». "
                                        "Détail\u00A0: %2")
                             .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what())));
    }
}

// Outside writers (INSERT OR REPLACE from the sqlite3 tool, a hand edit) can leave the kept
// counts and sums off: they are recounted after every start, and mended when they differ.
QCoro::Task<void> checkKeptTables(QString path, std::weak_ptr<AppServices> services) {
    QStringList repaired;
    try {
        QCoro::Task<QStringList> check = repairKeptTablesInBackground(path);
        repaired = co_await std::move(check);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral(
                                    "TAMBELIO\u00A0: vérification des totaux impossible\u00A0: ") +
                                    QString::fromUtf8(error.what());
        co_return;
    }
    if (repaired.isEmpty()) {
        co_return;
    }
    qWarning().noquote() << QStringLiteral(
                                "TAMBELIO\u00A0: totaux tenus différents d'un recomptage des "
                                "entrées, recalculés\u00A0: ") +
                                repaired.join(QStringLiteral(", "));
    if (const auto alive = services.lock(); alive && alive->controller) {
        alive->controller->figuresRecounted();
    }
}

QCoro::Task<void> purgeQuietly(QCoro::Task<int> purge) {
    try {
        co_await std::move(purge);
    } catch (...) {
        // Photos that could not go stay until the next start; nothing to tell anyone.
    }
}

// Started, not waited for: a slow disk must not hold the start-up.
void purgePhotosInBackground(const PlatePhotoStore& photos) {
    purgeQuietly(photos.purgeExpired());
}

}  // namespace

QCoro::Task<std::shared_ptr<AppServices>> initServices(InstanceLock& lock, Clock clock) {
    auto services = std::make_shared<AppServices>();

    checkSqlite();

    services->dataDirectory = appSupportDirectory();
    ensureDirectory(services->dataDirectory);
    // Before the database: a second process on the same folder would hand out the same
    // ticket numbers.
    lockDataDirectory(lock, services->dataDirectory);

    const QString databasePath =
        QDir(services->dataDirectory).filePath(QString::fromLatin1(kDatabaseFileName));
    services->database = openDatabaseExplained(databasePath);
    services->store = std::make_unique<ParkStore>(*services->database);
    services->backup = std::make_unique<BackupService>(
        *services->store, clock, BackupService::Options{databasePath, defaultBackupFolder()});
    services->sync = std::make_unique<SyncService>(
        *services->store, SyncConfigStore(*services->store, TokenProtector(syncKeyPath())), clock,
        SyncService::Options{});

    services->photos = std::make_unique<PlatePhotoStore>(services->dataDirectory, 7);
    purgePhotosInBackground(*services->photos);

    services->preferences =
        std::make_unique<QSettings>(QStringLiteral("TAMBELIO"), QStringLiteral("TAMBELIO"));
    services->printer = std::make_unique<BluetoothThermalPrinter>(systemPrinterApi(),
                                                                  *services->preferences, clock);
    // The only bounded step: a printer that does not answer must not hold the start.
    co_await awaitAtMost(services->printer->load(), kPrinterLoadLimit);

    services->auth = std::make_unique<AuthService>(*services->store, clock);

    services->plateParser = std::make_unique<PlateParser>(PlateParser::standardFormats());
    services->plateOcr = std::make_unique<PlateOcrService>(*services->plateParser);

    services->controller = std::make_unique<AppController>(
        *services->auth, *services->plateOcr, *services->photos, *services->printer,
        *services->store, *services->sync, clock);
    services->controller->load();
    services->controller->setBackups(services->backup.get());
    // Off the UI thread; the first start of a day backs up.
    services->backup->backUpIfDue();
    detach(checkKeptTables(databasePath, services));

    co_return services;
}

}  // namespace tambelio
