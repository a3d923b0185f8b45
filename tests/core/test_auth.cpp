/*
 * Checks the sign-in service against a fresh database and a clock that moves only when a test
 * advances it, so the end of a lock can be tested to the millisecond. It covers PIN hashing and
 * validation, the shared count of wrong PINs and the lock-out it leads to, creating accounts and
 * changing PINs. Most tests build a Fixture, call login, logout or changePin on its service, then
 * compare the result with the number of updated signals, the current user and the stored rows.
 * Some go past the service and read or write the users table with SQL.
 */
#include <QSignalSpy>
#include <QtTest>

#include "core/auth.h"
#include "core/errors.h"
#include "core/park_store.h"
#include "core/random_id.h"
#include "support/id_checks.h"
#include "support/test_database.h"

using namespace tambelio;
using namespace std::chrono_literals;
using testing::at;

namespace {

// Compared whole with the message of the UserError, so a change of wording or accent in the
// service has to be repeated here.
const QString kPinError = QStringLiteral("Le PIN doit avoir 4 à 6 chiffres");

// The service on a fresh database, a clock moved by hand, two guards and an administrator.
struct Fixture {
    // The order of these members matters: auth is built from the store and the clock, and the
    // users are created through auth. Destruction runs in reverse, so the service goes before the
    // store it was given.
    testing::TestDatabase data;
    testing::FixedClock clock{at("2025-03-14T08:00:00.000")};
    AuthService auth{*data.store, clock.clock()};
    // The three users are the records returned at creation. They stay as they are when a stored
    // row changes later, which lets a test compare the new salt with the old one.
    AppUser awa = auth.createUser(QStringLiteral("Awa"), QStringLiteral("1234"), UserRole::gardien);
    AppUser moussa =
        auth.createUser(QStringLiteral("Moussa"), QStringLiteral("5678"), UserRole::gardien);
    // A PIN of zeros only works because PINs are handled as text; as a number it would lose its
    // length.
    AppUser zoe = auth.createUser(QStringLiteral("Zoé"), QStringLiteral("000000"), UserRole::admin);

    // Five wrong PINs: the lock-out starts now.
    void lockOut() {
        for (int i = 0; i < AuthService::kMaxFailures; ++i) {
            // A failing QVERIFY returns from lockOut() only, not from the calling test, so callers
            // still check the lock or its effects themselves.
            QVERIFY(!auth.login(awa, QStringLiteral("9999")));
        }
    }
};

// Searches the store's list and not the table, so an account the list leaves out gives nullopt,
// just like an unknown id. The match is returned by value and does not follow later changes to the
// row.
std::optional<AppUser> storedUser(ParkStore& store, const QString& id) {
    for (const AppUser& u : store.users()) {
        if (u.id == id) {
            return u;
        }
    }
    return std::nullopt;
}

}  // namespace

// Slots ending in _data fill the rows for the slot of the same name, which runs once per row.
// Tests that need the service build their own database and clock, so a lock or a changed PIN
// cannot reach the next test.
class TestAuth : public QObject {
    Q_OBJECT

private slots:
    // ----- hashPin and isValidPin

    void hashPinKnownVectors_data() {
        // The expected hashes are written out and not computed, so a change in how salt and PIN
        // are combined shows up here. Such a change would leave hashes already stored without a
        // matching PIN.
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("hash");
        QTest::newRow("four digits")
            << "abcdefghijkm"
            << "1234"
            << "ce54ecca889932e199f9dca08d4ff3c15f11814047fe8188f5daf17f84f01aff";
        QTest::newRow("six zeros")
            << "k7m2p9q4r8s3"
            << "000000"
            << "c97deba3e4db1ea2051a38c9116ac6a0cc986808faf1a706fd24ee4184d1b90a";
        // The letter é is one unit in a QString but two bytes in UTF-8; a Latin-1 conversion would
        // hash other bytes and give another result.
        QTest::newRow("salt outside ASCII is UTF-8")
            << QStringLiteral("é") << "12345"
            << "15e6d1680f180067631f43bb2eb2fb4b4fb54e6656ce3e44037cf312f5516f40";
    }

    void hashPinKnownVectors() {
        QFETCH(QString, salt);
        QFETCH(QString, pin);
        QFETCH(QString, hash);
        // The PIN comes first and the salt second, the reverse of the columns above. Both are
        // QString, so the compiler would not notice a swap.
        QCOMPARE(hashPin(pin, salt), hash);
    }

    void isValidPinTable_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four") << "1234" << true;
        QTest::newRow("five") << "98765" << true;
        QTest::newRow("six") << "135790" << true;
        QTest::newRow("four zeros") << "0000" << true;
        QTest::newRow("six zeros") << "000000" << true;
        // Three and seven digits are the nearest lengths outside the accepted range of four to
        // six.
        QTest::newRow("three") << "123" << false;
        QTest::newRow("seven") << "1234567" << false;
        QTest::newRow("leading space") << " 1234" << false;
        QTest::newRow("trailing space") << "1234 " << false;
        // In many regular expression engines a plain $ also matches before a final newline, so a
        // check relying on it would let this PIN through.
        QTest::newRow("trailing newline") << "1234\n" << false;
        QTest::newRow("letter inside") << "12a4" << false;
        QTest::newRow("minus sign") << "-1234" << false;
        // QChar::isDigit() is true for these characters and for the fullwidth ones below, so a
        // check by Unicode category would accept them. Only ASCII 0 to 9 count.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662\u0663\u0664") << false;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14") << false;
        QTest::newRow("empty") << "" << false;
    }

    void isValidPinTable() {
        QFETCH(QString, pin);
        QFETCH(bool, valid);
        QCOMPARE(isValidPin(pin), valid);
    }

    // ----- sign-in and lock-out

    void loginSignsInAndNotifies() {
        Fixture f;
        QSignalSpy spy(&f.auth, &AuthService::updated);
        QVERIFY(!f.auth.currentUser().has_value());
        QVERIFY(!f.auth.isAdmin());

        QVERIFY(f.auth.login(f.awa, QStringLiteral("1234")));
        QCOMPARE(spy.count(), 1);
        QVERIFY(f.auth.currentUser() == f.awa);
        QVERIFY(!f.auth.isAdmin());

        // Signing in over another user replaces the current one; no logout is needed in between.
        QVERIFY(f.auth.login(f.zoe, QStringLiteral("000000")));
        QVERIFY(f.auth.currentUser() == f.zoe);
        QVERIFY(f.auth.isAdmin());

        // Logging out notifies and leaves the failure state alone.
        QVERIFY(!f.auth.login(f.awa, QStringLiteral("4321")));
        QCOMPARE(f.auth.failedAttempts(), 1);
        QVERIFY(f.auth.currentUser() == f.zoe);  // a wrong PIN signs nobody out
        // login() has emitted three times by now, the wrong PIN included, so the count is cleared
        // to see the signal of logout() alone.
        spy.clear();
        f.auth.logout();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!f.auth.currentUser().has_value());
        QVERIFY(!f.auth.isAdmin());
        QCOMPARE(f.auth.failedAttempts(), 1);
    }

    void fourWrongThenRightSignsInAndResets() {
        Fixture f;
        QSignalSpy spy(&f.auth, &AuthService::updated);
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(!f.auth.login(f.awa, QStringLiteral("4321")));
            QCOMPARE(f.auth.failedAttempts(), i);
        }
        // A wrong PIN emits updated as well: four failures make four signals, and the right PIN
        // below makes the fifth.
        QCOMPARE(spy.count(), 4);
        QVERIFY(!f.auth.lockRemaining().has_value());
        QVERIFY(f.auth.login(f.awa, QStringLiteral("1234")));
        QCOMPARE(f.auth.failedAttempts(), 0);
        QCOMPARE(spy.count(), 5);
        // Counting starts again: four more wrong PINs still do not lock.
        for (int i = 0; i < 4; ++i) {
            // With these, eight wrong PINs have been entered, but the sign-in after the first four
            // set the count back to 0, so it only reaches 4 again.
            QVERIFY(!f.auth.login(f.awa, QStringLiteral("4321")));
        }
        QVERIFY(!f.auth.lockRemaining().has_value());
    }

    // The count belongs to the service and not to an account. The failures go Awa, Moussa, Zoé,
    // Awa, and Moussa's second is the fifth and locks. Counted per user, nobody would get beyond
    // two.
    void wrongPinsForDifferentUsersAddUp() {
        Fixture f;
        QVERIFY(!f.auth.login(f.awa, QStringLiteral("0000")));
        QVERIFY(!f.auth.login(f.moussa, QStringLiteral("0000")));
        // This PIN and the next two are right for another account, which does not help: a PIN is
        // checked for the user passed to login().
        QVERIFY(!f.auth.login(f.zoe, QStringLiteral("1234")));
        QVERIFY(!f.auth.login(f.awa, QStringLiteral("5678")));
        QCOMPARE(f.auth.failedAttempts(), 4);
        QVERIFY(!f.auth.lockRemaining().has_value());
        QVERIFY(!f.auth.login(f.moussa, QStringLiteral("1234")));
        QCOMPARE(f.auth.lockRemaining(), std::optional<Duration>(30s));
    }

    void fifthWrongPinLocksAndRefusesEvenTheRightOne() {
        Fixture f;
        QVERIFY(!f.auth.lockRemaining().has_value());
        QSignalSpy spy(&f.auth, &AuthService::updated);
        f.lockOut();
        QCOMPARE(spy.count(), AuthService::kMaxFailures);
        // The fifth failure starts the lock and sets the count from 4 back to 0, not to 5. A
        // locked service therefore looks like a fresh one through failedAttempts(); only
        // lockRemaining() tells them apart.
        QCOMPARE(f.auth.failedAttempts(), 0);
        QCOMPARE(f.auth.lockRemaining(), std::optional<Duration>(30s));

        spy.clear();
        // During the lock a right PIN and a wrong one are treated alike: both are refused, nothing
        // is counted and no signal goes out.
        QVERIFY(!f.auth.login(f.awa, QStringLiteral("1234")));
        QVERIFY(!f.auth.login(f.moussa, QStringLiteral("0000")));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.auth.failedAttempts(), 0);
        QVERIFY(!f.auth.currentUser().has_value());

        f.clock.advance(29400ms);
        // 30 000 ms less the 29 400 ms advanced leaves 600 ms. The administrator is refused below
        // as well, since the lock holds for every account.
        QCOMPARE(f.auth.lockRemaining(), std::optional<Duration>(600ms));
        QVERIFY(!f.auth.login(f.zoe, QStringLiteral("000000")));
        QCOMPARE(spy.count(), 0);
    }

    void lockEndsAfterThirtySeconds() {
        Fixture f;
        f.lockOut();
        f.clock.advance(30s);
        // The very end of the lock still counts as locked.
        QCOMPARE(f.auth.lockRemaining(), std::optional<Duration>(0s));
        QVERIFY(!f.auth.login(f.awa, QStringLiteral("1234")));
        f.clock.advance(1ms);
        // At 30.000 s the remaining time is present and zero, at 30.001 s it is absent. Code
        // asking whether the lock holds must therefore test has_value() and not whether the
        // duration is above zero.
        QVERIFY(!f.auth.lockRemaining().has_value());
        QVERIFY(f.auth.login(f.awa, QStringLiteral("1234")));
        QVERIFY(f.auth.currentUser() == f.awa);
    }

    void lockOutDoesNotSignOut() {
        Fixture f;
        QVERIFY(f.auth.login(f.zoe, QStringLiteral("000000")));
        // The wrong PINs are for Awa while Zoé is signed in, so neither the failures nor the lock
        // may touch the session that is open.
        f.lockOut();
        QVERIFY(f.auth.lockRemaining().has_value());
        QVERIFY(f.auth.currentUser() == f.zoe);
        QSignalSpy spy(&f.auth, &AuthService::updated);
        f.auth.logout();
        QCOMPARE(spy.count(), 1);
        // Logging out does not lift the lock, and as the clock has not moved the full 30 s are
        // left.
        QCOMPARE(f.auth.lockRemaining(), std::optional<Duration>(30s));
    }

    void fiveMoreWrongPinsLockAgain() {
        Fixture f;
        f.lockOut();
        // One second past the first lock, so the attempts below are counted again, starting from
        // 1.
        f.clock.advance(31s);
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(!f.auth.login(f.awa, QStringLiteral("9999")));
            QCOMPARE(f.auth.failedAttempts(), i);
            QVERIFY(!f.auth.lockRemaining().has_value());
        }
        QVERIFY(!f.auth.login(f.awa, QStringLiteral("9999")));
        QCOMPARE(f.auth.failedAttempts(), 0);
        QCOMPARE(f.auth.lockRemaining(), std::optional<Duration>(30s));
    }

    // ----- accounts

    void createUserStoresASaltedHash() {
        // Built without the Fixture so that the users table starts empty: the single row and the
        // administrator found below can only come from this one call.
        testing::TestDatabase data;
        testing::FixedClock clock(at("2025-03-14T08:00:00.000"));
        AuthService auth(*data.store, clock.clock());
        QSignalSpy spy(&auth, &AuthService::updated);

        const AppUser made = auth.createUser(QStringLiteral("  Awa Diop \t"),
                                             QStringLiteral("2468"), UserRole::admin);
        // Creating an account is not a sign-in: it emits nothing and leaves nobody signed in.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!auth.currentUser().has_value());
        QCOMPARE(made.name, QStringLiteral("Awa Diop"));
        QCOMPARE(made.role, UserRole::admin);
        QVERIFY(made.active);
        QCOMPARE(made.id.size(), 10);
        QVERIFY2(testing::fromRandomIdAlphabet(made.id), qPrintable(made.id));
        QCOMPARE(made.salt.size(), 12);
        QVERIFY2(testing::fromRandomIdAlphabet(made.salt), qPrintable(made.salt));
        QCOMPARE(made.pinHash, hashPin(QStringLiteral("2468"), made.salt));

        const auto users = data.store->users();
        QCOMPARE(users.size(), std::size_t{1});
        QVERIFY(users.front() == made);
        QVERIFY(data.store->hasAdmin());
        // No PIN is kept in clear.
        QCOMPARE(data.count("SELECT COUNT(*) FROM users WHERE pin_hash LIKE '%2468%'"
                            " OR salt LIKE '%2468%'"),
                 std::int64_t{0});
        QVERIFY(auth.login(users.front(), QStringLiteral("2468")));

        // Same PIN, another user: another salt, another hash.
        const AppUser other =
            auth.createUser(QStringLiteral("Moussa"), QStringLiteral("2468"), UserRole::gardien);
        QVERIFY(other.salt != made.salt);
        QVERIFY(other.pinHash != made.pinHash);
        QVERIFY(other.id != made.id);
    }

    void createUserRefusesBadInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << "   "
                                    << "1234"
                                    << "Nom obligatoire";
        QTest::newRow("empty name") << ""
                                    << "1234"
                                    << "Nom obligatoire";
        // Both values are bad here, so the message shows which check comes first. A name of spaces
        // and a tab is refused like an empty one.
        QTest::newRow("name checked before PIN") << " \t "
                                                 << "12"
                                                 << "Nom obligatoire";
        QTest::newRow("short PIN") << "Awa"
                                   << "123" << kPinError;
        QTest::newRow("PIN with letter") << "Awa"
                                         << "12a4" << kPinError;
        QTest::newRow("PIN with space") << "Awa"
                                        << " 1234" << kPinError;
    }

    void createUserRefusesBadInput() {
        QFETCH(QString, name);
        QFETCH(QString, pin);
        QFETCH(QString, message);
        testing::TestDatabase data;
        testing::FixedClock clock(at("2025-03-14T08:00:00.000"));
        AuthService auth(*data.store, clock.clock());
        try {
            auth.createUser(name, pin, UserRole::admin);
            // Reached only when createUser accepts the input; without it a missing exception would
            // skip the message check unnoticed.
            QFAIL("no error");
        } catch (const UserError& e) {
            QCOMPARE(e.message(), message);
        }
        QVERIFY(data.store->users().empty());
        // Counted in the table as well, so that a row the store's list left out would still be
        // found.
        QCOMPARE(data.count("SELECT COUNT(*) FROM users"), std::int64_t{0});
    }

    void changePinDrawsANewSaltEachTime() {
        Fixture f;
        QVERIFY(f.auth.login(f.awa, QStringLiteral("1234")));
        QSignalSpy spy(&f.auth, &AuthService::updated);

        f.auth.changePin(f.awa, QStringLiteral("8642"));
        const auto first = storedUser(*f.data.store, f.awa.id);
        QVERIFY(first.has_value());
        // The same f.awa is passed again although its salt is out of date by now; a PIN change has
        // to work from an older record.
        f.auth.changePin(f.awa, QStringLiteral("8642"));
        const auto second = storedUser(*f.data.store, f.awa.id);
        QVERIFY(second.has_value());

        QCOMPARE(spy.count(), 0);
        QVERIFY(f.auth.currentUser() == f.awa);  // not replaced by the new record
        QVERIFY(first->salt != f.awa.salt);
        QVERIFY(second->salt != first->salt);
        // The PIN is the same both times, so only the new salt can make the hashes differ.
        QVERIFY(second->pinHash != first->pinHash);
        QCOMPARE(second->salt.size(), 12);
        // Everything but the credentials is kept; no second row appears.
        QCOMPARE(second->name, f.awa.name);
        QCOMPARE(second->role, f.awa.role);
        QVERIFY(second->active);
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM users"), std::int64_t{3});

        f.auth.logout();
        // Sign-in uses the record read back from the store, which carries the new salt and hash.
        QVERIFY(!f.auth.login(*second, QStringLiteral("1234")));
        QVERIFY(f.auth.login(*second, QStringLiteral("8642")));
    }

    // The PIN page holds the user read at sign-in; whatever changed since stands.
    void changePinKeepsWhatChangedSinceSignIn_data() {
        QTest::addColumn<QByteArray>("meanwhile");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("kept");
        QTest::newRow("account deactivated")
            << QByteArray("UPDATE users SET active = 0") << "active"
            << "0";
        QTest::newRow("role changed") << QByteArray("UPDATE users SET role = 'GARDIEN'") << "role"
                                      << "GARDIEN";
        QTest::newRow("renamed") << QByteArray("UPDATE users SET name = 'Awa K.'") << "name"
                                 << "Awa K.";
    }
    void changePinKeepsWhatChangedSinceSignIn() {
        QFETCH(QByteArray, meanwhile);
        QFETCH(QString, column);
        QFETCH(QString, kept);
        Fixture f;
        QVERIFY(f.auth.login(f.awa, QStringLiteral("1234")));
        // Written straight to the table, so the user held by the service still has the values read
        // at sign-in. changePin gets that older record and must not write its other fields back.
        // The added WHERE keeps the other two accounts out of it.
        f.data.db->exec(meanwhile.toStdString() + " WHERE id = '" + f.awa.id.toStdString() + "'");
        f.auth.changePin(*f.auth.currentUser(), QStringLiteral("8642"));
        // getString() turns the integer of the active column into text, so one QString column of
        // expected values serves every row.
        QCOMPARE(QString::fromStdString(f.data.db
                                            ->execAndGet("SELECT " + column.toStdString() +
                                                         " FROM users WHERE id = '" +
                                                         f.awa.id.toStdString() + "'")
                                            .getString()),
                 kept);
        // The PIN itself is the new one, whether the account is listed or not.
        SQLite::Statement pin(*f.data.db, "SELECT salt, pin_hash FROM users WHERE id = ?");
        // SQLite numbers bound parameters from 1 but result columns from 0.
        pin.bind(1, f.awa.id.toStdString());
        QVERIFY(pin.executeStep());
        const QString salt = QString::fromStdString(pin.getColumn(0).getString());
        QVERIFY(salt != f.awa.salt);
        // Recomputed from the salt in the same row: a new hash stored beside an old salt, or the
        // reverse, would fail here.
        QCOMPARE(QString::fromStdString(pin.getColumn(1).getString()),
                 hashPin(QStringLiteral("8642"), salt));
    }

    void changePinRefusesABadPin() {
        Fixture f;
        QSignalSpy spy(&f.auth, &AuthService::updated);
        try {
            f.auth.changePin(f.awa, QStringLiteral("12345678"));
            QFAIL("no error");
        } catch (const UserError& e) {
            QCOMPARE(e.message(), kPinError);
        }
        QCOMPARE(spy.count(), 0);
        const auto stored = storedUser(*f.data.store, f.awa.id);
        QVERIFY(stored.has_value());
        // The refusal has to come before anything is written, so the stored record still equals
        // the one from creation.
        QVERIFY(*stored == f.awa);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAuth)
#include "test_auth.moc"
