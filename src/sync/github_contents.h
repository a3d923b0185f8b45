#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/local_date_time.h"
#include "core/sync_config.h"

class QNetworkAccessManager;
class QObject;
class QNetworkReply;
class QNetworkRequest;

namespace tambelio {

// A failure of the exchange itself rather than a refusal by GitHub: no connection, no answer
// in time, an answer that is not what the API gives. Callers report it as a lost connection.
class GitHubTransportError : public TambelioError {
public:
    using TambelioError::TambelioError;
};

// No complete answer within the request's time limit.
class GitHubTimeoutError : public GitHubTransportError {
public:
    using GitHubTransportError::GitHubTransportError;
};

// An answer that cannot be read: not JSON, members of the wrong type, too large.
class GitHubMalformedReply : public GitHubTransportError {
public:
    using GitHubTransportError::GitHubTransportError;
};

// GitHub refused for its rate limits (429, or 403 naming a rate limit or with no requests left):
// nothing more may be sent before `wait` has passed. The message says when to try again.
class GitHubRateLimited : public SyncException {
public:
    GitHubRateLimited(std::chrono::seconds wait, const LocalDateTime& now);
    std::chrono::seconds wait() const { return m_wait; }

private:
    std::chrono::seconds m_wait;
};

// "GitHub limite les envois : nouvel essai à 14:32".
QString rateLimitMessage(const LocalDateTime& retryAt);

// A repository path or name that would not stay one URL segment each: nothing is sent.
class GitHubPathError : public TambelioError {
public:
    using TambelioError::TambelioError;
};

// "https://api.github.com", or the address named by the environment variable
// TAMBELIO_GITHUB_API (GitHub Enterprise, tests), without a final "/".
QString gitHubApiBase();
// The GraphQL endpoint beside a REST base: ".../api/v3" (GitHub Enterprise) becomes
// ".../api/graphql", any other base gets "/graphql".
QString gitHubGraphQlUrl(const QString& apiBase);
// Git's id of a file holding `bytes` (SHA-1 of "blob <size>\0" and the bytes), lower-case hex.
QString gitBlobSha(const QByteArray& bytes);

// Another commit reached the branch after the head a commit was built on: nothing was written.
class GitHubHeadMoved : public TambelioError {
public:
    using TambelioError::TambelioError;
};

// False for a name read from the repository that must not become a path segment: empty, "."
// or "..", or holding "/", "\" or a control character.
bool isSafeRepositoryName(const QString& name);

// The French message for a status that GitHub refused a request with.
QString gitHubStatusMessage(int status);

// Bounds of one request: how long a GET or a PUT may go without a byte moving either way (a big
// file on a slow link takes as long as it needs while it moves), and the size of an answer that
// is still read (a larger one is refused as malformed).
struct GitHubLimits {
    std::chrono::milliseconds get{15000};
    std::chrono::milliseconds put{20000};
    qint64 maxReplyBytes = 32 * 1024 * 1024;
};

// One entry of the repository's tree.
struct GitHubTreeEntry {
    QString path;  // from the repository's root
    QString oid;
    bool folder = false;
    qint64 size = 0;  // bytes of a file
};

// The branch as a push or a read finds it.
struct GitHubBranch {
    // The head commit; none while the repository has no commit.
    std::optional<QString> head;
    // Blob ids of the files asked for that exist.
    std::map<QString, QString> oids;
    // The listed folder's entries, deepest last, down to the depth asked for.
    std::vector<GitHubTreeEntry> listing;
};

// A file to commit: its path and the bytes it will hold.
struct GitHubAddition {
    QString path;
    QByteArray bytes;
};

// A file read back: both empty when the file does not exist.
struct GitHubFile {
    std::optional<nlohmann::ordered_json> value;
    std::optional<QString> sha;
};

// Reads, lists and writes JSON files of one repository through the GitHub contents API. Built
// for one batch of work and dropped after it; requests go one after the other. Refusals by
// GitHub raise SyncException with a French message; failures of the exchange raise
// GitHubTransportError (GitHubTimeoutError after the time limit). The token is sent only in
// the Authorization header and never appears in an error. The object must outlive the
// operations it runs.
class GitHubContents {
public:
    GitHubContents(SyncConfig config, QString apiBase, GitHubLimits limits = {});
    ~GitHubContents();
    GitHubContents(const GitHubContents&) = delete;
    GitHubContents& operator=(const GitHubContents&) = delete;

    const GitHubLimits& limits() const { return m_limits; }

    // Once `owner` is destroyed, the request in flight is abandoned and every later one fails
    // at once (GitHubTransportError): nobody is left to use the answers.
    void stopWhenDestroyed(QObject* owner);

    // The file's decoded JSON and version; both empty when it does not exist.
    QCoro::Task<GitHubFile> readJson(QString path);
    // Writes `value` (indented) as the file at `path`, replacing version `sha` (none for a new
    // file). A stale or missing version is resolved once by reading the current one. Returns
    // the new version.
    QCoro::Task<QString> writeJson(QString path, nlohmann::ordered_json value,
                                   std::optional<QString> sha);
    // Passes when the repository answers and the token may write to it.
    QCoro::Task<void> check();

    // In one GraphQL request: the branch's head, the blob ids of `paths`, and the entries of
    // folder `listed` down to `depth` levels (none when `listed` is empty).
    QCoro::Task<GitHubBranch> readBranch(QStringList paths, QString listed, int depth);
    // Writes every addition in one commit on top of `head` (GitHubHeadMoved when the branch
    // has moved on); returns the new head.
    QCoro::Task<QString> commitFiles(QString head, std::vector<GitHubAddition> additions,
                                     QString headline);
    // The bytes of each blob, several per request; a file too large for GraphQL's text is read
    // alone through the Git database.
    QCoro::Task<std::map<QString, QByteArray>> readBlobs(std::vector<GitHubTreeEntry> files);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    QString repositoryUrl() const;
    QString contentsUrl(const QString& path) const;
    QNetworkRequest makeRequest(const QString& url) const;
    QCoro::Task<Answer> send(std::shared_ptr<QNetworkAccessManager> network, QNetworkReply* reply,
                             std::chrono::milliseconds limit, QString what, qint64 uploadBytes = 0);
    // `accept` replaces the API's media type (the raw form of a large file).
    QCoro::Task<Answer> get(QString url, QString what, QByteArray accept = {});
    QCoro::Task<Answer> put(QString path, QByteArray body);
    // One GraphQL request; its "data", or the refusal its errors stand for.
    QCoro::Task<nlohmann::ordered_json> graphQl(std::string query, nlohmann::ordered_json variables,
                                                QString what, std::chrono::milliseconds limit);
    QCoro::Task<QByteArray> readRawBlob(QString oid);

    SyncConfig m_config;
    QString m_apiBase;
    GitHubLimits m_limits;
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<bool> m_stopped = std::make_shared<bool>(false);
};

}  // namespace tambelio
