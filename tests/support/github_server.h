#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
    // The target's path, percent-decoded, without the query.
    QString path() const;
    QString query() const;
};

// A local HTTP/1.1 server on 127.0.0.1 that speaks the GitHub contents API for one repository
// held in memory: blob shas, Base64 content in 60-character lines, 404 for what is missing,
// 409 for a stale sha, 422 for a missing sha on an existing file, 401 for another token.
// It runs on the thread that creates it; the client under test shares its event loop.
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

    // The repository's files, path → bytes, changed behind the client's back.
    void setFile(const QString& path, const QByteArray& bytes);
    void removeFile(const QString& path);
    std::optional<QByteArray> file(const QString& path) const;
    QStringList paths() const;
    // Git's blob id of `bytes`: SHA-1 of "blob " + size + "\0" + bytes, lower-case hex.
    static QString blobSha(const QByteArray& bytes);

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
};

}  // namespace tambelio::testing
