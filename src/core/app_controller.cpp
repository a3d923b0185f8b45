/*
 * Holds the application's current parking, device letter, figures and setup state, and keeps the
 * shared session store in line with them. Changes to parkings or the letter are written to the
 * store first, then loadParkings() reads everything back, updates the session store and signals
 * the pages. Recorded entries go through changed(), which recounts, schedules a sync and may start
 * the day's backup. load() must run once the store is ready, before the state means anything.
 */
#include "core/app_controller.h"

#include "backup/backup_service.h"

#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/park_store.h"
#include "tickets/bluetooth_printer.h"

namespace tambelio {

namespace {

constexpr std::chrono::seconds kSyncPeriod{600};

}  // namespace

AppController::AppController(AuthService& auth, PlateOcrService& plateOcr, PlatePhotoStore& photos,
                             BluetoothThermalPrinter& printer, ParkStore& store, SyncPort& sync,
                             Clock clock, QObject* parent)
    : QObject(parent),
      m_auth(auth),
      m_plateOcr(plateOcr),
      m_photos(photos),
      m_printer(printer),
      m_store(store),
      m_sync(sync),
      m_clock(std::move(clock)),
      m_sessions(std::make_unique<ParkSessionStore>(store.database(), Parking{}, QString(),
                                                    QStringLiteral("A"), std::nullopt)) {
    // The session store above starts with a blank parking and a provisional letter; load()
    // supplies the real ones. The timer is only configured here, and autoSync() decides when it
    // runs.
    connect(&m_auth, &AuthService::updated, this, &AppController::onAuth);
    m_syncTimer.setInterval(kSyncPeriod);
    // Through schedule(): the service spaces its commits.
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { m_sync.schedule(); });
}

bool AppController::isAdmin() const {
    return m_auth.isAdmin();
}

std::optional<QString> AppController::signedInName() const {
    const auto& user = m_auth.currentUser();
    return user ? std::optional<QString>(user->name) : std::nullopt;
}

ParkingStats AppController::statsNow() const {
    return m_activeParking ? m_sessions->stats(m_clock()) : ParkingStats{};
}

void AppController::load() {
    // Identifier and letter are read before loadParkings(), which passes them on to the session
    // store.
    m_deviceId = m_store.deviceId();
    m_deviceLetter = m_store.deviceLetter();
    m_needsSetup = !m_store.hasAdmin() || m_store.parkings().empty();
    loadParkings();
    m_sync.load();
    // Unique, so that calling load() again does not run autoSync() twice per update.
    connect(&m_sync, &SyncPort::updated, this, &AppController::autoSync, Qt::UniqueConnection);
    autoSync();
}

void AppController::autoSync() {
    if (m_sync.state() == SyncState::off) {
        // Runs at each sync update. A timer already running is left alone: start() would reset its
        // ten minutes, and frequent updates could put off the tick forever.
        m_syncTimer.stop();
    } else if (!m_syncTimer.isActive()) {
        m_syncTimer.start();
    }
}

void AppController::loadParkings() {
    m_parkings = m_store.parkings();
    const std::optional<QString> activeId = m_store.activeParkingId();
    // Cleared first, so a stored identifier that matches no parking leads to the fallback below,
    // not to the former parking.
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
    // The same store, brought up to date: pages that hold it number and record with the
    // parking and letter in force from now on.
    if (m_activeParking) {
        m_sessions->setParking(*m_activeParking);
    }
    m_sessions->setDeviceId(m_deviceId);
    m_sessions->setDeviceLetter(m_deviceLetter);
    m_sessions->setUserName(signedInName());
    // Counted after the session store has its new parking, and before the signals, so that
    // listeners read matching figures.
    m_stats = statsNow();
    emit parkingsChanged();
    emit statsChanged();
    emit updated();
}

// Unlike changed(), leaves the revision as it is and schedules neither sync nor backup.
void AppController::refreshStats() {
    m_stats = statsNow();
    emit statsChanged();
    emit updated();
}

void AppController::changed() {
    figuresRecounted();
    m_sync.schedule();
    if (m_backups != nullptr) {
        // A program left running for days backs up with the day's first entry.
        m_backups->backUpIfDue();
    }
}

void AppController::figuresRecounted() {
    // Raised before the signals, so that a listener comparing revisions already sees the new one.
    ++m_revision;
    m_stats = statsNow();
    emit revisionChanged();
    emit statsChanged();
    emit updated();
}

Parking AppController::createParking(const QString& name) {
    // Taken before loadParkings() picks an active parking. As that falls back to the first in the
    // list, none active means that none was loaded.
    const bool first = !m_activeParking.has_value();
    Parking parking = m_store.createParking(name, m_clock());
    if (first) {
        m_store.setActiveParking(parking.id);
        // Stays recorded before parkings existed belong to the first one.
        m_store.adoptStaysWithoutParking(parking.id);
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
    // Read back, so the letter in use is the one the store holds.
    m_deviceLetter = m_store.deviceLetter();
    loadParkings();
}

void AppController::completeSetup() {
    m_needsSetup = false;
    loadParkings();
}

void AppController::onAuth() {
    // Set before userChanged(), so that pages reacting to it find the new name in the session
    // store.
    m_sessions->setUserName(signedInName());
    // The printer's settings sit in the last tab, named after the role.
    m_printer.setSettingsTab(isAdmin() ? QStringLiteral("Réglages") : QStringLiteral("Plus"));
    emit userChanged();
    emit updated();
}

}  // namespace tambelio
