/*
 * Answers a small part of GitHub's API over loopback HTTP from files held in memory, and can slow
 * the link, refuse requests or break connections on demand. Received bytes gather in a buffer per
 * connection until serveNext finds a whole request, records it and has it answered, at once or
 * after the set delay. The answer is chosen by path and method, then written whole, cut short or
 * in batches. An accepted PUT stores the file, moves the head and records the commit time, which
 * later writes are counted against. Limits and the Date header read the same replaceable clock.
 */
#include "support/github_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <winsock2.h>
using SocketHandle = SOCKET;
#else
#include <sys/socket.h>
using SocketHandle = int;
#endif

namespace tambelio::testing {

namespace {

const QString kContents = QStringLiteral("/contents");

// How often a slow link moves its next batch of bytes.
constexpr std::chrono::milliseconds kLinkTick{50};

// The receive buffer a slow link's connections get from the kernel: small, so that what the
// link has not carried yet stays with the sender.
constexpr int kSlowReceiveBuffer = 4096;

// The hook in answer can return a status that has no case here; 503 would go out as "503 Status",
// which still makes a complete status line.
QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 429:
            return "Too Many Requests";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        case 422:
            return "Unprocessable Entity";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Going through QJsonDocument escapes the message, which matters for texts holding quotes and line
// breaks, like the one about a missing "sha".
QByteArray errorBody(const QString& message) {
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("message"), message},
                             {QStringLiteral("documentation_url"),
                              QStringLiteral("https://docs.github.com/rest")},
                         })
        .toJson(QJsonDocument::Compact);
}

// GitHub sends file contents as Base64 in lines of 60 characters, each ended by "\n".
QString base64Lines(const QByteArray& bytes) {
    const QByteArray base64 = bytes.toBase64();
    QByteArray lines;
    // 100 bytes encode to 136 characters, giving lines of 60, 60 and 16. An empty file gives no
    // line at all.
    for (qsizetype at = 0; at < base64.size(); at += 60) {
        lines += base64.mid(at, 60) + '\n';
    }
    return QString::fromLatin1(lines);
}

QString lastSegment(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

}  // namespace

// What one socket has received and not yet used. `busy` holds from the moment a request is taken
// until its answer has been handed to reply, so a second request waits in the buffer meanwhile. It
// is shared because the socket's handlers and a delayed answer all refer to it.
struct GitHubServer::Connection {
    QByteArray buffer;
    bool busy = false;
};

// Header names compare without regard to case, and the first match wins. A missing header gives an
// empty value, which serveNext reads as a length of 0.
QByteArray GitHubRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// The query is cut off before decoding, so an encoded question mark stays part of the name:
// "/a%3Fb?ref=main" gives "/a?b".
QString GitHubRequest::path() const {
    return QUrl::fromPercentEncoding(
        target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
}

// Left percent-encoded, since QUrlQuery does its own decoding.
QString GitHubRequest::query() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QString() : QString::fromLatin1(target.mid(mark + 1));
}

GitHubServer::GitHubServer(QString repo, QByteArray token, QObject* parent)
    : QObject(parent), m_repo(std::move(repo)), m_token(std::move(token)) {
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &GitHubServer::accept);
}

GitHubServer::~GitHubServer() = default;

// Port 0 lets the system choose a free port, so baseUrl is useful only after this succeeds. A slow
// link must be set before the call, because the listening socket's buffer is shrunk here.
bool GitHubServer::start() {
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    if (m_readBytesPerTick > 0) {
        // Accepted connections inherit the listening socket's buffer size.
        const int size = kSlowReceiveBuffer;
        ::setsockopt(static_cast<SocketHandle>(m_server->socketDescriptor()), SOL_SOCKET, SO_RCVBUF,
                     reinterpret_cast<const char*>(&size), sizeof size);
    }
    return true;
}

// Applies the same rate to requests and answers: 64000 bit/s is 8000 bytes a second, or 400 bytes
// per 50 ms tick. At least 1 byte is kept, because 0 means an unlimited link elsewhere.
void GitHubServer::setLink(qint64 bitsPerSecond, std::chrono::milliseconds latency) {
    const qint64 perTick = std::max<qint64>(1, bitsPerSecond / 8 * kLinkTick.count() / 1000);
    m_readBytesPerTick = perTick;
    setTrickle(perTick, kLinkTick);
    setDelay(latency);
}

QString GitHubServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

// Acts like a push from another device: the head changes, but no commit time is recorded, so the
// file does not count against the creation limits. The cached sha must go, or later writes would
// be checked against the old contents.
void GitHubServer::setFile(const QString& path, const QByteArray& bytes) {
    m_files.insert(path, bytes);
    m_shas.remove(path);
    m_head = QString::fromLatin1(
        QCryptographicHash::hash("other device " + QByteArray::number(++m_commits),
                                 QCryptographicHash::Sha1)
            .toHex());
}

// Counts as one commit however many paths it carries. The counter makes each head differ even when
// the same files are written again. `m_written` is left for serveNext, which moves it into the
// record of the request being answered.
void GitHubServer::commit(const QStringList& paths) {
    m_head = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(++m_commits), QCryptographicHash::Sha1)
            .toHex());
    m_commitTimes.append(m_clock());
    m_written = paths;
}

// Gives the refusal for a write that would exceed a limit, or nothing when it may proceed. A limit
// of 0 switches that window off.
std::optional<GitHubServer::Answer> GitHubServer::creationRefusal() const {
    const QDateTime now = m_clock();
    // A commit exactly `seconds` old has left the window: at 60 s it no longer counts for the
    // minute.
    auto since = [&](qint64 seconds) {
        return std::count_if(m_commitTimes.cbegin(), m_commitTimes.cend(),
                             [&](const QDateTime& t) { return t.secsTo(now) < seconds; });
    };
    // Retry-After: until the oldest commit that counts leaves its window.
    auto waitFor = [&](qint64 seconds) {
        // Times are appended in clock order, so the commits in the window are the last ones and
        // this index is the oldest of them. The callers ensure there is at least one. If it is 45
        // s old in the minute window, the wait is 15 s.
        const QDateTime oldest = m_commitTimes.at(m_commitTimes.size() - since(seconds));
        return std::max<qint64>(1, seconds - oldest.secsTo(now));
    };
    std::optional<qint64> wait;
    if (m_perMinute > 0 && since(60) >= m_perMinute) {
        wait = waitFor(60);
    }
    if (m_perHour > 0 && since(3600) >= m_perHour) {
        // With both windows full the longer wait is given, since a retry after the shorter one
        // would still meet the hourly limit.
        wait = std::max(wait.value_or(0), waitFor(3600));
    }
    if (!wait) {
        return std::nullopt;
    }
    // The wait is told twice, as a number of seconds and as an absolute time on the server's
    // clock.
    return Answer{403,
                  errorBody(QStringLiteral("You have exceeded a secondary rate limit. Please wait "
                                           "a few minutes before you try again.")),
                  {{"Retry-After", QByteArray::number(*wait)},
                   {"x-ratelimit-limit", QByteArray::number(m_perHour)},
                   {"x-ratelimit-remaining", "0"},
                   {"x-ratelimit-reset", QByteArray::number(now.toSecsSinceEpoch() + *wait)}}};
}

// Folders exist only as prefixes of file paths, so removing the last file under one removes the
// folder too.
void GitHubServer::removeFile(const QString& path) {
    m_files.remove(path);
    m_shas.remove(path);
}

// The optional tells a missing file from one that exists and is empty.
std::optional<QByteArray> GitHubServer::file(const QString& path) const {
    const auto it = m_files.constFind(path);
    return it == m_files.cend() ? std::nullopt : std::optional<QByteArray>(*it);
}

QStringList GitHubServer::paths() const {
    return m_files.keys();
}

// Git's own object hash: the word "blob", the size, a zero byte, then the contents. The zero is
// added as a character because a string literal would end at it.
QString GitHubServer::blobSha(const QByteArray& bytes) {
    const QByteArray blob = "blob " + QByteArray::number(bytes.size()) + '\0' + bytes;
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha1).toHex());
}

void GitHubServer::accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        if (m_readBytesPerTick > 0) {
            // Read as the slow link delivers: Qt's buffer is kept small, so the sender's
            // bytes wait in its own queue.
            socket->setReadBufferSize(m_readBytesPerTick);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                    kSlowReceiveBuffer);
            // Takes at most one batch per tick, so at 400 bytes a tick a 4000-byte request needs
            // ten ticks, half a second. As the socket's child, the timer ends with it.
            auto* pump = new QTimer(socket);
            connect(pump, &QTimer::timeout, this, [this, socket, connection] {
                connection->buffer += socket->read(m_readBytesPerTick);
                serveNext(socket, connection);
            });
            pump->start(kLinkTick);
        } else {
            // A request may arrive in several pieces; each is added and the buffer examined again.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
                connection->buffer += socket->readAll();
                serveNext(socket, connection);
            });
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Takes at most one complete request from the buffer. While the head or body is incomplete it
// returns with the bytes untouched, and the next arrival tries again.
void GitHubServer::serveNext(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
    if (connection->busy) {
        return;
    }
    QByteArray& buffer = connection->buffer;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    GitHubRequest request;
    // value() gives an empty text for a missing part, so a malformed request line does not read
    // past the end of the list.
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const QByteArray version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }
    const qsizetype length = request.header("content-length").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": a head of 200 bytes with a length of 50 needs 254
    // bytes in the buffer.
    if (buffer.size() < headEnd + 4 + length) {
        return;
    }
    request.body = buffer.mid(headEnd + 4, length);
    // Bytes beyond this request belong to the next one and stay.
    buffer.remove(0, headEnd + 4 + length);
    // Decoded for tests that look at the recorded request; writeContents decodes the body again,
    // strictly.
    if (request.method == "PUT") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        request.putContent =
            QByteArray::fromBase64(body.value(QStringLiteral("content")).toString().toLatin1());
    }
    const bool keepAlive =
        version == "HTTP/1.1" && request.header("connection").toLower() != "close";
    // An index rather than a reference, because the list can grow and move its elements while a
    // delayed answer waits.
    const qsizetype index = m_requests.size();
    m_requests.append(request);
    connection->busy = true;

    // Outages and limits are read when the answer is due, not when the request came, so a change
    // made during the delay applies. A closed connection leaves the request recorded but never
    // passes it to answer.
    auto respond = [this, socket, connection, request, keepAlive, index] {
        if (m_outage == Outage::closeConnection) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        // A simulated server error bypasses answer, so nothing is stored.
        const Answer answer = m_outage == Outage::serverError
                                  ? Answer{500, errorBody(QStringLiteral("Server Error"))}
                                  : this->answer(request);
        if (index < m_requests.size()) {
            m_requests[index].status = answer.status;
            // Taken and emptied together, so the next request does not inherit these paths.
            m_requests[index].written = std::exchange(m_written, {});
        }
        // The request has already taken effect here, so a client can lose the answer to a write
        // that succeeded. reply flushes first because abort drops whatever is still unsent.
        if (m_outage == Outage::cutAnswer) {
            reply(socket, answer, keepAlive, answer.body.size() / 2);
            socket->abort();
            socket->deleteLater();
            return;
        }
        reply(socket, answer, keepAlive);
        connection->busy = false;
        // A request that came in during the delay is already in the buffer and may bring no
        // further signal, so it is looked for here.
        serveNext(socket, connection);
    };
    if (m_delay.count() > 0) {
        // The socket is the timer's context: if it is deleted during the delay, respond does not
        // run and the request has no effect.
        QTimer::singleShot(m_delay, socket, respond);
    } else {
        respond();
    }
}

// The order of checks matters. Credentials come first, so a request with a wrong token does not
// use up a planned refusal, and routing comes last.
GitHubServer::Answer GitHubServer::answer(const GitHubRequest& request) {
    if (request.header("authorization") != "Bearer " + m_token) {
        return {401, errorBody(QStringLiteral("Bad credentials"))};
    }
    // Each refusal lowers the count: set to 2, the next two authorised requests are refused and
    // the third goes on.
    if (m_rateLimitTimes > 0) {
        --m_rateLimitTimes;
        Answer refused = m_rateLimit;
        refused.body = errorBody(m_rateLimitMessage);
        return refused;
    }
    if (m_beforeAnswer) {
        // A status from the hook refuses the request and no value lets it continue. It runs before
        // files are looked up, so a change it makes to them is seen by this same request.
        if (const auto status = m_beforeAnswer(request)) {
            return {*status, errorBody(QStringLiteral("Refused"))};
        }
    }
    const QString path = request.path();
    if (path == QLatin1String("/graphql") && request.method == "POST") {
        return graphQl(request);
    }
    const QString repoPath = QStringLiteral("/repos/") + m_repo;
    // Owner and repository names are not case-sensitive on GitHub.
    if (path.compare(repoPath, Qt::CaseInsensitive) == 0 && request.method == "GET") {
        return repository();
    }
    const QString blobsPath = repoPath + QStringLiteral("/git/blobs/");
    if (path.startsWith(blobsPath, Qt::CaseInsensitive) && request.method == "GET") {
        return gitBlob(path.mid(blobsPath.size()), request);
    }
    const QString contentsPath = repoPath + kContents;
    if (!path.startsWith(contentsPath, Qt::CaseInsensitive)) {
        return {404, errorBody(QStringLiteral("Not Found"))};
    }
    QString rest = path.mid(contentsPath.size());
    // Rejects a path that merely begins with the same letters, such as "/contentsX".
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/'))) {
        return {404, errorBody(QStringLiteral("Not Found"))};
    }
    // An empty rest stays empty and means the root folder; "/a/" becomes "a", the form used as a
    // key.
    rest = rest.mid(1);
    while (rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    if (request.method == "GET") {
        const QString ref = QUrlQuery(request.query()).queryItemValue(QStringLiteral("ref"));
        if (!ref.isEmpty() && ref != QLatin1String("main")) {
            return {404, errorBody(QStringLiteral("No commit found for the ref ") + ref)};
        }
        // The raw type gives the bytes whatever their size. A folder or a missing path falls
        // through to readContents for its listing or 404.
        if (request.header("Accept") == "application/vnd.github.raw+json") {
            if (const auto it = m_files.constFind(rest); it != m_files.cend()) {
                return {200, *it};
            }
        }
        return readContents(rest);
    }
    if (request.method == "PUT" && request.query().isEmpty()) {
        return writeContents(rest, request);
    }
    return {404, errorBody(QStringLiteral("Not Found"))};
}

GitHubServer::Answer GitHubServer::repository() const {
    QJsonObject repo{
        {QStringLiteral("id"), 1},
        {QStringLiteral("name"), m_repo.section(QLatin1Char('/'), 1)},
        {QStringLiteral("full_name"), m_repo},
        {QStringLiteral("private"), true},
        {QStringLiteral("default_branch"), QStringLiteral("main")},
    };
    // When no push right has been set, the permissions object is left out altogether, which a
    // client can tell from an explicit refusal.
    if (m_push) {
        repo.insert(QStringLiteral("permissions"), QJsonObject{
                                                       {QStringLiteral("admin"), false},
                                                       {QStringLiteral("maintain"), false},
                                                       {QStringLiteral("push"), *m_push},
                                                       {QStringLiteral("triage"), *m_push},
                                                       {QStringLiteral("pull"), true},
                                                   });
    }
    return {200, QJsonDocument(repo).toJson(QJsonDocument::Compact)};
}

// Finds the file by comparing hashes; shaOf caches them, so only files changed since the last
// search are hashed again. Files with equal bytes share a sha, and the first found serves for
// both. No size limit applies here, unlike in readContents.
GitHubServer::Answer GitHubServer::gitBlob(const QString& sha, const GitHubRequest& request) const {
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (shaOf(it.key()) != sha) {
            continue;
        }
        if (request.header("Accept") == "application/vnd.github.raw+json") {
            return {200, *it};
        }
        const QJsonObject blob{
            {QStringLiteral("sha"), sha},
            {QStringLiteral("size"), static_cast<qint64>(it->size())},
            {QStringLiteral("encoding"), QStringLiteral("base64")},
            {QStringLiteral("content"), base64Lines(*it)},
        };
        return {200, QJsonDocument(blob).toJson(QJsonDocument::Compact)};
    }
    return {404, errorBody(QStringLiteral("Not Found"))};
}

// Lists the direct children of a folder, folding deeper paths into one entry. With "a/b.json",
// "a/c/d.json" and "a/c/e.json", folder "a" gives the file b.json and the folder c. Keys are
// sorted, so those sharing the prefix stand together and the loop can stop at the first that
// differs.
std::vector<GitHubServer::TreeEntry> GitHubServer::treeEntries(const QString& folder) const {
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    std::vector<TreeEntry> entries;
    QSet<QString> seen;
    for (auto it = m_files.lowerBound(prefix); it != m_files.cend() && it.key().startsWith(prefix);
         ++it) {
        const QString rest = it.key().mid(prefix.size());
        const QString name = rest.section(QLatin1Char('/'), 0, 0);
        if (!seen.contains(name)) {
            seen.insert(name);
            entries.push_back({name, rest.contains(QLatin1Char('/'))});
        }
    }
    // Git's order: by name, a folder's name followed by "/".
    const auto key = [](const TreeEntry& e) { return e.name.toUtf8() + (e.folder ? "/" : ""); };
    // The added slash changes the result: folder "a" compares as "a/" and follows the file
    // "a.txt", because "." sorts before "/".
    std::sort(entries.begin(), entries.end(),
              [&key](const TreeEntry& a, const TreeEntry& b) { return key(a) < key(b); });
    return entries;
}

// Hashes on first use and remembers the result, so code that changes a file must also drop its
// entry from `m_shas`. The path must exist: an unknown one would be cached with the hash of empty
// contents.
QString GitHubServer::shaOf(const QString& path) const {
    if (const auto known = m_shas.constFind(path); known != m_shas.cend()) {
        return *known;
    }
    const QString sha = blobSha(m_files.value(path));
    m_shas.insert(path, sha);
    return sha;
}

GitHubServer::Answer GitHubServer::readContents(const QString& path) const {
    if (const auto it = m_files.constFind(path); it != m_files.cend()) {
        // Like GitHub, a file over 1 MB comes without its content: only the raw media type
        // gives it.
        const bool large = it->size() > m_largeFileSize;
        // Size and sha are given even for a large file, so the client can go on to fetch the blob
        // by its sha.
        const QJsonObject file{
            {QStringLiteral("type"), QStringLiteral("file")},
            {QStringLiteral("encoding"), large ? QStringLiteral("none") : QStringLiteral("base64")},
            {QStringLiteral("size"), static_cast<qint64>(it->size())},
            {QStringLiteral("name"), lastSegment(path)},
            {QStringLiteral("path"), path},
            {QStringLiteral("content"), large ? QString() : base64Lines(*it)},
            {QStringLiteral("sha"), shaOf(path)},
        };
        return {200, QJsonDocument(file).toJson(QJsonDocument::Compact)};
    }
    // A folder exists while a file lies somewhere under it.
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
    const std::vector<TreeEntry> entries = treeEntries(path);
    // The root of a repository without files also ends here.
    if (entries.empty()) {
        return {404, errorBody(QStringLiteral("Not Found"))};
    }
    QJsonArray listing;
    for (const TreeEntry& entry : entries) {
        const QString sha =
            entry.folder ? treeSha(prefix + entry.name) : shaOf(prefix + entry.name);
        listing.append(QJsonObject{
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("path"), prefix + entry.name},
            {QStringLiteral("type"), entry.folder ? QStringLiteral("dir") : QStringLiteral("file")},
            {QStringLiteral("sha"), sha},
        });
    }
    return {200, QJsonDocument(listing).toJson(QJsonDocument::Compact)};
}

// Creates or replaces one file. All checks come before the first change, so a refused write leaves
// files, head and commit times as they were. The creation limits come last, so a malformed or
// conflicting request gets its own error instead of a 403.
GitHubServer::Answer GitHubServer::writeContents(const QString& path,
                                                 const GitHubRequest& request) {
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject()) {
        return {400, errorBody(QStringLiteral("Problems parsing JSON"))};
    }
    const QJsonObject body = document.object();
    const QJsonValue message = body.value(QStringLiteral("message"));
    const QJsonValue content = body.value(QStringLiteral("content"));
    if (path.isEmpty() || !message.isString() || !content.isString()) {
        return {422, errorBody(QStringLiteral("Invalid request."))};
    }
    const QJsonValue branch = body.value(QStringLiteral("branch"));
    if (!branch.isUndefined() && branch.toString() != QLatin1String("main")) {
        return {422, errorBody(QStringLiteral("Branch not found"))};
    }
    // Strict decoding: a character outside the alphabet, a line break included, refuses the write
    // instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(content.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {422, errorBody(QStringLiteral("content is not valid Base64"))};
    }
    const QString folderPrefix = path + QLatin1Char('/');
    // A name cannot be both file and folder: with "a/b" stored, "a" and "a/b/c" are refused. The
    // added slash lets "a/bc" through.
    const bool clashes = std::any_of(m_files.keyBegin(), m_files.keyEnd(), [&](const QString& p) {
        return p.startsWith(folderPrefix) || path.startsWith(p + QLatin1Char('/'));
    });
    if (clashes) {
        return {422, errorBody(QStringLiteral("Invalid request."))};
    }
    const QJsonValue sha = body.value(QStringLiteral("sha"));
    const auto existing = m_files.constFind(path);
    const bool exists = existing != m_files.cend();
    if (exists && sha.isUndefined()) {
        return {422, errorBody(QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied."))};
    }
    // Guards against overwriting another device's work: if the file changed after the client read
    // its sha, the old sha no longer matches and the answer is 409. A sha sent for a missing file
    // is refused too, and testing `exists` first keeps shaOf from caching that path.
    if (!sha.isUndefined() && (!exists || sha.toString() != shaOf(path))) {
        return {409, errorBody(path + QStringLiteral(" does not match ") + sha.toString())};
    }
    if (const auto refused = creationRefusal()) {
        return *refused;
    }
    m_files.insert(path, *decoded);
    m_shas.remove(path);
    commit({path});
    const QByteArray commitSha = m_head.toLatin1();
    // The content's sha is what the client has to send with its next write to this path; the
    // commit's sha is the new head.
    const QJsonObject answer{
        {QStringLiteral("content"),
         QJsonObject{
             {QStringLiteral("name"), lastSegment(path)},
             {QStringLiteral("path"), path},
             {QStringLiteral("sha"), blobSha(*decoded)},
             {QStringLiteral("size"), static_cast<qint64>(decoded.decoded.size())},
             {QStringLiteral("type"), QStringLiteral("file")},
         }},
        {QStringLiteral("commit"),
         QJsonObject{
             {QStringLiteral("sha"), QString::fromLatin1(commitSha)},
             {QStringLiteral("message"), message.toString()},
         }},
    };
    // `exists` was settled before the insertion, so it still tells a replaced file from a new one.
    return {exists ? 200 : 201, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
}

void GitHubServer::reply(QTcpSocket* socket, const Answer& answer, bool keepAlive,
                         std::optional<qsizetype> cutAt) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonOf(answer.status) + "\r\n";
    head += "Content-Type: application/json; charset=utf-8\r\n";
    // The C locale keeps day and month names in English, as HTTP requires, whatever the machine's
    // language. The time is the server's clock, simulated when a test sets one.
    head += "Date: " +
            QLocale::c()
                .toString(m_clock().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                .toLatin1() +
            "\r\n";
    for (const auto& [name, value] : answer.headers) {
        head += name + ": " + value + "\r\n";
    }
    // Announces the full length even when the body is cut, which is how a client can notice the
    // missing part.
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    const QByteArray bytes = head + (cutAt ? answer.body.left(*cutAt) : answer.body);
    if (m_trickleBytes > 0 && !cutAt) {
        // The head at once, then the body batch by batch; the connection is not read meanwhile
        // (requests go one at a time).
        socket->write(head);
        auto* timer = new QTimer(socket);
        // Shared with the timer's handler, which runs after this method has returned.
        auto rest = std::make_shared<QByteArray>(answer.body);
        const qsizetype batch = m_trickleBytes;
        // With batches of 400, a body of 1000 bytes leaves as 400, 400 and 200 on three ticks, the
        // first one interval after the head. An empty body ends on the first tick. The connection
        // may close only after the last batch.
        connect(timer, &QTimer::timeout, socket, [socket, timer, rest, batch, keepAlive] {
            socket->write(rest->left(batch));
            socket->flush();
            rest->remove(0, std::min(batch, rest->size()));
            if (rest->isEmpty()) {
                timer->deleteLater();
                if (!keepAlive) {
                    socket->disconnectFromHost();
                }
            }
        });
        timer->start(m_trickleInterval);
        return;
    }
    socket->write(bytes);
    socket->flush();
    // disconnectFromHost sends what is still queued before closing, unlike abort.
    if (!keepAlive) {
        socket->disconnectFromHost();
    }
}

}  // namespace tambelio::testing
