/*
 * Tests the GitHub client against a local HTTP server that plays GitHub, checking the exact
 * requests sent, the results read back and the kind and message of each failure. Most tests build
 * a Fixture, prepare the server's files or faults, make a client for its address and pass the
 * client's task to run(). run() waits for the task and returns an Outcome holding a value or a
 * Failure, since exceptions have to be caught inside the task. Slots ending in _data supply the
 * rows that QtTest feeds to the slot of the same name.
 */
#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <optional>

#include "core/errors.h"
#include "core/sync_config.h"
#include "support/github_server.h"
#include "sync/github_contents.h"
#include "sync/sync_json.h"

using namespace tambelio;
using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::GitHubRequest;
using testing::GitHubServer;

namespace {

const QString kRepo = QStringLiteral("owner/repo");
// The Fixture's server is built with this same token, so a client using it is let in. The tests on
// messages search for this exact text.
const QString kToken = QStringLiteral("ghp_Secret0123456789abcdefXYZ");
const QString kParkingPath = QStringLiteral("parkings/p1/parking.json");

// How an operation ended: its kind of failure and message, or neither.
struct Failure {
    // The word names the exception type that was caught, so a test can tell, for example, a
    // time-out from a broken connection without looking at the French message.
    QString kind;  // "sync", "timeout", "malformed", "transport", "path", "other"
    QString message;
};

// Awaits the task inside a coroutine and turns an exception into a Failure, so the outer task
// always ends normally when a std::exception is thrown. `failure` is a reference used after
// suspension: the caller must keep the object alive until the task has ended, as run() does by
// blocking on it.
template <typename T>
QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, std::optional<Failure>& failure) {
    try {
        co_return co_await std::move(task);
    } catch (const SyncException& e) {
        failure = Failure{QStringLiteral("sync"), e.message()};
    } catch (const GitHubTimeoutError& e) {
        failure = Failure{QStringLiteral("timeout"), e.message()};
    } catch (const GitHubMalformedReply& e) {
        failure = Failure{QStringLiteral("malformed"), e.message()};
    } catch (const GitHubTransportError& e) {
        failure = Failure{QStringLiteral("transport"), e.message()};
    } catch (const GitHubPathError& e) {
        failure = Failure{QStringLiteral("path"), e.message()};
    } catch (const std::exception& e) {
        failure = Failure{QStringLiteral("other"), errorText(e)};
    }
    co_return std::nullopt;
}

// Stands in for the missing result of a Task<void>, because std::optional<void> cannot exist.
struct Done {};

QCoro::Task<Done> asValue(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return Done{};
}

// The result of a task, or its failure. (Waiting on a task that throws never returns with this
// QCoro, so the exception is caught inside.)
template <typename T>
struct Outcome {
    // After run() one of the two members is set: the value when the task ended well, the failure
    // when it threw. Tests check `failure` before they dereference `value`.
    std::optional<T> value;
    std::optional<Failure> failure;
};

// Blocks on an event loop until the task ends, so the server and the client can both work in this
// thread meanwhile. `outcome` lives through the whole wait, which keeps the reference given to
// caught() valid.
template <typename T>
Outcome<T> run(QCoro::Task<T> task) {
    Outcome<T> outcome;
    outcome.value = QCoro::waitFor(caught(std::move(task), outcome.failure));
    return outcome;
}

// Being no template, this overload wins for Task<void>; it wraps the task and then hands it to the
// template with T = Done.
Outcome<Done> run(QCoro::Task<void> task) {
    return run(asValue(std::move(task)));
}

// One fresh server per test, so the files, faults and recorded requests of one row never reach the
// next.
struct Fixture {
    GitHubServer server{kRepo, kToken.toLatin1()};

    Fixture() {
        // Ends the whole program. A QVERIFY here would only leave the constructor, and the test
        // would go on with a server that is not listening.
        if (!server.start()) {
            qFatal("the GitHub server does not listen");
        }
    }

    SyncConfig config(const QString& repo = kRepo, const QString& token = kToken) const {
        return SyncConfig{repo, token};
    }

    std::unique_ptr<GitHubContents> client(GitHubLimits limits = {}) const {
        return std::make_unique<GitHubContents>(config(), server.baseUrl(), limits);
    }

    // For tests that change the repository, token or branch; the limits stay at their defaults.
    std::unique_ptr<GitHubContents> client(const SyncConfig& config) const {
        return std::make_unique<GitHubContents>(config, server.baseUrl());
    }

    // The methods in order of arrival, which lets a test state a whole exchange, such as PUT, GET,
    // PUT, in a single comparison.
    QList<QByteArray> methods() const {
        QList<QByteArray> methods;
        for (const GitHubRequest& r : server.requests()) {
            methods << r.method;
        }
        return methods;
    }
};

// Parsed as ordered_json so that the members keep the order they had on the wire; plain
// nlohmann::json would sort them by name.
ordered_json putBodyOf(const GitHubRequest& request) {
    return ordered_json::parse(request.body.toStdString());
}

std::vector<std::string> memberNames(const ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) {
        names.push_back(name);
    }
    return names;
}

// Covers what the writer must keep: member order that is not alphabetical, a non-ASCII letter, a
// null, nested values, and an empty list and object.
ordered_json parkingDocument() {
    return ordered_json::parse(R"({"id":"p1","name":"Gare Rédemption","code":"PGA",
        "prices":{"MOTO":200,"VOITURE":500},"helmet_price":100,
        "sessions":[{"t":"PGA-000001","out":null,"h":0}],"empty_list":[],"empty_object":{}})");
}

// The expected stored form of parkingDocument(): one space of indent per level, "é" written as
// itself instead of as an escape, empty containers on one line and no final line break.
const char* const kParkingText = R"({
 "id": "p1",
 "name": "Gare Rédemption",
 "code": "PGA",
 "prices": {
  "MOTO": 200,
  "VOITURE": 500
 },
 "helmet_price": 100,
 "sessions": [
  {
   "t": "PGA-000001",
   "out": null,
   "h": 0
  }
 ],
 "empty_list": [],
 "empty_object": {}
})";

}  // namespace

// Documents go through the table as their compact text: a JSON value converts implicitly to any
// type, which on Windows trips QDebug's printing test for the meta type.
Q_DECLARE_METATYPE(std::string)

class TestGitHubContents : public QObject {
    Q_OBJECT

private slots:
    void configValidity_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("valid");
        // The shortest token that passes: 21 characters are accepted and the next row shows that
        // 20 are not. Using it in the repository rows leaves the repository as the only possible
        // cause of a refusal.
        const QString token21 = QString(21, QLatin1Char('t'));
        QTest::newRow("plain") << kRepo << token21 << true;
        QTest::newRow("token of 20") << kRepo << QString(20, QLatin1Char('t')) << false;
        QTest::newRow("dots, dashes, underscores")
            << QStringLiteral("Owner-1/repo_2.data") << token21 << true;
        QTest::newRow("no owner") << QStringLiteral("/repo") << token21 << false;
        QTest::newRow("no name") << QStringLiteral("owner/") << token21 << false;
        QTest::newRow("no slash") << QStringLiteral("repo") << token21 << false;
        QTest::newRow("two slashes") << QStringLiteral("a/b/c") << token21 << false;
        QTest::newRow("space") << QStringLiteral("own er/repo") << token21 << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("owné/repo") << token21 << false;
        // U+0663 is a digit to Unicode-aware character tests, so this row fails if the check
        // accepts more than ASCII digits. The row above does the same for letters.
        QTest::newRow("non-ASCII digit") << QStringLiteral("owner/repo\u0663") << token21 << false;
        // A regular expression ending in "$" can match before a final line break; this row
        // requires the whole text to be checked.
        QTest::newRow("final line break") << QStringLiteral("owner/repo\n") << token21 << false;
        QTest::newRow("empty") << QString() << token21 << false;
    }

    void configValidity() {
        QFETCH(QString, repo);
        QFETCH(QString, token);
        QFETCH(bool, valid);
        QCOMPARE((SyncConfig{repo, token}.isValid()), valid);
        QCOMPARE(SyncConfig{}.branch, QStringLiteral("main"));
    }

    void apiBase_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("base");
        // A null QByteArray stands for "not set" and an empty one for "set to nothing"; apiBase()
        // tells them apart with isNull(). Both must give the public address.
        QTest::newRow("unset") << QByteArray() << QStringLiteral("https://api.github.com");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("https://api.github.com");
        // The final slash has to go, since paths beginning with "/" are appended to the base.
        QTest::newRow("enterprise") << QByteArray("https://git.example.com/api/v3/")
                                    << QStringLiteral("https://git.example.com/api/v3");
        QTest::newRow("local") << QByteArray("http://127.0.0.1:8080")
                               << QStringLiteral("http://127.0.0.1:8080");
    }

    void apiBase() {
        QFETCH(QByteArray, variable);
        QFETCH(QString, base);
        // The variable belongs to the whole process, so its former value is kept in order not to
        // affect later tests.
        const QByteArray former = qgetenv("TAMBELIO_GITHUB_API");
        if (variable.isNull()) {
            qunsetenv("TAMBELIO_GITHUB_API");
        } else {
            qputenv("TAMBELIO_GITHUB_API", variable);
        }
        const QString found = gitHubApiBase();
        // Put back ahead of the comparison because a failing QCOMPARE returns from the function at
        // once. If the variable was not set before, it is left empty or unset, which
        // gitHubApiBase() treats alike.
        qputenv("TAMBELIO_GITHUB_API", former);
        QCOMPARE(found, base);
    }

    void graphQlEndpoint_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("github.com") << QStringLiteral("https://api.github.com")
                                    << QStringLiteral("https://api.github.com/graphql");
        // On an enterprise server GraphQL is beside "v3", not below it: ".../api/v3" becomes
        // ".../api/graphql". Other bases just get "/graphql" added.
        QTest::newRow("enterprise") << QStringLiteral("https://git.example.com/api/v3")
                                    << QStringLiteral("https://git.example.com/api/graphql");
        QTest::newRow("local") << QStringLiteral("http://127.0.0.1:8080")
                               << QStringLiteral("http://127.0.0.1:8080/graphql");
    }

    void graphQlEndpoint() {
        QFETCH(QString, base);
        QFETCH(QString, endpoint);
        QCOMPARE(gitHubGraphQlUrl(base), endpoint);
    }

    // The token goes in clear only to this computer.
    void plainHttpOnlyToThisComputer_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("sent");
        QTest::newRow("another host") << QStringLiteral("http://api.example.com") << false;
        // A private network address is still another machine, so it is refused like a public host.
        QTest::newRow("a local network address")
            << QStringLiteral("http://192.168.1.10:8080") << false;
        QTest::newRow("loopback") << QStringLiteral("http://127.0.0.1:1") << true;
        QTest::newRow("localhost") << QStringLiteral("http://localhost:1") << true;
        QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:1") << true;
    }

    void plainHttpOnlyToThisComputer() {
        QFETCH(QString, base);
        QFETCH(bool, sent);
        // Short limits keep the accepted rows quick, as their request is expected to fail at port
        // 1 in any case.
        GitHubContents client(SyncConfig{kRepo, kToken}, base, GitHubLimits{200ms, 200ms});
        const auto failure = run(client.check()).failure;
        // Every row fails, so the failure alone proves nothing; what counts is whether it is the
        // refusal of the address or some later error.
        QVERIFY(failure);
        // Refused before any connection, or tried and not answered (nothing listens there).
        QCOMPARE(failure->kind == QStringLiteral("sync") &&
                     failure->message.startsWith(QStringLiteral("Adresse de l'API GitHub refusée")),
                 !sent);
    }

    void defaultLimits() {
        const GitHubContents client(SyncConfig{kRepo, kToken}, gitHubApiBase());
        // Pins the defaults, which Fixture::client(config) relies on: 15 s to read, 20 s to write
        // and 32 MiB (33,554,432 bytes) for a reply.
        QCOMPARE(client.limits().get, 15000ms);
        QCOMPARE(client.limits().put, 20000ms);
        QCOMPARE(client.limits().maxReplyBytes, qint64(32 * 1024 * 1024));
    }

    // Makes one call of each sort in a fixed order and then compares the server's record with the
    // list below, position by position. Adding a call here means adding its request there.
    void urlFormsAndHeaders() {
        Fixture f;
        f.server.setFile(kParkingPath, "{}");
        const auto client = f.client();
        QVERIFY(!run(client->check()).failure);
        QVERIFY(!run(client->readJson(kParkingPath)).failure);
        QVERIFY(!run(client->readBranch({kParkingPath}, QStringLiteral("parkings"), 2)).failure);
        // With no known version the client sends its PUT directly. A GET first, to look for an
        // existing file, would make a fifth request and break the count below.
        QVERIFY(!run(client->writeJson(QStringLiteral("parkings/p1/d1/etat.json"),
                                       ordered_json::object(), std::nullopt))
                     .failure);

        const QList<std::pair<QByteArray, QByteArray>> expected{
            {"GET", "/repos/owner/repo"},
            {"GET", "/repos/owner/repo/contents/parkings/p1/parking.json?ref=main"},
            {"POST", "/graphql"},
            {"PUT", "/repos/owner/repo/contents/parkings/p1/d1/etat.json"},
        };
        // Checked before the loop, which indexes the server's requests by the positions of the
        // expected list.
        QCOMPARE(f.server.requests().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const GitHubRequest& r = f.server.requests()[i];
            QCOMPARE(r.method, expected[i].first);
            QCOMPARE(r.target, expected[i].second);
            // The headers are checked on all four requests, so the GraphQL POST must carry the
            // same token, media type and API version as the REST calls.
            QCOMPARE(r.header("Authorization"), "Bearer " + kToken.toLatin1());
            QCOMPARE(r.header("Accept"), QByteArray("application/vnd.github+json"));
            QCOMPARE(r.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
        }
    }

    void putBody_data() {
        QTest::addColumn<std::string>("document");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("branch");
        // Documents travel as compact text and are parsed again in putBody(); `text` is the
        // indented form that must arrive at the server.
        QTest::newRow("new file") << parkingDocument().dump() << QString::fromUtf8(kParkingText)
                                  << false << QStringLiteral("main");
        QTest::newRow("replacing a version")
            << parkingDocument().dump() << QString::fromUtf8(kParkingText) << true
            << QStringLiteral("main");
        QTest::newRow("empty object")
            << std::string("{}") << QStringLiteral("{}") << false << QStringLiteral("main");
        QTest::newRow("empty sessions")
            << std::string(R"({"parking":"p1","device":"d1","sessions":[]})")
            << QStringLiteral(
                   "{\n \"parking\": \"p1\",\n \"device\": \"d1\",\n \"sessions\": []\n}")
            << false << QStringLiteral("main");
        // The configured branch differs from "main" here, yet putBody() expects "main" in the
        // body, so this row fixes that a write does not follow config.branch.
        QTest::newRow("another branch configured")
            << std::string(R"({"a":1})") << QStringLiteral("{\n \"a\": 1\n}") << false
            << QStringLiteral("autre");
    }

    void putBody() {
        QFETCH(std::string, document);
        QFETCH(QString, text);
        QFETCH(bool, existing);
        QFETCH(QString, branch);
        Fixture f;
        std::optional<QString> sha;
        // For a replacement the server holds "{}" and the client is given that content's blob id,
        // so the versions agree and the PUT passes at the first try.
        if (existing) {
            f.server.setFile(kParkingPath, "{}");
            sha = GitHubServer::blobSha("{}");
        }
        SyncConfig config = f.config();
        config.branch = branch;
        const auto written =
            run(f.client(config)->writeJson(kParkingPath, ordered_json::parse(document), sha));
        QVERIFY(!written.failure);

        QCOMPARE(f.server.requests().size(), 1);
        const GitHubRequest& put = f.server.requests().front();
        const QByteArray base64 = text.toUtf8().toBase64();
        // Built by hand as bytes, not through a JSON library, so that member order, spacing and
        // the no-break space after TAMBELIO are checked exactly. "sha" is added last, and only
        // when a version was given; a new file must not carry the member at all.
        QByteArray body =
            "{\"message\":\"TAMBELIO\u00A0: parkings/p1/parking.json\",\"branch\":\"main\","
            "\"content\":\"" +
            base64 + '"';
        if (sha) {
            body += ",\"sha\":\"" + sha->toLatin1() + '"';
        }
        body += '}';
        QCOMPARE(put.body, body);
        QCOMPARE(QString::fromUtf8(put.putContent), text);
        const std::vector<std::string> members =
            sha ? std::vector<std::string>{"message", "branch", "content", "sha"}
                : std::vector<std::string>{"message", "branch", "content"};
        QVERIFY(memberNames(putBodyOf(put)) == members);
        // The returned id must be that of the text just written, because the caller passes it as
        // the known version in its next write.
        QCOMPARE(*written.value, GitHubServer::blobSha(text.toUtf8()));
        QCOMPARE(f.server.file(kParkingPath), std::optional<QByteArray>(text.toUtf8()));
    }

    // Checks the two writers without a server: the indented form is what goes into files, while
    // the compact one has no white space between members. Both must keep the member order and
    // leave "é" unescaped.
    void jsonForms() {
        const ordered_json document = parkingDocument();
        QCOMPARE(QString::fromUtf8(indentedJson(document)), QString::fromUtf8(kParkingText));
        QCOMPARE(compactJson(document),
                 QByteArray(R"({"id":"p1","name":"Gare Rédemption","code":"PGA",)"
                            R"("prices":{"MOTO":200,"VOITURE":500},"helmet_price":100,)"
                            R"("sessions":[{"t":"PGA-000001","out":null,"h":0}],)"
                            R"("empty_list":[],"empty_object":{}})"));
    }

    void readsMultiLineContent() {
        Fixture f;
        ordered_json document = parkingDocument();
        document["sessions"] = ordered_json::array();
        // Forty sessions make the Base64 text far longer than one 60-character line, so the client
        // has to cope with line breaks inside the content.
        for (int i = 0; i < 40; ++i) {
            document["sessions"].push_back({{"t", "PGA-" + std::to_string(i)}, {"a", i * 100}});
        }
        const QByteArray bytes = indentedJson(document);
        f.server.setFile(kParkingPath, bytes);
        const auto read = run(f.client()->readJson(kParkingPath));
        QVERIFY(!read.failure);
        QVERIFY(read.value->value == document);
        QCOMPARE(read.value->sha, std::optional<QString>(GitHubServer::blobSha(bytes)));
    }

    // Above 1 MB GitHub sends no content (a busy month's file): the client reads it raw.
    void readsALargeFileRaw() {
        Fixture f;
        // Lowers the server's threshold to 64 bytes, so a small document takes the path of a large
        // file without a megabyte of test data.
        f.server.setLargeFileSize(64);
        ordered_json document = parkingDocument();
        document["sessions"] = ordered_json::array();
        for (int i = 0; i < 40; ++i) {
            document["sessions"].push_back({{"t", "PGA-" + std::to_string(i)}});
        }
        const QByteArray bytes = indentedJson(document);
        f.server.setFile(kParkingPath, bytes);
        const auto read = run(f.client()->readJson(kParkingPath));
        QVERIFY(!read.failure);
        QVERIFY(read.value->value == document);
        // The version must be known for a raw read as well; otherwise the next write of a large
        // file could not name what it replaces.
        QCOMPARE(read.value->sha, std::optional<QString>(GitHubServer::blobSha(bytes)));
        // The first GET brings no content, and the second asks for the same file with the raw
        // media type checked below.
        QCOMPARE(f.methods(), (QList<QByteArray>{"GET", "GET"}));
        QCOMPARE(f.server.requests().at(1).header("Accept"),
                 QByteArray("application/vnd.github.raw+json"));
    }

    // The server answers as GitHub does: blob ids, Base64 in lines of 60 characters.
    void serverSpeaksGitHub() {
        Fixture f;
        // 108 + 12 = 120 bytes, and Base64 turns every 3 bytes into 4 characters: 120 / 3 * 4 =
        // 160, which splits into lines of 60, 60 and 40.
        const QByteArray bytes = QByteArray(108, 'x') + "hello world\n";
        f.server.setFile(QStringLiteral("a/b.json"), bytes);
        // Compared with a fixed id instead of a computed one, because other tests take blobSha()
        // as their measure and would not notice an error in it.
        QCOMPARE(GitHubServer::blobSha("hello world\n"),
                 QStringLiteral("3b18e512dba79e4c8300dd08aeb37f8e728b8dad"));
        // Uses Qt's own network classes and not the client under test, so a mistake shared by the
        // client and the server cannot hide here.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(f.server.baseUrl() + "/repos/owner/repo/contents/a/b.json"));
        request.setRawHeader("Authorization", "Bearer " + kToken.toLatin1());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }));
        const QJsonObject file = QJsonDocument::fromJson(reply->readAll()).object();
        const QStringList lines = file.value("content").toString().split('\n');
        QCOMPARE(lines.size(), 4);  // 160 Base64 characters and the final line break
        QCOMPARE(lines[0].size(), 60);
        QCOMPARE(lines[1].size(), 60);
        QCOMPARE(lines[2].size(), 40);
        QCOMPARE(lines[3], QString());
        QCOMPARE(file.value("sha").toString(), GitHubServer::blobSha(bytes));
        QCOMPARE(file.value("encoding").toString(), QStringLiteral("base64"));
    }

    void missingFileAndFolder_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("path");
        QTest::newRow("file") << kRepo << QStringLiteral("parkings/p1/nothing.json");
        QTest::newRow("folder") << kRepo << QStringLiteral("parkings/p9");
        QTest::newRow("unknown repository") << QStringLiteral("owner/other") << kParkingPath;
    }

    // Reading something that is not there is a normal result: no failure, and neither a value nor
    // a version. A client starting in an empty repository depends on this.
    void missingFileAndFolder() {
        QFETCH(QString, repo);
        QFETCH(QString, path);
        Fixture f;
        f.server.setFile(kParkingPath, "{}");
        const auto client = f.client(f.config(repo));
        const auto read = run(client->readJson(path));
        QVERIFY(!read.failure);
        QVERIFY(!read.value->value);
        QVERIFY(!read.value->sha);
        const auto branch = run(client->readBranch({path}, path, 1));
        // A file read cannot tell an unknown repository from a missing file, as both give 404 and
        // come back as "none". The branch read can, and has to report it.
        if (repo != kRepo) {
            QVERIFY(branch.failure);
            QCOMPARE(branch.failure->message, gitHubStatusMessage(404));
            return;
        }
        QVERIFY(!branch.failure);
        // A missing path leaves no entry in `oids` instead of an empty one, and a missing folder
        // lists as empty.
        QVERIFY(branch.value->oids.empty());
        QVERIFY(branch.value->listing.empty());
    }

    void listsInGitHubOrder() {
        Fixture f;
        // Stored out of order on purpose. "dev1.json" beside the folder "dev1" is the telling
        // pair: "." is 0x2E and "/" is 0x2F, so the file comes first.
        for (const char* path : {"parkings/p1/parking.json", "parkings/p1/dev2/etat.json",
                                 "parkings/p1/dev1/2025-03.json", "parkings/p1/dev1/etat.json",
                                 "parkings/p1/dev1.json", "parkings/p1/Z.json"}) {
            f.server.setFile(QString::fromLatin1(path), "{}");
        }
        // Depth 1 lists only the direct children: dev1/etat.json and dev1/2025-03.json appear
        // together as the single folder "dev1/".
        const auto branch = run(f.client()->readBranch({}, QStringLiteral("parkings/p1"), 1));
        QVERIFY(!branch.failure);
        QStringList names;
        for (const GitHubTreeEntry& entry : branch.value->listing) {
            names << entry.path.section(QLatin1Char('/'), -1) +
                         (entry.folder ? QStringLiteral("/") : QString());
        }
        // Git's order: bytes, a folder's name read with a final "/" (after ".").
        QCOMPARE(names, (QStringList{"Z.json", "dev1.json", "dev1/", "dev2/", "parking.json"}));
    }

    void versionConflictRetriedOnce_data() {
        QTest::addColumn<std::optional<QByteArray>>("current");
        // `current` is what the server holds (none: no file) and `given` is the version the caller
        // believes in. Each row makes the two disagree, which the server answers with the status
        // in the third column.
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<int>("firstStatus");
        QTest::newRow("stale version")
            << std::optional<QByteArray>("{\"other\": 1}")
            << std::optional<QString>(GitHubServer::blobSha("{}")) << 409;
        QTest::newRow("missing version")
            << std::optional<QByteArray>("{\"other\": 1}") << std::optional<QString>() << 422;
        // The caller names a version but the file is gone, so the second PUT must create it and
        // therefore leave "sha" out.
        QTest::newRow("file vanished")
            << std::optional<QByteArray>() << std::optional<QString>(GitHubServer::blobSha("{}"))
            << 409;
    }

    // After a version conflict the client asks for the current version and writes once more with
    // it. For "stale version" that is PUT with the id of "{}" (409), GET (200), then PUT with the
    // id of the stored text (200).
    void versionConflictRetriedOnce() {
        QFETCH(std::optional<QByteArray>, current);
        QFETCH(std::optional<QString>, given);
        QFETCH(int, firstStatus);
        Fixture f;
        if (current) {
            f.server.setFile(kParkingPath, *current);
        }
        const auto written =
            run(f.client()->writeJson(kParkingPath, ordered_json{{"a", 1}}, given));
        QVERIFY(!written.failure);
        QCOMPARE(f.methods(), (QList<QByteArray>{"PUT", "GET", "PUT"}));
        const auto& requests = f.server.requests();
        QCOMPARE(requests[0].status, firstStatus);
        QCOMPARE(requests[1].status, current ? 200 : 404);
        // GitHub answers 200 when a file is replaced and 201 when it is created, so this shows
        // which of the two the retry did.
        QCOMPARE(requests[2].status, current ? 200 : 201);
        const ordered_json first = putBodyOf(requests[0]);
        QCOMPARE(first.contains("sha"), given.has_value());
        const ordered_json second = putBodyOf(requests[2]);
        // The second body must carry the version just fetched, not the one the caller gave;
        // repeating the old id would be refused again.
        if (current) {
            QCOMPARE(QString::fromStdString(second.at("sha").get<std::string>()),
                     GitHubServer::blobSha(*current));
        } else {
            QVERIFY(!second.contains("sha"));
        }
        const QByteArray text = "{\n \"a\": 1\n}";
        QCOMPARE(f.server.file(kParkingPath), std::optional<QByteArray>(text));
        QCOMPARE(*written.value, GitHubServer::blobSha(text));
    }

    // Another device writes the file between this device's read and its write.
    void anotherDeviceWroteMeanwhile() {
        Fixture f;
        f.server.setFile(kParkingPath, "{}");
        const auto client = f.client();
        const auto read = run(client->readJson(kParkingPath));
        QVERIFY(!read.failure);
        // The request being answered is already in the list, so a size of 2 means the first PUT
        // (GET, PUT). The file changes just before the server compares versions. The retry is
        // request 4 and is left alone; returning nullopt lets the server answer as usual.
        f.server.setBeforeAnswer([&f](const GitHubRequest& r) -> std::optional<int> {
            if (r.method == "PUT" && f.server.requests().size() == 2) {
                f.server.setFile(kParkingPath, "{\"other\": \"device\"}");
            }
            return std::nullopt;
        });
        const auto written =
            run(client->writeJson(kParkingPath, ordered_json{{"a", 1}}, read.value->sha));
        QVERIFY(!written.failure);
        QCOMPARE(f.methods(), (QList<QByteArray>{"GET", "PUT", "GET", "PUT"}));
        QCOMPARE(f.server.requests()[1].status, 409);
        QCOMPARE(f.server.requests()[3].status, 200);
        // This device's text replaces the other's whole file; nothing is merged. The retry is
        // therefore fit only for files where the last writer may win.
        QCOMPARE(f.server.file(kParkingPath), std::optional<QByteArray>("{\n \"a\": 1\n}"));
    }

    void secondRefusalReported_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("409") << 409;
        QTest::newRow("422") << 422;
    }

    void secondRefusalReported() {
        QFETCH(int, status);
        Fixture f;
        f.server.setFile(kParkingPath, "{}");
        // Only the PUTs are forced to fail. The GET between them succeeds, so the client does
        // reach its second try.
        f.server.setBeforeAnswer([status](const GitHubRequest& r) -> std::optional<int> {
            return r.method == "PUT" ? std::optional<int>(status) : std::nullopt;
        });
        const auto written = run(f.client()->writeJson(kParkingPath, ordered_json::object(),
                                                       GitHubServer::blobSha("{}")));
        QVERIFY(written.failure);
        QCOMPARE(written.failure->kind, QStringLiteral("sync"));
        QCOMPARE(written.failure->message, QStringLiteral("GitHub a répondu %1.").arg(status));
        // Three requests and no more: the second refusal is reported with its own status, so a
        // lasting conflict cannot make the client loop.
        QCOMPARE(f.methods(), (QList<QByteArray>{"PUT", "GET", "PUT"}));
    }

    void statusMessages_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");  // empty: no failure
        const QString refused = QStringLiteral("Jeton GitHub refusé (expiré ou incorrect).");
        const QString forbidden = QStringLiteral(
            "Accès refusé\u00A0: le jeton doit avoir «\u00A0Contents\u00A0: Read and write\u00A0» "
            "sur ce dépôt.");
        const QString unknown = QStringLiteral(
            "Dépôt introuvable\u00A0: vérifiez «\u00A0propriétaire/dépôt\u00A0» et l'accès du "
            "jeton.");
        // Four operations times five statuses gives twenty rows, and the text may not depend on
        // the operation, except for a 404 when reading a file.
        for (const char* op : {"check", "read", "branch", "write"}) {
            const QString operation = QString::fromLatin1(op);
            // A file that is not there reads as none; a repository that is not there fails.
            const bool reading = operation == "read";
            QTest::addRow("%s 401", op) << operation << 401 << refused;
            QTest::addRow("%s 403", op) << operation << 403 << forbidden;
            QTest::addRow("%s 402", op)
                << operation << 402 << QStringLiteral("GitHub a répondu 402.");
            QTest::addRow("%s 404", op) << operation << 404 << (reading ? QString() : unknown);
            QTest::addRow("%s 500", op)
                << operation << 500 << QStringLiteral("GitHub a répondu 500.");
        }
    }

    void statusMessages() {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, message);
        Fixture f;
        f.server.setFile(kParkingPath, "{}");
        SyncConfig config = f.config();
        // 401 and 404 come from the server's own checks, by way of a wrong token or repository.
        // The other statuses are forced by the hook, whatever the request.
        if (status == 401) {
            config.token = QStringLiteral("ghp_Wrong0123456789abcdefXYZ");  // refused by the server
        } else if (status == 404) {
            config.repo = QStringLiteral("owner/nowhere");  // unknown to the server
        } else {
            f.server.setBeforeAnswer([status](const GitHubRequest&) { return status; });
        }
        const auto client = f.client(config);
        std::optional<Failure> failure;
        if (operation == "check") {
            failure = run(client->check()).failure;
        } else if (operation == "read") {
            failure = run(client->readJson(kParkingPath)).failure;
        } else if (operation == "branch") {
            failure = run(client->readBranch({}, QStringLiteral("parkings"), 2)).failure;
        } else {
            // The version given matches the stored file, so a conflict cannot arise and the forced
            // status is the only reason to fail.
            failure = run(client->writeJson(kParkingPath, ordered_json::object(),
                                            GitHubServer::blobSha("{}")))
                          .failure;
        }
        if (message.isEmpty()) {
            QVERIFY2(!failure, qPrintable(failure ? failure->message : QString()));
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind, QStringLiteral("sync"));
        QCOMPARE(failure->message, message);
        // None of these statuses may be tried again: a single request, even for a write, whose
        // retry is meant for 409 and 422.
        QCOMPARE(f.server.requests().size(), 1);
    }

    void pushPermission_data() {
        // Three states: the server says the token may push, says it may not, or leaves the
        // permissions out of its reply.
        QTest::addColumn<std::optional<bool>>("push");
        QTest::addColumn<QString>("message");
        QTest::newRow("may write") << std::optional<bool>(true) << QString();
        QTest::newRow("read only") << std::optional<bool>(false)
                                   << QStringLiteral(
                                          "Le jeton peut lire mais pas écrire\u00A0: activez "
                                          "«\u00A0Contents\u00A0: Read and write\u00A0».");
        // Silence is not taken as a refusal; only an explicit "false" makes check() fail.
        QTest::newRow("no permissions member") << std::optional<bool>() << QString();
    }

    void pushPermission() {
        QFETCH(std::optional<bool>, push);
        QFETCH(QString, message);
        Fixture f;
        f.server.setPushPermission(push);
        const auto checked = run(f.client()->check());
        QCOMPARE(checked.failure ? checked.failure->message : QString(), message);
    }

    void timeLimits_data() {
        QTest::addColumn<QString>("operation");
        // One limit is always far below the server's 400 ms and the other far above it, so the
        // result shows which of the two governs the operation.
        QTest::addColumn<int>("getMs");
        QTest::addColumn<int>("putMs");
        QTest::addColumn<bool>("timesOut");
        // The server waits 400 ms before every answer.
        QTest::newRow("read over") << QStringLiteral("read") << 100 << 10000 << true;
        // The branch read is a POST but it reads, so the limit for GET applies to it.
        QTest::newRow("branch over") << QStringLiteral("branch") << 100 << 10000 << true;
        QTest::newRow("check over") << QStringLiteral("check") << 100 << 10000 << true;
        QTest::newRow("write over") << QStringLiteral("write") << 10000 << 100 << true;
        QTest::newRow("read under") << QStringLiteral("read") << 10000 << 100 << false;
        QTest::newRow("write under") << QStringLiteral("write") << 100 << 10000 << false;
    }

    void timeLimits() {
        QFETCH(QString, operation);
        QFETCH(int, getMs);
        QFETCH(int, putMs);
        QFETCH(bool, timesOut);
        Fixture f;
        f.server.setFile(kParkingPath, "{}");
        f.server.setDelay(400ms);
        // Every operation but "write" must come under the first limit. The write names the stored
        // version, so it is a single PUT; a GET added to it would run into the 100 ms of "write
        // under".
        const auto client = f.client(
            GitHubLimits{std::chrono::milliseconds(getMs), std::chrono::milliseconds(putMs)});
        std::optional<Failure> failure;
        if (operation == "check") {
            failure = run(client->check()).failure;
        } else if (operation == "read") {
            failure = run(client->readJson(kParkingPath)).failure;
        } else if (operation == "branch") {
            failure = run(client->readBranch({}, QStringLiteral("parkings"), 2)).failure;
        } else {
            failure = run(client->writeJson(kParkingPath, ordered_json::object(),
                                            GitHubServer::blobSha("{}")))
                          .failure;
        }
        QCOMPARE(failure.has_value(), timesOut);
        if (timesOut) {
            QCOMPARE(failure->kind, QStringLiteral("timeout"));
        }
    }

    void rateLimitsAreToldApart_data() {
        QTest::addColumn<int>("status");
        // Written as text so that a row may have any number of headers, or none; the test splits
        // it into pairs.
        QTest::addColumn<QByteArray>("headers");  // "name: value" lines
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("waitSeconds");  // -1: not a rate limit
        // The server's date and the reset are taken from the same clock moments apart, so reset
        // minus date is 300 s, or a second more if the clock ticks in between.
        const QByteArray date =
            QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1();
        const QByteArray reset =
            QByteArray::number(QDateTime::currentDateTimeUtc().toSecsSinceEpoch() + 300);
        QTest::newRow("429 with Retry-After")
            << 429 << QByteArray("Retry-After: 120") << QStringLiteral("Too many requests") << 120;
        QTest::newRow("403, no requests left until the reset")
            << 403
            << QByteArray("x-ratelimit-remaining: 0\nx-ratelimit-reset: " + reset +
                          "\nDate: " + date)
            << QStringLiteral("API rate limit exceeded for user ID 1.") << 300;
        // Nothing here says how long to wait: only the body shows that it is a rate limit, and the
        // client falls back to 60 s.
        QTest::newRow("403, secondary limit without a time")
            << 403 << QByteArray()
            << QStringLiteral(
                   "You have exceeded a secondary rate limit. Please wait a few minutes.")
            << 60;
        // The same status 403, but with requests left and another text. It must stay a matter of
        // rights, since waiting would not help.
        QTest::newRow("403, the token's rights") << 403 << QByteArray("x-ratelimit-remaining: 4000")
                                                 << QStringLiteral(
                                                        "Resource not accessible by "
                                                        "personal access token")
                                                 << -1;
    }

    // Checks that a rate limit is reported with a waiting time, while a plain 403 keeps the usual
    // message about the token's rights.
    void rateLimitsAreToldApart() {
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        QFETCH(QString, body);
        QFETCH(int, waitSeconds);
        Fixture f;
        QList<std::pair<QByteArray, QByteArray>> list;
        for (const QByteArray& line : headers.split('\n')) {
            if (!line.isEmpty()) {
                // Split at the first colon only, as the Date value contains colons of its own
                // ("10:30:00").
                const qsizetype colon = line.indexOf(':');
                list.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
        }
        f.server.refuseForRateLimit(status, list, body);
        const auto client = f.client();
        std::optional<std::chrono::seconds> wait;
        QString message;
        // Not run(), because Failure keeps only a kind and a message and the waiting time would be
        // lost. The lambda captures nothing and takes references; they stay valid because
        // waitFor() blocks while the locals exist.
        auto check = [](GitHubContents& client, std::optional<std::chrono::seconds>& wait,
                        QString& message) -> QCoro::Task<void> {
            try {
                co_await client.check();
            } catch (const GitHubRateLimited& limited) {
                wait = limited.wait();
                message = limited.message();
            } catch (const SyncException& refused) {
                message = refused.message();
            }
        };
        QCoro::waitFor(check(*client, wait, message));
        if (waitSeconds < 0) {
            QVERIFY(!wait);
            QCOMPARE(message, gitHubStatusMessage(403));
            return;
        }
        QVERIFY(wait);
        // The reset is read against the server's clock, to the second.
        QVERIFY2(std::abs(wait->count() - waitSeconds) <= 2,
                 qPrintable(QString::number(wait->count())));
        QVERIFY2(
            message.startsWith(QStringLiteral("GitHub limite les envois\u00A0: nouvel essai à ")),
            qPrintable(message));
        // Advice about "Contents" rights would send the user to change a token that is in order.
        QVERIFY(!message.contains(QStringLiteral("Contents")));
    }

    // A big file on a slow link: much longer in all than the limit, never silent that long.
    void slowLinkThatKeepsMovingArrives() {
        Fixture f;
        // 6,016 bytes become 8,024 Base64 characters. At 400 bytes every 40 ms that is at least 20
        // pieces, about 800 ms in all, against a limit of 150 ms.
        const QByteArray big = "{\"sessions\": [" + QByteArray(6000, ' ') + "]}";
        f.server.setFile(kParkingPath, big);
        f.server.setTrickle(400, 40ms);
        const auto client = f.client(GitHubLimits{150ms, 150ms});
        QElapsedTimer clock;
        clock.start();
        const auto read = run(client->readJson(kParkingPath));
        QVERIFY2(!read.failure, qPrintable(read.failure ? read.failure->message : QString()));
        // Proves that the transfer really outlasted the limit; without this check a server that
        // did not slow down would let the test pass for nothing.
        QVERIFY(clock.elapsed() > 300);
        QVERIFY((*read.value->value)["sessions"].empty());

        // The same server falling silent for longer than the limit: a time-out, said as one.
        f.server.setTrickle(400, 400ms);
        const auto stalled = run(client->readJson(kParkingPath));
        QVERIFY(stalled.failure);
        QCOMPARE(stalled.failure->kind, QStringLiteral("timeout"));
    }

    void outage_data() {
        QTest::addColumn<GitHubServer::Outage>("outage");
        QTest::addColumn<QString>("kind");
        // A server error is an answer with a status, so it counts as "sync"; the other two leave
        // no complete answer and count as "transport".
        QTest::newRow("server error")
            << GitHubServer::Outage::serverError << QStringLiteral("sync");
        QTest::newRow("connection closed")
            << GitHubServer::Outage::closeConnection << QStringLiteral("transport");
        QTest::newRow("answer cut")
            << GitHubServer::Outage::cutAnswer << QStringLiteral("transport");
    }

    // Runs a write and a read during the outage, as both must report the same kind of failure.
    void outage() {
        QFETCH(GitHubServer::Outage, outage);
        QFETCH(QString, kind);
        Fixture f;
        f.server.setOutage(outage);
        const auto client = f.client();
        const auto written =
            run(client->writeJson(kParkingPath, ordered_json::object(), std::nullopt));
        QVERIFY(written.failure);
        QCOMPARE(written.failure->kind, kind);
        const auto read = run(client->readJson(kParkingPath));
        QVERIFY(read.failure);
        QCOMPARE(read.failure->kind, kind);
        // The same client object must work again once the server is back, so a failure may not
        // leave it in a broken state.
        f.server.setOutage(GitHubServer::Outage::none);
        QVERIFY(
            !run(client->writeJson(kParkingPath, ordered_json::object(), std::nullopt)).failure);
    }

    void refusedConnection() {
        QString base;
        {
            // The inner block destroys the server but keeps its address, which gives a local port
            // where nothing should be listening any more.
            Fixture f;
            base = f.server.baseUrl();
        }
        GitHubContents client(SyncConfig{kRepo, kToken}, base);
        const auto read = run(client.readJson(kParkingPath));
        QVERIFY(read.failure);
        QCOMPARE(read.failure->kind, QStringLiteral("transport"));
    }

    void percentEncodesSegments_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("target");
        // Left as they are, "#" would cut the path short and "?" would begin the query, so the
        // server would see another file name.
        QTest::newRow("space, hash, question mark")
            << kRepo << QStringLiteral("parkings/a b/c#d?.json")
            << QByteArray("/repos/owner/repo/contents/parkings/a%20b/c%23d%3F.json");
        // "%" itself becomes "%25"; otherwise a name containing something like "%41" would be
        // decoded into a different one.
        QTest::newRow("percent, plus, ampersand")
            << kRepo << QStringLiteral("parkings/50%+1&x=y.json")
            << QByteArray("/repos/owner/repo/contents/parkings/50%25%2B1%26x%3Dy.json");
        QTest::newRow("accent") << kRepo << QStringLiteral("parkings/é.json")
                                << QByteArray("/repos/owner/repo/contents/parkings/%C3%A9.json");
        QTest::newRow("kept as is")
            << kRepo << QStringLiteral("parkings/a-b_c.d~e.json")
            << QByteArray("/repos/owner/repo/contents/parkings/a-b_c.d~e.json");
        // SyncConfig::isValid() would not accept this repository, but the client does not depend
        // on that check and encodes the two parts by itself.
        QTest::newRow("repository parts")
            << QStringLiteral("own er/re?po") << QStringLiteral("parkings/x.json")
            << QByteArray("/repos/own%20er/re%3Fpo/contents/parkings/x.json");
    }

    void percentEncodesSegments() {
        QFETCH(QString, repo);
        QFETCH(QString, path);
        QFETCH(QByteArray, target);
        // Builds its own server instead of a Fixture, whose server is fixed to kRepo.
        GitHubServer server(repo, kToken.toLatin1());
        QVERIFY(server.start());
        GitHubContents client(SyncConfig{repo, kToken}, server.baseUrl());
        QVERIFY(!run(client.writeJson(path, ordered_json{{"a", 1}}, std::nullopt)).failure);
        const auto read = run(client.readJson(path));
        QVERIFY(!read.failure);
        QVERIFY(read.value->value == (ordered_json{{"a", 1}}));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[0].target, target);
        // Only the "?" that begins the real query stays unescaped, and "ref" follows the encoded
        // path.
        QCOMPARE(server.requests()[1].target, target + "?ref=main");
        // The server has decoded the target back to the original path, so encoding and decoding
        // cancel out and exactly one file exists.
        QCOMPARE(server.paths(), QStringList{path});
    }

    void refusesUnsafePaths_data() {
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("path");
        // HTTP software may resolve "." and ".." before sending, so such a path could reach a file
        // outside the intended folder.
        QTest::newRow("parent segment") << kRepo << QStringLiteral("parkings/../secret.json");
        QTest::newRow("current segment") << kRepo << QStringLiteral("parkings/./x.json");
        QTest::newRow("empty segment") << kRepo << QStringLiteral("parkings//x.json");
        QTest::newRow("leading slash") << kRepo << QStringLiteral("/parkings/x.json");
        QTest::newRow("trailing slash") << kRepo << QStringLiteral("parkings/");
        QTest::newRow("backslash") << kRepo << QStringLiteral("parkings/a\\b.json");
        QTest::newRow("line break") << kRepo << QStringLiteral("parkings/a\nb.json");
        QTest::newRow("empty path") << kRepo << QString();
        QTest::newRow("parent repository") << QStringLiteral("../x") << kParkingPath;
        QTest::newRow("three repository parts") << QStringLiteral("a/b/c") << kParkingPath;
    }

    void refusesUnsafePaths() {
        QFETCH(QString, repo);
        QFETCH(QString, path);
        Fixture f;
        const auto client = f.client(f.config(repo));
        // Both calls have already run when the loop body starts; each must refuse the path by
        // itself.
        for (const auto& failure :
             {run(client->readJson(path)).failure,
              run(client->writeJson(path, ordered_json::object(), std::nullopt)).failure}) {
            QVERIFY(failure);
            QCOMPARE(failure->kind, QStringLiteral("path"));
        }
        // The refusal must come before any network traffic, so not even a wrong request with the
        // token is sent.
        QVERIFY(f.server.requests().isEmpty());
    }

    void safeRepositoryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("device id") << QStringLiteral("k3m9x2pa") << true;
        QTest::newRow("file") << QStringLiteral("2025-03.json") << true;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
        // Only "." and ".." have a meaning as path segments; three dots, or dots within a name,
        // are ordinary characters.
        QTest::newRow("three dots") << QStringLiteral("...") << true;
        QTest::newRow("accent and space") << QStringLiteral("Gare é 2") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("line break") << QStringLiteral("a\nb") << false;
        // A string of one character, U+0000. It is not empty, so it tests the check for control
        // characters and not the one for length.
        QTest::newRow("nul") << QString(QChar(0)) << false;
        QTest::newRow("delete") << QStringLiteral("a\u007f") << false;
        // U+0085 lies in the second control block, above ASCII, which a test for codes below 0x20
        // alone would miss.
        QTest::newRow("C1 control") << QStringLiteral("a\u0085") << false;
    }

    void safeRepositoryNames() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafeRepositoryName(name), safe);
    }

    void malformedReplies_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("blobs");
        // The limit of 1 MiB is far above the stored size in the first two rows, so only the
        // content can cause the failure.
        QTest::newRow("content not JSON") << QByteArray("{\"broken") << qint64(1 << 20) << false;
        // The bytes 0xFF and 0xFE never occur in UTF-8, although the surrounding quotes make this
        // look like a JSON string.
        QTest::newRow("content not UTF-8")
            << QByteArray("\"\xff\xfe\"") << qint64(1 << 20) << false;
        // 4,000 spaces and "{}" are valid JSON of 4,002 bytes, so only the limit of 2,000 can make
        // the read fail.
        QTest::newRow("over the size limit")
            << QByteArray(4000, ' ') + "{}" << qint64(2000) << false;
        QTest::newRow("blobs over the size limit")
            << QByteArray(4000, ' ') + "{}" << qint64(2000) << true;
    }

    void malformedReplies() {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, blobs);
        Fixture f;
        f.server.setFile(kParkingPath, stored);
        GitHubLimits limits;
        limits.maxReplyBytes = maxBytes;
        const auto client = f.client(limits);
        // readBlobs() takes tree entries, so the row builds one by hand with the stored file's
        // true id and size; the size limit has to hold on that way of reading too.
        const auto failure =
            blobs ? run(client->readBlobs(
                            {{kParkingPath, GitHubServer::blobSha(stored), false, stored.size()}}))
                        .failure
                  : run(client->readJson(kParkingPath)).failure;
        QVERIFY(failure);
        QCOMPARE(failure->kind, QStringLiteral("malformed"));
    }

    // Whatever fails, the token shows in no message.
    void tokenNeverShown_data() {
        QTest::addColumn<QString>("scenario");
        for (const char* s :
             {"wrong token", "token with line break", "token as repository", "time-out", "closed",
              "malformed", "unsafe path", "read only", "conflict"}) {
            QTest::newRow(s) << QString::fromLatin1(s);
        }
    }

    void tokenNeverShown() {
        QFETCH(QString, scenario);
        Fixture f;
        // The file is not JSON, so a read that meets no other obstacle still fails; "malformed"
        // needs no setting of its own below.
        f.server.setFile(kParkingPath, "not json");
        SyncConfig config = f.config();
        GitHubLimits limits;
        QString path = kParkingPath;
        if (scenario == "wrong token") {
            // Adding to the token, instead of replacing it, keeps kToken as a part of it, so the
            // search below would still find it in a message.
            config.token += QStringLiteral("x");
        } else if (scenario == "token with line break") {
            // In a raw request the line break would end the Authorization header and begin another
            // one, so the client must refuse the token itself.
            config.token += QStringLiteral("\r\nX-Other: 1");
        } else if (scenario == "token as repository") {
            // The repository's name is something a message might well quote, which makes this a
            // likely way for the token to show.
            config.repo = kToken + QStringLiteral("/") + kToken;
        } else if (scenario == "time-out") {
            f.server.setDelay(300ms);
            limits.get = 50ms;
        } else if (scenario == "closed") {
            f.server.setOutage(GitHubServer::Outage::closeConnection);
        } else if (scenario == "unsafe path") {
            path = QStringLiteral("parkings/../x");
        } else if (scenario == "read only") {
            f.server.setPushPermission(false);
        } else if (scenario == "conflict") {
            f.server.setBeforeAnswer([](const GitHubRequest&) { return 409; });
        }
        GitHubContents client(config, f.server.baseUrl(), limits);
        // These two fail only in check(): the push permission is judged there, and a file read in
        // an unknown repository gives "none" instead of a failure.
        const bool checking = scenario == "read only" || scenario == "token as repository";
        const auto failure =
            checking ? run(client.check()).failure : run(client.readJson(path)).failure;
        QVERIFY(failure);
        // An empty message would pass the search for the token without proving anything.
        QVERIFY(!failure->message.isEmpty());
        QVERIFY2(!failure->message.contains(kToken), qPrintable(failure->message));
        if (scenario == "token with line break") {
            QCOMPARE(failure->message,
                     QStringLiteral("Jeton GitHub refusé (expiré ou incorrect)."));
            QVERIFY(f.server.requests().isEmpty());
        }
    }
};

// Supplies main() with a QCoreApplication, which gives the network classes their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestGitHubContents)

#include "test_github_contents.moc"
