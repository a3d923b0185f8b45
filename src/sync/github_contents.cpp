#include "sync/github_contents.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <string>
#include <utility>

#include "core/text_format.h"
#include "sync/github_reply.h"
#include "sync/sync_json.h"

namespace tambelio {

using github_reply::textMember;
using github_reply::throwMalformed;
using github_reply::throwRefusal;

namespace {

const QString kDefaultApiBase = QStringLiteral("https://api.github.com");

// Errors below this code are the network's own (no connection, connection lost, time-out);
// those from it on stand for an HTTP status that the reply carries.
constexpr int kFirstStatusError = QNetworkReply::ContentAccessDenied;

// One path segment or repository name part, percent-encoded; refused when it could stand
// for another place than a plain name.
QString encodedSegment(const QString& segment, const QString& whole) {
    // Checked before encoding, because percent-encoding leaves "." and ".." as they are and they
    // would still move the URL to another place.
    if (!isSafeRepositoryName(segment)) {
        throw GitHubPathError(
            QStringLiteral("Chemin de dépôt refusé\u00A0: «\u00A0%1\u00A0».").arg(whole));
    }
    // Everything but letters, digits and "-._~" is escaped byte by byte in UTF-8: "a b" becomes
    // "a%20b" and "é" becomes "%C3%A9". A "?" or "#" in a name therefore cannot end the path, and
    // the result is plain ASCII.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QString encodedPath(const QString& path) {
    QStringList encoded;
    // split() keeps empty parts, so an empty path, a leading or trailing "/" and "a//b" each yield
    // an empty segment, which encodedSegment() refuses.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        encoded << encodedSegment(segment, path);
    }
    return encoded.join(QLatin1Char('/'));
}

// An address the token may be sent to: https anywhere, plain http only to this computer
// (tests, a local proxy).
bool isPrivateAddress(const QUrl& address) {
    if (address.scheme() == QLatin1String("https")) {
        return true;
    }
    const QString host = address.host();
    return address.scheme() == QLatin1String("http") &&
           (host == QLatin1String("localhost") || QHostAddress(host).isLoopback());
}

// Only visible ASCII can go into a header without changing the request around it.
bool isSendableToken(const QString& token) {
    // Spaces, line breaks and non-ASCII characters fall outside 0x21 to 0x7e. A token that passes
    // can be turned into Latin-1 without loss, as makeRequest() does.
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return !token.isEmpty();
}

// The slowest uplink a push must get through: 64 kbit/s.
constexpr qint64 kSlowestUplinkBytesPerSecond = 8000;

// GitHub asks for at least a minute when a secondary limit gives no time.
constexpr std::chrono::seconds kDefaultRateLimitWait{60};

// How long GitHub asks to wait, when `status` is its rate limit's refusal.
std::optional<std::chrono::seconds> rateLimitWait(const QNetworkReply& reply, int status,
                                                  const QByteArray& body) {
    const bool noneLeft = reply.rawHeader("x-ratelimit-remaining") == "0";
    const bool named = body.toLower().contains("rate limit");
    // GraphQL's own limit answers 200 with an error of that type.
    const bool graphQlLimit = status == 200 && noneLeft && body.contains("\"RATE_LIMITED\"");
    if (status != 429 && !(status == 403 && (noneLeft || named)) && !graphQlLimit) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 retryAfter = reply.rawHeader("retry-after").trimmed().toLongLong(&ok);
    if (ok && retryAfter >= 0) {
        return std::chrono::seconds(retryAfter);
    }
    const qint64 reset = reply.rawHeader("x-ratelimit-reset").trimmed().toLongLong(&ok);
    if (ok && noneLeft) {
        // Against the server's own clock when it gives it: this computer's may be off.
        QDateTime serverNow =
            QDateTime::fromString(QString::fromLatin1(reply.rawHeader("date")), Qt::RFC2822Date);
        if (!serverNow.isValid()) {
            serverNow = QDateTime::currentDateTimeUtc();
        }
        return std::chrono::seconds(std::max<qint64>(reset - serverNow.toSecsSinceEpoch(), 0));
    }
    return kDefaultRateLimitWait;
}

}  // namespace

QString gitHubApiBase() {
    QString base = qEnvironmentVariable("TAMBELIO_GITHUB_API").trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base.isEmpty() ? kDefaultApiBase : base;
}

GitHubRateLimited::GitHubRateLimited(std::chrono::seconds wait, const LocalDateTime& now)
    : SyncException(rateLimitMessage(now + wait)), m_wait(wait) {
}

QString rateLimitMessage(const LocalDateTime& retryAt) {
    return QStringLiteral("GitHub limite les envois\u00A0: nouvel essai à ") + formatTime(retryAt);
}

bool isSafeRepositoryName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        // The separators would turn one name into several segments. Other_Control covers line
        // breaks, NUL and DEL.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

// Also serves makeRequest(), which raises the 401 text for a token it will not send, so the user
// reads the same advice in both cases.
QString gitHubStatusMessage(int status) {
    switch (status) {
        case 401:
            return QStringLiteral("Jeton GitHub refusé (expiré ou incorrect).");
        case 403:
            return QStringLiteral(
                "Accès refusé\u00A0: le jeton doit avoir «\u00A0Contents\u00A0: Read and "
                "write\u00A0» sur ce dépôt.");
        case 404:
            return QStringLiteral(
                "Dépôt introuvable\u00A0: vérifiez «\u00A0propriétaire/dépôt\u00A0» et l'accès du "
                "jeton.");
        default:
            return QStringLiteral("GitHub a répondu %1.").arg(status);
    }
}

GitHubContents::GitHubContents(SyncConfig config, QString apiBase, GitHubLimits limits)
    : m_config(std::move(config)),
      m_apiBase(std::move(apiBase)),
      m_limits(limits),
      m_network(std::make_shared<QNetworkAccessManager>()) {
    // A redirection may not carry the token to another host.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

GitHubContents::~GitHubContents() = default;

void GitHubContents::stopWhenDestroyed(QObject* owner) {
    // The manager may outlive this object (a reply's frame keeps it): it is held weakly.
    const std::weak_ptr<QNetworkAccessManager> network = m_network;
    QObject::connect(owner, &QObject::destroyed, m_network.get(), [network, stopped = m_stopped] {
        *stopped = true;
        if (const auto manager = network.lock()) {
            for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
                reply->abort();
            }
        }
    });
}

QString GitHubContents::repositoryUrl() const {
    // Exactly one "/" is accepted. "owner/" still splits into two parts, but its empty second part
    // is refused by encodedSegment().
    const QStringList parts = m_config.repo.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        // The name itself is not repeated: a token pasted in its place must not show.
        throw GitHubPathError(QStringLiteral(
            "Nom de dépôt invalide\u00A0: «\u00A0propriétaire/dépôt\u00A0» attendu."));
    }
    // The second argument is what the error message quotes: a fixed word here, so that the
    // configured text is not shown.
    const QString owner = encodedSegment(parts[0], QStringLiteral("propriétaire"));
    const QString name = encodedSegment(parts[1], QStringLiteral("dépôt"));
    return m_apiBase + QStringLiteral("/repos/") + owner + QLatin1Char('/') + name;
}

QString GitHubContents::contentsUrl(const QString& path) const {
    return repositoryUrl() + QStringLiteral("/contents/") + encodedPath(path);
}

QNetworkRequest GitHubContents::makeRequest(const QString& url) const {
    if (*m_stopped) {
        throw GitHubTransportError(QStringLiteral("Lecture abandonnée."));
    }
    if (!isSendableToken(m_config.token)) {
        // GitHub would refuse it; sending it could split the header.
        throwRefusal(401);
    }
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    if (!isPrivateAddress(address)) {
        // The token would cross the network in clear.
        throw SyncException(
            QStringLiteral("Adresse de l'API GitHub refusée : seule une adresse « https:// » "
                           "peut recevoir le jeton."));
    }
    QNetworkRequest request(address);
    request.setRawHeader("Authorization", "Bearer " + m_config.token.toLatin1());
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    return request;
}

QCoro::Task<GitHubContents::Answer> GitHubContents::send(
    [[maybe_unused]] std::shared_ptr<QNetworkAccessManager> network, QNetworkReply* rawReply,
    std::chrono::milliseconds limit, QString what, qint64 uploadBytes) {
    // The frame keeps the manager, and so the reply, alive until the reply is dealt with.
    const QPointer<QNetworkReply> reply(rawReply);
    const auto dropReply = qScopeGuard([reply] {
        if (reply) {
            reply->deleteLater();
        }
    });
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = m_limits.maxReplyBytes;
    auto refuseHuge = [reply = rawReply, tooLarge, maxBytes] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() > maxBytes ||
            (declared.isValid() && declared.toLongLong() > maxBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(rawReply, &QNetworkReply::metaDataChanged, rawReply, refuseHuge);
    QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply, refuseHuge);
    // Given up only when nothing moves for the whole limit: each byte sent or received
    // starts the wait again.
    auto stalled = std::make_shared<bool>(false);
    // Qt tells an upload's progress as it hands chunks to the system, which may hold megabytes
    // that the link still has to carry: until the answer starts, silence is allowed the time
    // the slowest uplink served needs for the whole body.
    auto* silence = new QTimer(rawReply);
    silence->setSingleShot(true);
    QObject::connect(silence, &QTimer::timeout, rawReply, [reply = rawReply, stalled] {
        *stalled = true;
        reply->abort();
    });
    const auto untilAnswer =
        limit + std::chrono::milliseconds(uploadBytes * 1000 / kSlowestUplinkBytesPerSecond);
    QObject::connect(rawReply, &QNetworkReply::uploadProgress, silence,
                     [silence, untilAnswer](qint64, qint64) { silence->start(untilAnswer); });
    QObject::connect(rawReply, &QNetworkReply::downloadProgress, silence,
                     [silence, limit](qint64, qint64) { silence->start(limit); });
    silence->start(untilAnswer);

    co_await qCoro(rawReply).waitForFinished();
    if (!reply) {
        throw GitHubTransportError(
            QStringLiteral("Requête vers GitHub abandonnée (%1).").arg(what));
    }
    silence->stop();
    if (*stalled) {
        throw GitHubTimeoutError(QStringLiteral("GitHub ne répond plus depuis %1 s (%2).")
                                     .arg(limit.count() / 1000)
                                     .arg(what));
    }
    if (*tooLarge) {
        throwMalformed(what, QStringLiteral("réponse de plus de %1 octets").arg(maxBytes));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && error < kFirstStatusError)) {
        throw GitHubTransportError(
            QStringLiteral("GitHub injoignable (%1)\u00A0: %2").arg(what, reply->errorString()));
    }
    // Qt may end a reply whose connection dropped halfway as if it were complete; an
    // uncompressed body shorter than announced is a lost connection, not a bad answer.
    const QByteArray body = reply->readAll();
    const QByteArray encoding = reply->rawHeader("Content-Encoding");
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if ((encoding.isEmpty() || encoding == "identity") && declared.isValid() &&
        declared.toLongLong() != body.size()) {
        throw GitHubTransportError(QStringLiteral("Réponse de GitHub interrompue (%1).").arg(what));
    }
    if (const auto wait = rateLimitWait(*reply, status.toInt(), body)) {
        throw GitHubRateLimited(*wait, LocalDateTime::now());
    }
    co_return Answer{status.toInt(), body};
}

QCoro::Task<GitHubContents::Answer> GitHubContents::get(QString url, QString what,
                                                        QByteArray accept) {
    QNetworkRequest request = makeRequest(url);
    // Replaces the Accept value that makeRequest() has set, instead of adding a second one.
    if (!accept.isEmpty()) {
        request.setRawHeader("Accept", accept);
    }
    co_return co_await send(m_network, m_network->get(request), m_limits.get,
                            QStringLiteral("GET ") + what);
}

QCoro::Task<GitHubContents::Answer> GitHubContents::put(QString path, QByteArray body) {
    QNetworkRequest request = makeRequest(contentsUrl(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    co_return co_await send(m_network, m_network->put(request, body), m_limits.put,
                            QStringLiteral("PUT ") + path, body.size());
}

QCoro::Task<GitHubFile> GitHubContents::readJson(QString path) {
    const QString url = contentsUrl(path) + QStringLiteral("?ref=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(m_config.branch));
    const Answer answer = co_await get(url, path);
    if (answer.status == 404) {
        co_return GitHubFile{};
    }
    if (answer.status != 200) {
        throwRefusal(answer.status);
    }
    const auto reply = github_reply::parsed(answer.body, path);
    if (!reply.is_object()) {
        throwMalformed(path, QStringLiteral("pas un fichier"));
    }
    GitHubFile file;
    const auto encoding = reply.find("encoding");
    if (encoding != reply.end() && *encoding == "none") {
        // GitHub leaves out the content of a file over 1 MB (a busy month): read it raw.
        const Answer raw = co_await get(url, path, "application/vnd.github.raw+json");
        if (raw.status != 200) {
            throwRefusal(raw.status);
        }
        file.value = github_reply::parsed(raw.body, path);
    } else {
        QByteArray base64 = textMember(reply, "content", path).toLatin1();
        base64.replace('\n', QByteArray());
        const auto decoded =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            throwMalformed(path, QStringLiteral("contenu Base64 illisible"));
        }
        file.value = github_reply::parsed(*decoded, path);
    }
    const auto sha = reply.find("sha");
    if (sha != reply.end() && !sha->is_null()) {
        file.sha = textMember(reply, "sha", path);
    }
    co_return file;
}

QCoro::Task<QString> GitHubContents::writeJson(QString path, nlohmann::ordered_json value,
                                               std::optional<QString> sha) {
    const std::string content = indentedJson(value).toBase64().toStdString();
    auto body = [&](const std::optional<QString>& version) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        object["message"] = (QStringLiteral("TAMBELIO\u00A0: ") + path).toStdString();
        object["branch"] = "main";
        object["content"] = content;
        if (version) {
            object["sha"] = version->toStdString();
        }
        return compactJson(object);
    };
    Answer answer = co_await put(path, body(sha));
    if (answer.status == 409 || answer.status == 422) {
        const GitHubFile current = co_await readJson(path);
        answer = co_await put(path, body(current.sha));
    }
    if (answer.status != 200 && answer.status != 201) {
        throwRefusal(answer.status);
    }
    const auto reply = github_reply::parsed(answer.body, path);
    const auto written = reply.is_object() ? reply.find("content") : reply.end();
    if (written == reply.end() || !written->is_object()) {
        throwMalformed(path, QStringLiteral("«\u00A0content\u00A0» manque"));
    }
    co_return textMember(*written, "sha", path);
}

QCoro::Task<void> GitHubContents::check() {
    const QString what = QStringLiteral("dépôt");
    const Answer answer = co_await get(repositoryUrl(), what);
    if (answer.status != 200) {
        throwRefusal(answer.status);
    }
    const auto reply = github_reply::parsed(answer.body, what);
    if (!reply.is_object()) {
        throwMalformed(what, QStringLiteral("pas un dépôt"));
    }
    const auto permissions = reply.find("permissions");
    if (permissions == reply.end() || !permissions->is_object()) {
        co_return;
    }
    const auto push = permissions->find("push");
    if (push == permissions->end() || !push->is_boolean() || !push->get<bool>()) {
        throw SyncException(
            QStringLiteral("Le jeton peut lire mais pas écrire\u00A0: activez "
                           "«\u00A0Contents\u00A0: Read and write\u00A0»."));
    }
}

}  // namespace tambelio
