#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace SQLite {
class Database;
}

namespace tambelio {

class AppController;
class BackupService;
class BluetoothThermalPrinter;
class AuthService;
class ParkStore;
class SyncService;
class PlateOcrService;
class PlateParser;
class PlatePhotoStore;

// The long-lived services built once by start-up; they live until the process ends.
// Declared in the order they are built, so that they are destroyed the other way round.
struct AppServices {
    QString dataDirectory;
    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<ParkStore> store;
    std::unique_ptr<BackupService> backup;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<PlatePhotoStore> photos;
    // The per-user preference store (the printer choice).
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<BluetoothThermalPrinter> printer;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<PlateParser> plateParser;
    std::unique_ptr<PlateOcrService> plateOcr;
    std::unique_ptr<AppController> controller;

    AppServices();
    ~AppServices();
};

}  // namespace tambelio
