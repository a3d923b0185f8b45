#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>
#include <thread>

#include "core/app_paths.h"
#include "core/errors.h"
#include "support/test_database.h"
#include "sync/sync_config_store.h"
#include "sync/token_protection.h"

using namespace tambelio;

namespace {

const QString kToken = QStringLiteral("ghp_R4nd0mT0k3nV4lu3F0rT3st1ngXyZ0123456789");

struct stat statOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        qFatal("no file %s", qPrintable(path));
    }
    return info;
}

mode_t modeOf(const QString& path) {
    return statOf(path).st_mode & 07777;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every console line written while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; });
    }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The process umask, put back when the test ends.
class Umask {
public:
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// The metadata store with a key of its own, as an installation has.
struct ConfigFixture {
    testing::TestDatabase data;
    QTemporaryDir keys;
    QString keyFile = keys.filePath(QStringLiteral("config/TAMBELIO/sync.key"));
    SyncConfigStore store{*data.store, TokenProtector(keyFile)};

    std::optional<QString> meta(const QString& key) const { return data.store->meta(key); }
};

}  // namespace

class TestTokenProtection : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("classic token") << kToken;
        QTest::newRow("fine-grained token") << QStringLiteral(
            "github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyz"
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef");
        QTest::newRow("accents and emoji") << QStringLiteral("jeton-été-\U0001F511-fin");
        QTest::newRow("empty") << QString();
    }
    void roundTrip() {
        QFETCH(QString, token);
        QTemporaryDir dir;
        const TokenProtector protector(dir.filePath(QStringLiteral("sync.key")));
        const QString stored = protector.protect(token);
        QVERIFY(stored.startsWith(QStringLiteral("enc1:")));
        QVERIFY(TokenProtector::isProtected(stored));
        if (!token.isEmpty()) {
            QVERIFY(!stored.contains(token));
        }
        const ReadToken read = protector.unprotect(stored);
        QCOMPARE(read.form, ReadToken::Form::protectedOk);
        QCOMPARE(read.token, token);
        // A fresh nonce each time: the same token never gives the same text twice.
        QVERIFY(protector.protect(token) != stored);
    }

    void valueWithoutMarkerIsTheTokenInClear() {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("sync.key"));
        const ReadToken read = TokenProtector(keyFile).unprotect(kToken);
        QCOMPARE(read.form, ReadToken::Form::clear);
        QCOMPARE(read.token, kToken);
        // Reading makes no key.
        QVERIFY(!QFile::exists(keyFile));
    }

    void valueFromAnotherKeyIsUnreadable() {
        QTemporaryDir dir;
        const TokenProtector mine(dir.filePath(QStringLiteral("mine.key")));
        const TokenProtector theirs(dir.filePath(QStringLiteral("theirs.key")));
        const QString stored = theirs.protect(kToken);
        // Without any key on this computer…
        ReadToken read = mine.unprotect(stored);
        QCOMPARE(read.form, ReadToken::Form::unreadable);
        QVERIFY(read.token.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("mine.key"))));
        // …and with a key of its own.
        mine.protect(QStringLiteral("autre"));
        read = mine.unprotect(stored);
        QCOMPARE(read.form, ReadToken::Form::unreadable);
        QVERIFY(read.token.isEmpty());
        QVERIFY(!read.reason.isEmpty());
        QVERIFY(!read.reason.contains(kToken));
        QCOMPARE(theirs.unprotect(stored).token, kToken);
    }

    void damagedValuesAreUnreadable_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a character changed") << "change";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("marker alone") << "marker";
        QTest::newRow("not Base64") << "notBase64";
        QTest::newRow("marker only in the middle") << "middle";
    }
    void damagedValuesAreUnreadable() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const TokenProtector protector(dir.filePath(QStringLiteral("sync.key")));
        QString stored = protector.protect(kToken);
        if (damage == QLatin1String("change")) {
            const int at = stored.size() / 2;
            stored[at] = stored[at] == u'A' ? u'B' : u'A';
        } else if (damage == QLatin1String("cut")) {
            stored = stored.left(20);
        } else if (damage == QLatin1String("marker")) {
            stored = TokenProtector::marker();
        } else if (damage == QLatin1String("notBase64")) {
            stored = TokenProtector::marker() + QStringLiteral("***ceci n'est pas du base64***");
        } else {
            // Only a value that starts with the marker is protected: this one is clear text.
            stored = QStringLiteral("x") + stored;
            QCOMPARE(protector.unprotect(stored).form, ReadToken::Form::clear);
            return;
        }
        const ReadToken read = protector.unprotect(stored);
        QCOMPARE(read.form, ReadToken::Form::unreadable);
        QVERIFY(read.token.isEmpty());
    }

    void keyFileIsMadeForTheUserAlone() {
        // Even with a umask that lets everybody read, the key is created 0600 and its new
        // folders 0700.
        const Umask permissive(0);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config/TAMBELIO"));
        const QString keyFile = folder + QStringLiteral("/sync.key");
        TokenProtector(keyFile).protect(kToken);
        QCOMPARE(modeOf(keyFile), mode_t{0600});
        QCOMPARE(modeOf(folder), mode_t{0700});
        QCOMPARE(statOf(keyFile).st_size, off_t{32});
        // Nothing else is left in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("sync.key")});
    }

    void keyFileIsMadeOnceAndReused() {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("sync.key"));
        const QString first = TokenProtector(keyFile).protect(kToken);
        const QByteArray key = contentOf(keyFile);
        const ino_t inode = statOf(keyFile).st_ino;
        // Another protector on the same file, as after a restart.
        const TokenProtector later(keyFile);
        const QString second = later.protect(QStringLiteral("un autre jeton"));
        QCOMPARE(contentOf(keyFile), key);
        QCOMPARE(statOf(keyFile).st_ino, inode);
        QCOMPARE(later.unprotect(first).token, kToken);
        QCOMPARE(later.unprotect(second).token, QStringLiteral("un autre jeton"));
    }

    void protectorsStartingTogetherShareOneKey() {
        // Each makes its own fresh file; only the first linked becomes the key, the others read
        // it, so every token protected meanwhile stays readable.
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("config/sync.key"));
        constexpr int kCount = 8;
        std::array<QString, kCount> stored;
        std::array<QString, kCount> errors;
        {
            std::vector<std::jthread> threads;
            for (int i = 0; i < kCount; ++i) {
                threads.emplace_back([&, i] {
                    try {
                        stored[i] = TokenProtector(keyFile).protect(kToken + QString::number(i));
                    } catch (const TambelioError& e) {
                        errors[i] = e.message();
                    }
                });
            }
        }
        const TokenProtector later(keyFile);
        for (int i = 0; i < kCount; ++i) {
            QVERIFY2(errors[i].isEmpty(), qPrintable(errors[i]));
            QCOMPARE(later.unprotect(stored[i]).token, kToken + QString::number(i));
        }
        QCOMPARE(QDir(dir.filePath(QStringLiteral("config"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("sync.key")});
    }

    void keyFileReadableByOthersIsNarrowed() {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("sync.key"));
        const TokenProtector protector(keyFile);
        const QString stored = protector.protect(kToken);
        QVERIFY(QFile::setPermissions(
            keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(modeOf(keyFile), mode_t{0644});
        QCOMPARE(protector.unprotect(stored).token, kToken);
        QCOMPARE(modeOf(keyFile), mode_t{0600});
    }

    void keyFilesThatAreNotAKeyAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong size") << "short";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("folder") << "folder";
    }
    void keyFilesThatAreNotAKeyAreRefused() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("sync.key"));
        const QString stored =
            TokenProtector(dir.filePath(QStringLiteral("real.key"))).protect(kToken);
        if (kind == QLatin1String("short")) {
            QFile file(keyFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("0123456789");
        } else if (kind == QLatin1String("link")) {
            // A link to the right key is still refused: a link could point anywhere.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.key")), keyFile));
        } else {
            QVERIFY(QDir().mkdir(keyFile));
        }
        const TokenProtector protector(keyFile);
        const ConsoleCapture console;
        QCOMPARE(protector.unprotect(stored).form, ReadToken::Form::unreadable);
        try {
            protector.protect(kToken);
            QFAIL("a bad key file was used");
        } catch (const StateError& e) {
            QVERIFY2(e.message().contains(keyFile), qPrintable(e.message()));
            QVERIFY(!e.message().contains(kToken));
            QVERIFY(!QString::fromUtf8(e.what()).contains(kToken));
        }
        for (const QString& line : console.lines()) {
            QVERIFY(!line.contains(kToken));
        }
    }

    void tokenNeverAppearsInMessages() {
        QTemporaryDir dir;
        // The key's folder cannot be made: a file stands in its place.
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const TokenProtector protector(dir.filePath(QStringLiteral("config/TAMBELIO/sync.key")));
        const ConsoleCapture console;
        QString message;
        try {
            protector.protect(kToken);
        } catch (const TambelioError& e) {
            message = e.message();
        }
        QVERIFY(
            message.startsWith(QStringLiteral("Impossible de protéger le jeton d'accès\u00A0: ")));
        QVERIFY(!message.contains(kToken));
        QVERIFY(!message.contains(kToken.left(12)));
        const ReadToken read = protector.unprotect(TokenProtector::marker() + kToken);
        QCOMPARE(read.form, ReadToken::Form::unreadable);
        QVERIFY(!read.reason.contains(kToken));
        for (const QString& line : console.lines()) {
            QVERIFY(!line.contains(kToken));
        }
    }

    void defaultKeyLivesInTheUserConfigFolder_data() {
        QTest::addColumn<QByteArray>("xdgConfigHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME")
            << QByteArray("/srv/awa/conf") << QStringLiteral("/srv/awa/conf/TAMBELIO/sync.key");
        // The XDG rules ignore a relative value.
        QTest::newRow("relative value")
            << QByteArray("conf") << QDir::homePath() + "/.config/TAMBELIO/sync.key";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.config/TAMBELIO/sync.key";
    }
    void defaultKeyLivesInTheUserConfigFolder() {
        QFETCH(QByteArray, xdgConfigHome);
        QFETCH(QString, expected);
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        xdgConfigHome.isNull() ? qunsetenv("XDG_CONFIG_HOME")
                               : qputenv("XDG_CONFIG_HOME", xdgConfigHome);
        const QString key = syncKeyPath();
        wasSet ? qputenv("XDG_CONFIG_HOME", before) : qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(key, expected);
    }

    // ---------------------------------------------------------------------------------------
    // The configuration in the metadata.

    void nothingStoredIsNoConfiguration_data() {
        QTest::addColumn<bool>("withRepo");
        QTest::addColumn<bool>("withToken");
        QTest::newRow("neither") << false << false;
        QTest::newRow("repository alone") << true << false;
        QTest::newRow("token alone") << false << true;
    }
    void nothingStoredIsNoConfiguration() {
        QFETCH(bool, withRepo);
        QFETCH(bool, withToken);
        ConfigFixture f;
        if (withRepo) {
            f.data.store->setMeta(QStringLiteral("sync_repo"), QStringLiteral("awa/parkings"));
        }
        if (withToken) {
            f.data.store->setMeta(QStringLiteral("sync_token"), kToken);
        }
        const StoredSyncConfig read = f.store.read();
        QCOMPARE(read.status, StoredSyncConfig::Status::none);
        QVERIFY(!read.config);
    }

    void writtenConfigurationReadsBackWithTheTokenProtected() {
        ConfigFixture f;
        f.store.write(SyncConfig{QStringLiteral("awa/parkings"), kToken});
        QCOMPARE(f.meta(QStringLiteral("sync_repo")), QStringLiteral("awa/parkings"));
        const QString stored = f.meta(QStringLiteral("sync_token")).value_or(QString());
        QVERIFY(stored.startsWith(TokenProtector::marker()));
        QVERIFY(!stored.contains(kToken));
        QCOMPARE(modeOf(f.keyFile), mode_t{0600});

        // After a restart, from the database file.
        f.data.reopen();
        const SyncConfigStore again(*f.data.store, TokenProtector(f.keyFile));
        const StoredSyncConfig read = again.read();
        QCOMPARE(read.status, StoredSyncConfig::Status::configured);
        QVERIFY(read.config);
        QCOMPARE(read.config->repo, QStringLiteral("awa/parkings"));
        QCOMPARE(read.config->token, kToken);
        QCOMPARE(read.config->branch, QStringLiteral("main"));
        QVERIFY(!read.tokenInClear);

        // The token is nowhere in the database's files.
        QDirIterator files(f.data.dir.path(), QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!contentOf(file).contains(kToken.toUtf8()), qPrintable(file));
        }
    }

    void tokenInClearIsStoredProtectedAtTheNextSave() {
        ConfigFixture f;
        f.data.store->setMeta(QStringLiteral("sync_repo"), QStringLiteral("awa/parkings"));
        f.data.store->setMeta(QStringLiteral("sync_token"), kToken);
        StoredSyncConfig read = f.store.read();
        QCOMPARE(read.status, StoredSyncConfig::Status::configured);
        QCOMPARE(read.config->token, kToken);
        QVERIFY(read.tokenInClear);
        // Reading alone changes nothing.
        QCOMPARE(f.meta(QStringLiteral("sync_token")), kToken);

        f.store.write(read.config);
        const QString stored = f.meta(QStringLiteral("sync_token")).value_or(QString());
        QVERIFY(TokenProtector::isProtected(stored));
        QVERIFY(!stored.contains(kToken));
        read = f.store.read();
        QCOMPARE(read.config->token, kToken);
        QVERIFY(!read.tokenInClear);
    }

    void tokenFromAnotherAccountReadsAsUnreadable() {
        ConfigFixture f;
        f.store.write(SyncConfig{QStringLiteral("awa/parkings"), kToken});
        // The same database, opened by another account with its own key.
        QTemporaryDir otherHome;
        const SyncConfigStore other(*f.data.store,
                                    TokenProtector(otherHome.filePath(QStringLiteral("sync.key"))));
        const StoredSyncConfig read = other.read();
        QCOMPARE(read.status, StoredSyncConfig::Status::tokenUnreadable);
        QVERIFY(!read.config);
        QCOMPARE(read.repo, QStringLiteral("awa/parkings"));
        QVERIFY(!read.reason.contains(kToken));
        QCOMPARE(unreadableTokenMessage(),
                 QStringLiteral("Jeton illisible sur ce poste\u00A0: saisissez-le à nouveau."));
    }

    void writingNothingDeletesBothKeysOnly() {
        ConfigFixture f;
        f.store.write(SyncConfig{QStringLiteral("awa/parkings"), kToken});
        f.data.store->setMeta(QStringLiteral("sync_last"),
                              QStringLiteral("2025-03-02T14:05:09.120"));
        f.data.store->setMeta(QStringLiteral("sync_hash:parkings/p1/parking.json"),
                              QStringLiteral("abc"));
        f.store.write(std::nullopt);
        QVERIFY(!f.meta(QStringLiteral("sync_repo")));
        QVERIFY(!f.meta(QStringLiteral("sync_token")));
        QVERIFY(f.meta(QStringLiteral("sync_last")));
        QVERIFY(f.meta(QStringLiteral("sync_hash:parkings/p1/parking.json")));
        QCOMPARE(f.store.read().status, StoredSyncConfig::Status::none);
    }

    void failedProtectionLeavesTheStoredConfiguration() {
        ConfigFixture f;
        f.store.write(SyncConfig{QStringLiteral("awa/parkings"), kToken});
        const auto before = f.meta(QStringLiteral("sync_token"));
        // The key file turns into something that is not a key.
        QVERIFY(QFile::remove(f.keyFile));
        QVERIFY(QDir().mkdir(f.keyFile));
        QVERIFY_THROWS_EXCEPTION(
            StateError, f.store.write(SyncConfig{QStringLiteral("awa/autre"), kToken + u'2'}));
        QCOMPARE(f.meta(QStringLiteral("sync_repo")), QStringLiteral("awa/parkings"));
        QCOMPARE(f.meta(QStringLiteral("sync_token")), before);
    }

    void configurationValidity_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<int>("tokenLength");
        QTest::addColumn<bool>("valid");
        QTest::newRow("owner and name") << "awa-diop/parkings.data_2" << 21 << true;
        QTest::newRow("token of 20 characters") << "awa/parkings" << 20 << false;
        QTest::newRow("no owner") << "parkings" << 40 << false;
        QTest::newRow("two slashes") << "awa/parkings/x" << 40 << false;
        QTest::newRow("space") << "awa/mes parkings" << 40 << false;
        QTest::newRow("non-ASCII letter") << "awa/parkings-été" << 40 << false;
        QTest::newRow("empty name") << "awa/" << 40 << false;
    }
    void configurationValidity() {
        QFETCH(QString, repo);
        QFETCH(int, tokenLength);
        QFETCH(bool, valid);
        QCOMPARE((SyncConfig{repo, QString(tokenLength, u'x')}.isValid()), valid);
    }
};

QTEST_GUILESS_MAIN(TestTokenProtection)
#include "test_token_protection.moc"
