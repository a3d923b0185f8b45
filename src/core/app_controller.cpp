#include "core/app_controller.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "core/auth.h"
#include "core/db_bind.h"
#include "core/park_store.h"

namespace tambelio {

AppController::AppController(AuthService& auth, PlateOcrService& plateOcr, PlatePhotoStore& photos,
                             BluetoothThermalPrinter& printer, ParkStore& store, Clock clock,
                             QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_plateOcr(plateOcr),
      m_photos(photos),
      m_printer(printer),
      m_store(store),
      m_clock(std::move(clock)) {
    connect(&m_auth, &AuthService::updated, this, &AppController::onAuth);
}

bool AppController::isAdmin() const {
    return m_auth.isAdmin();
}

std::optional<QString> AppController::signedInName() const {
    const auto& user = m_auth.currentUser();
    return user ? std::optional<QString>(user->name) : std::nullopt;
}

void AppController::load() {
    m_deviceId = m_store.deviceId();
    m_deviceLetter = m_store.deviceLetter();
    m_needsSetup = !m_store.hasAdmin() || m_store.parkings().empty();
    loadParkings();
    emit updated();
}

void AppController::loadParkings() {
    m_parkings = m_store.parkings();
    const std::optional<QString> activeId = m_store.activeParkingId();
    m_activeParking.reset();
    for (const Parking& parking : m_parkings) {
        if (activeId && parking.id == *activeId) {
            m_activeParking = parking;
            break;
        }
    }
    // Not written back: the stored choice stays as it was.
    if (!m_activeParking && !m_parkings.empty()) {
        m_activeParking = m_parkings.front();
    }
    m_sessions.reset();
    if (m_activeParking) {
        m_sessions = std::make_unique<ParkSessionStore>(m_store.database(), *m_activeParking,
                                                        m_deviceId, m_deviceLetter, signedInName());
    }
    refreshStats();
}

void AppController::refreshStats() {
    m_stats = m_sessions ? m_sessions->stats(m_clock()) : ParkingStats{};
    emit updated();
}

void AppController::changed() {
    ++m_revision;
    refreshStats();
}

Parking AppController::createParking(const QString& name) {
    const bool first = !m_activeParking.has_value();
    Parking parking = m_store.createParking(name, m_clock());
    if (first) {
        m_store.setActiveParking(parking.id);
        // Stays recorded before parkings existed belong to the first one.
        SQLite::Statement adopt(
            m_store.database(),
            "UPDATE parking_sessions SET parking_id = ? WHERE parking_id IS NULL");
        bindText(adopt, 1, parking.id);
        adopt.exec();
    }
    loadParkings();
    return parking;
}

void AppController::saveParking(const Parking& parking) {
    m_store.saveParking(parking);
    loadParkings();
}

void AppController::switchParking(const Parking& parking) {
    m_store.setActiveParking(parking.id);
    loadParkings();
}

void AppController::setDeviceLetter(const QString& letter) {
    m_store.setDeviceLetter(letter);
    m_deviceLetter = m_store.deviceLetter();
    loadParkings();
}

void AppController::completeSetup() {
    m_needsSetup = false;
    loadParkings();
}

void AppController::onAuth() {
    if (m_sessions) {
        m_sessions->setUserName(signedInName());
    }
    emit updated();
}

}  // namespace tambelio
