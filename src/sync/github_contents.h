#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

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
    // True once a write found no file where the caller knew a version: the repository lost files
    // behind this installation's back.
    bool foundVanishedFile() const { return m_foundVanishedFile; }
    // Names of the folder's entries in GitHub's order; empty when the folder does not exist.
    QCoro::Task<QStringList> list(QString path);
    // Passes when the repository answers and the token may write to it.
    QCoro::Task<void> check();

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    QString repositoryUrl() const;
    QString contentsUrl(const QString& path) const;
    QNetworkRequest makeRequest(const QString& url) const;
    QCoro::Task<Answer> send(std::shared_ptr<QNetworkAccessManager> network, QNetworkReply* reply,
                             std::chrono::milliseconds limit, QString what);
    // `accept` replaces the API's media type (the raw form of a large file).
    QCoro::Task<Answer> get(QString url, QString what, QByteArray accept = {});
    QCoro::Task<Answer> put(QString path, QByteArray body);

    SyncConfig m_config;
    QString m_apiBase;
    GitHubLimits m_limits;
    std::shared_ptr<QNetworkAccessManager> m_network;
    bool m_foundVanishedFile = false;
    std::shared_ptr<bool> m_stopped = std::make_shared<bool>(false);
};

}  // namespace tambelio
