#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "core/local_date_time.h"
#include "core/models.h"

namespace tambelio {

class ParkStore;

// SHA-256 of "tambelio:" + salt + ":" + pin (UTF-8), as 64 lower-case hex digits. The prefix
// is part of every stored hash: changing it would lock every existing user out.
QString hashPin(const QString& pin, const QString& salt);
// 4 to 6 ASCII digits, nothing else.
bool isValidPin(const QString& pin);

// Who is signed in. Five wrong PINs in a row (all users together) close the door for
// 30 seconds. Nothing here is persisted: a restart signs everybody out.
class AuthService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFailures = 5;
    static constexpr Duration kLockOut = std::chrono::seconds(30);

    AuthService(ParkStore& store, Clock clock, QObject* parent = nullptr);

    const std::optional<AppUser>& currentUser() const { return m_currentUser; }
    // When the current user signed in; none while nobody is.
    const std::optional<LocalDateTime>& signedInAt() const { return m_signedInAt; }
    int failedAttempts() const { return m_failedAttempts; }
    bool isAdmin() const { return m_currentUser && m_currentUser->isAdmin(); }
    // Time left of the lock-out, or none.
    std::optional<Duration> lockRemaining() const;

    // True when signed in. Refused at once during a lock-out, without counting.
    bool login(const AppUser& user, const QString& pin);
    void logout();
    // UserError "Nom obligatoire" / "Le PIN doit avoir 4 à 6 chiffres"; nothing saved then.
    AppUser createUser(const QString& name, const QString& pin, UserRole role);
    // A new salt each time; the signed-in user is not replaced.
    void changePin(const AppUser& user, const QString& pin);

signals:
    // The signed-in user or the failure state changed.
    void updated();

private:
    ParkStore& m_store;
    Clock m_clock;
    std::optional<AppUser> m_currentUser;
    std::optional<LocalDateTime> m_signedInAt;
    int m_failedAttempts = 0;
    std::optional<LocalDateTime> m_lockedUntil;
};

}  // namespace tambelio
