#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "support/graphql_document.h"

class QTcpServer;
class QTcpSocket;

namespace tambelio::testing {

// One request as the server received it.
struct GitHubRequest {
    QByteArray method;
    QByteArray target;  // path and query, still percent-encoded
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray putContent;  // a PUT's "content" member, Base64-decoded
    int status = 0;         // the status answered, 0 until answered
    QStringList written;    // the files its commit wrote, once answered

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
    // The target's path, percent-decoded, without the query.
    QString path() const;
    QString query() const;
};

// A local HTTP/1.1 server on 127.0.0.1 that speaks, for one repository held in memory on one
// branch "main", the GitHub contents API (blob shas, Base64 content in 60-character lines, 404
// for what is missing, 409 for a stale sha, 422 for a missing sha on an existing file), the Git
// database's blob read, and the GraphQL API's repository objects (refs, trees, blobs with
// their text cut at 512,000 bytes) and createCommitOnBranch with its expected head. Another
// token is answered 401. Every commit moves the branch's head. It runs on the thread that
// creates it; the client under test shares its event loop.
class GitHubServer : public QObject {
    Q_OBJECT

public:
    enum class Outage {
        none,
        serverError,      // every request is answered 500
        closeConnection,  // every request is met by closing its connection
        cutAnswer,        // every answer stops halfway through its body
    };

    // `repo` is "owner/name"; requests must carry "Authorization: Bearer " + `token`.
    GitHubServer(QString repo, QByteArray token, QObject* parent = nullptr);
    ~GitHubServer() override;

    // Listens on a free port of 127.0.0.1; false when it cannot.
    bool start();
    // "http://127.0.0.1:" + port, the API base address for the client.
    QString baseUrl() const;

    // The repository's files, path → bytes, changed behind the client's back (as another
    // device's commit: the head moves).
    void setFile(const QString& path, const QByteArray& bytes);
    void removeFile(const QString& path);
    std::optional<QByteArray> file(const QString& path) const;
    QStringList paths() const;
    // Git's blob id of `bytes`: SHA-1 of "blob " + size + "\0" + bytes, lower-case hex.
    static QString blobSha(const QByteArray& bytes);
    // The branch's head commit; empty while the repository has none.
    QString head() const { return m_head; }
    // Commits made through the API (PUTs and createCommitOnBranch), by the server's clock.
    const QList<QDateTime>& commitTimes() const { return m_commitTimes; }

    // The server's clock (UTC), for the commit budget and the Date header.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // GitHub's secondary limit on content creation: past `perHour` commits in the last hour
    // or `perMinute` in the last minute, a commit is refused 403 with Retry-After. 0: no limit.
    void setCreationLimit(int perHour, int perMinute) {
        m_perHour = perHour;
        m_perMinute = perMinute;
    }
    // A slow link: requests are read and answers sent at `bitsPerSecond`, each answer after
    // `latency`. Call before start().
    void setLink(qint64 bitsPerSecond, std::chrono::milliseconds latency);

    // The repository's "permissions.push"; none leaves the member out of the answer.
    void setPushPermission(std::optional<bool> push) { m_push = push; }
    // Files larger than this come without content unless asked for raw, as GitHub does above
    // 1 MB.
    void setLargeFileSize(qsizetype bytes) { m_largeFileSize = bytes; }
    // Time waited before each answer.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // Answers sent as a slow link carries them: `bytes` at a time, one batch every `interval`.
    void setTrickle(qsizetype bytes, std::chrono::milliseconds interval) {
        m_trickleBytes = bytes;
        m_trickleInterval = interval;
    }
    void setOutage(Outage outage) { m_outage = outage; }
    // Called before each request is served, once its token is accepted. It may change files,
    // as another device would meanwhile; a status it returns answers the request instead, with
    // a GitHub-like error body.
    void setBeforeAnswer(std::function<std::optional<int>(const GitHubRequest&)> hook) {
        m_beforeAnswer = std::move(hook);
    }

    // The next `times` requests are refused as GitHub's rate limits refuse: `status` (403 or
    // 429), these headers (Retry-After, x-ratelimit-*) and a body with `message`.
    void refuseForRateLimit(int status, QList<std::pair<QByteArray, QByteArray>> headers,
                            QString message, int times = 1) {
        m_rateLimit = Answer{status, {}, std::move(headers)};
        m_rateLimitMessage = std::move(message);
        m_rateLimitTimes = times;
    }

    // Every request received, in order.
    const QList<GitHubRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    struct Answer {
        Answer(int status = 200, QByteArray body = {},
               QList<std::pair<QByteArray, QByteArray>> headers = {})
            : status(status), body(std::move(body)), headers(std::move(headers)) {}
        int status;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    struct Connection;

    void accept();
    // Serves the next complete request received on the connection, one at a time.
    void serveNext(QTcpSocket* socket, const std::shared_ptr<Connection>& connection);
    Answer answer(const GitHubRequest& request);
    Answer repository() const;
    Answer gitBlob(const QString& sha, const GitHubRequest& request) const;
    // POST /graphql: the query and mutation subset above.
    Answer graphQl(const GitHubRequest& request);
    // Resolves one selection set of a type of the schema; `errors` gathers GraphQL errors.
    nlohmann::json resolveRepository(const std::vector<GraphQlSelection>& selections,
                                     nlohmann::json& errors) const;
    nlohmann::json resolveObject(const QString& path, bool tree,
                                 const std::vector<GraphQlSelection>& selections) const;
    nlohmann::json createCommit(const GraphQlSelection& field, nlohmann::json& errors);
    // The file or folder that an expression "main:path" or an oid names.
    std::optional<std::pair<QString, bool>> findObject(const nlohmann::json& arguments) const;
    QString treeSha(const QString& folder) const;
    struct TreeEntry {
        QString name;
        bool folder;
    };
    // The folder's entries in Git's order.
    std::vector<TreeEntry> treeEntries(const QString& folder) const;
    // The blob sha of the file at `path`, computed once per version.
    QString shaOf(const QString& path) const;
    // Records a commit of `paths`: the head moves.
    void commit(const QStringList& paths);
    // The refusal of a commit past the creation limit, if it is spent.
    std::optional<Answer> creationRefusal() const;
    Answer readContents(const QString& path) const;
    Answer writeContents(const QString& path, const GitHubRequest& request);
    // Writes the answer, or only its first `cutAt` bytes of body.
    void reply(QTcpSocket* socket, const Answer& answer, bool keepAlive,
               std::optional<qsizetype> cutAt = std::nullopt);

    QString m_repo;
    QByteArray m_token;
    QTcpServer* m_server = nullptr;
    QMap<QString, QByteArray> m_files;
    std::optional<bool> m_push = true;
    std::chrono::milliseconds m_delay{0};
    qsizetype m_trickleBytes = 0;
    std::chrono::milliseconds m_trickleInterval{0};
    qsizetype m_largeFileSize = 1024 * 1024;
    Outage m_outage = Outage::none;
    std::function<std::optional<int>(const GitHubRequest&)> m_beforeAnswer;
    QList<GitHubRequest> m_requests;
    Answer m_rateLimit;
    QString m_rateLimitMessage;
    int m_rateLimitTimes = 0;
    int m_commits = 0;
    QString m_head;
    QStringList m_written;
    mutable QHash<QString, QString> m_shas;
    QList<QDateTime> m_commitTimes;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    int m_perHour = 0;
    int m_perMinute = 0;
    qint64 m_readBytesPerTick = 0;
    qsizetype m_textLimit = 512000;
};

}  // namespace tambelio::testing
