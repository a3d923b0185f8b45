/*
 * Checks PINs against salted hashes and keeps the signed-in user and one failure count, shared by
 * all users, in memory. login asks lockRemaining first, then signs the user in or counts a failure
 * that may start the lock-out. createUser and changePin write to the store with a fresh salt and
 * leave the signed-in state alone.
 */
#include "core/auth.h"

#include <QCryptographicHash>

#include "core/errors.h"
#include "core/park_store.h"
#include "core/random_id.h"

namespace tambelio {

namespace {
const QString kInvalidPin = QStringLiteral("Le PIN doit avoir 4 à 6 chiffres");
}

QString hashPin(const QString& pin, const QString& salt) {
    const QByteArray text = (QStringLiteral("tambelio:") + salt + u':' + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

bool isValidPin(const QString& pin) {
    if (pin.size() < 4 || pin.size() > 6) {
        return false;
    }
    for (QChar c : pin) {
        // A plain range test, because QChar::isDigit would also accept the digits of other
        // scripts.
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

AuthService::AuthService(ParkStore& store, Clock clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(std::move(clock)) {
}

std::optional<Duration> AuthService::lockRemaining() const {
    if (!m_lockedUntil) {
        return std::nullopt;
    }
    const Duration left = *m_lockedUntil - m_clock();
    // The lock-out ends without a signal: m_lockedUntil stays set and is compared with the clock
    // at each call. At exactly zero the door is still closed.
    if (left < Duration::zero()) {
        return std::nullopt;
    }
    return left;
}

bool AuthService::login(const AppUser& user, const QString& pin) {
    if (lockRemaining()) {
        return false;
    }
    if (hashPin(pin, user.salt) == user.pinHash) {
        m_currentUser = user;
        m_signedInAt = m_clock();
        m_failedAttempts = 0;
        emit updated();
        return true;
    }
    // Failures 1 to 4 only count. The fifth starts the lock-out and sets the count back to 0, so
    // five new tries follow it.
    if (++m_failedAttempts >= kMaxFailures) {
        m_lockedUntil = m_clock() + kLockOut;
        m_failedAttempts = 0;
    }
    emit updated();
    return false;
}

void AuthService::logout() {
    m_currentUser.reset();
    m_signedInAt.reset();
    emit updated();
}

AppUser AuthService::createUser(const QString& name, const QString& pin, UserRole role) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        throw UserError(QStringLiteral("Nom obligatoire"));
    }
    if (!isValidPin(pin)) {
        throw UserError(kInvalidPin);
    }
    AppUser user;
    user.salt = randomId(12);
    user.id = randomId();
    user.name = trimmed;
    user.role = role;
    user.pinHash = hashPin(pin, user.salt);
    user.active = true;
    m_store.saveUser(user);
    return user;
}

void AuthService::changePin(const AppUser& user, const QString& pin) {
    if (!isValidPin(pin)) {
        throw UserError(kInvalidPin);
    }
    // Only the PIN: the user was read at sign-in, and an administrator may have changed the
    // account since (deactivated it, for one).
    const QString salt = randomId(12);
    // Salt and hash are stored together, since the hash can only be matched with the salt it was
    // made from.
    m_store.setUserPin(user.id, salt, hashPin(pin, salt));
}

}  // namespace tambelio
