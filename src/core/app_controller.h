#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "core/park_session_store.h"
#include "core/sync_port.h"

namespace tambelio {

class AuthService;
class BackupService;
class BluetoothThermalPrinter;
class ParkStore;
class PlateOcrService;
class PlatePhotoStore;

// The live state of the application: parkings, the active one with its session store, the
// home figures, the installation's identity and a change counter. Screens reach the
// services through it and listen to the signal of what they show.
class AppController : public QObject {
    Q_OBJECT
public:
    AppController(AuthService& auth, PlateOcrService& plateOcr, PlatePhotoStore& photos,
                  BluetoothThermalPrinter& printer, ParkStore& store, SyncPort& sync, Clock clock,
                  QObject* parent = nullptr);

    AuthService& auth() const { return m_auth; }
    PlateOcrService& plateOcr() const { return m_plateOcr; }
    PlatePhotoStore& photos() const { return m_photos; }
    BluetoothThermalPrinter& printer() const { return m_printer; }
    ParkStore& store() const { return m_store; }
    SyncPort& sync() const { return m_sync; }
    const Clock& clock() const { return m_clock; }
    // The backups, when the installation makes them (start-up gives them; tests may not).
    BackupService* backups() const { return m_backups; }
    void setBackups(BackupService* backups) { m_backups = backups; }

    const std::vector<Parking>& parkings() const { return m_parkings; }
    const std::optional<Parking>& activeParking() const { return m_activeParking; }
    // The active parking's stays; null while there is no parking. There is one store for the
    // controller's life: it follows the active parking, the letter and the signed-in user in
    // place, so a page or service may keep it while it is open.
    ParkSessionStore* sessions() const { return m_activeParking ? m_sessions.get() : nullptr; }
    const ParkingStats& stats() const { return m_stats; }
    bool needsSetup() const { return m_needsSetup; }
    const QString& deviceId() const { return m_deviceId; }
    const QString& deviceLetter() const { return m_deviceLetter; }
    // Increased by every changed(); lists reload when it differs from the value they used.
    int revision() const { return m_revision; }
    bool isAdmin() const;

    // Fills the state at start-up.
    void load();
    void refreshStats();
    // After any change of stored stays: a new revision, fresh figures and a push soon.
    void changed();
    // After figures were mended behind the views' back (the kept sums recounted): a new
    // revision, so that every view reads them again; the stays themselves did not change, so
    // nothing is published.
    void figuresRecounted();
    // The first parking becomes active and adopts the stays recorded without a parking.
    Parking createParking(const QString& name);
    void saveParking(const Parking& parking);
    void switchParking(const Parking& parking);
    void setDeviceLetter(const QString& letter);
    void completeSetup();

signals:
    // After any change, with or after the finer signals below.
    void updated();
    // The parkings, the active parking (its prices and settings), the device letter or the
    // setup state.
    void parkingsChanged();
    // The live figures of the active parking.
    void statsChanged();
    // The change counter: stored stays changed.
    void revisionChanged();
    // The signed-in user or the sign-in state (failed attempts, lock-out).
    void userChanged();

private:
    void loadParkings();
    void onAuth();
    std::optional<QString> signedInName() const;
    ParkingStats statsNow() const;
    // The periodic push runs while the synchronisation is on.
    void autoSync();

    AuthService& m_auth;
    PlateOcrService& m_plateOcr;
    PlatePhotoStore& m_photos;
    BluetoothThermalPrinter& m_printer;
    ParkStore& m_store;
    SyncPort& m_sync;
    BackupService* m_backups = nullptr;
    Clock m_clock;
    QTimer m_syncTimer;
    std::vector<Parking> m_parkings;
    std::optional<Parking> m_activeParking;
    // Never replaced: pages keep references to it.
    const std::unique_ptr<ParkSessionStore> m_sessions;
    ParkingStats m_stats;
    bool m_needsSetup = true;
    QString m_deviceId;
    QString m_deviceLetter = QStringLiteral("A");
    int m_revision = 0;
};

}  // namespace tambelio
