#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "core/park_session_store.h"

namespace tambelio {

class AuthService;
class BluetoothThermalPrinter;
class ParkStore;
class PlateOcrService;
class PlatePhotoStore;

// The live state of the application: parkings, the active one with its session store, the
// home figures, the installation's identity and a change counter. Screens reach the
// services through it and rebuild on `updated()`.
class AppController : public QObject {
    Q_OBJECT
public:
    AppController(AuthService& auth, PlateOcrService& plateOcr, PlatePhotoStore& photos,
                  BluetoothThermalPrinter& printer, ParkStore& store, Clock clock,
                  QObject* parent = nullptr);

    AuthService& auth() const { return m_auth; }
    PlateOcrService& plateOcr() const { return m_plateOcr; }
    PlatePhotoStore& photos() const { return m_photos; }
    BluetoothThermalPrinter& printer() const { return m_printer; }
    ParkStore& store() const { return m_store; }
    const Clock& clock() const { return m_clock; }

    const std::vector<Parking>& parkings() const { return m_parkings; }
    const std::optional<Parking>& activeParking() const { return m_activeParking; }
    // The active parking's stays; null while there is no parking.
    ParkSessionStore* sessions() const { return m_sessions.get(); }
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
    // After any change of stored stays: a new revision and fresh figures.
    void changed();
    // The first parking becomes active and adopts the stays recorded without a parking.
    Parking createParking(const QString& name);
    void saveParking(const Parking& parking);
    void switchParking(const Parking& parking);
    void setDeviceLetter(const QString& letter);
    void completeSetup();

signals:
    void updated();

private:
    void loadParkings();
    void onAuth();
    std::optional<QString> signedInName() const;

    AuthService& m_auth;
    PlateOcrService& m_plateOcr;
    PlatePhotoStore& m_photos;
    BluetoothThermalPrinter& m_printer;
    ParkStore& m_store;
    Clock m_clock;
    std::vector<Parking> m_parkings;
    std::optional<Parking> m_activeParking;
    std::unique_ptr<ParkSessionStore> m_sessions;
    ParkingStats m_stats;
    bool m_needsSetup = true;
    QString m_deviceId;
    QString m_deviceLetter = QStringLiteral("A");
    int m_revision = 0;
};

}  // namespace tambelio
