// The GraphQL side of the GitHub client: a branch's state and listing in one request, a whole
// push in one commit, many files in one read.
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <initializer_list>
#include <string_view>

#include "sync/github_contents.h"
#include "sync/github_reply.h"
#include "sync/sync_json.h"

namespace tambelio {

using github_reply::objectMember;
using github_reply::textMember;
using github_reply::throwMalformed;
using github_reply::throwRefusal;
using Json = nlohmann::ordered_json;

namespace {

// GraphQL gives a blob's text only up to this size; a larger file is read through the Git
// database.
constexpr qint64 kGraphQlTextLimit = 512000;
// Bounds of one read of several files: the answer stays well under the reply size limit.
constexpr int kBlobsPerRequest = 120;
// Compared with the sizes known from the listing, so it bounds the file text before JSON escaping.
// It is a quarter of the default maxReplyBytes. Files of 512000 bytes go 16 to a request
// (8192000); a 17th would make 8704000 and starts the next one.
constexpr qint64 kBytesPerRequest = 8 * 1024 * 1024;
// Every installation publishes to this branch, whatever the configuration names.
constexpr char kBranch[] = "main";

// The pieces one after the other. Query texts are built by appending only, outside the
// coroutines: GCC 12 warns falsely about `"text" + std::string` once inlined there.
std::string cat(std::initializer_list<std::string_view> pieces) {
    // The pieces are only views. Temporaries in the caller's braced list live until the full
    // expression ends, which is long enough because their text is copied here.
    std::string out;
    for (const std::string_view piece : pieces) {
        out.append(piece);
    }
    return out;
}

// "p12": the name of the 13th variable or field of a kind.
std::string alias(char kind, std::size_t index) {
    return cat({std::string_view(&kind, 1), std::to_string(index)});
}

// The entries of a tree `depth` levels down, each with its blob's size.
std::string entriesSelection(int depth) {
    // Calls itself once per level, and a depth of 1 or less stops at the first. Depth 2 gives
    // entries{name type oid object{...on Blob{byteSize}...on Tree{entries{name type oid
    // object{...on Blob{byteSize}}}}}}. At the last level a subfolder's object therefore comes
    // back without "entries", which collectEntries relies on its depth to expect.
    std::string selection = "entries{name type oid object{...on Blob{byteSize}";
    if (depth > 1) {
        selection.append(cat({"...on Tree{", entriesSelection(depth - 1), "}"}));
    }
    selection.append("}}");
    return selection;
}

// The head, the listing of $listed, and the blob id of each path $p<i> as field f<i>.
std::string branchQuery(qsizetype paths, bool listed, int depth) {
    std::string definitions = "$owner:String!,$name:String!,$head:String!";
    std::string fields = "ref(qualifiedName:$head){target{oid}}";
    // GraphQL rejects a variable that is declared but not used, and one that is used but not
    // declared, so definition and field are added together. readBranch sets the variable under the
    // same condition.
    if (listed) {
        definitions.append(",$listed:String!");
        fields.append(
            cat({"listing:object(expression:$listed){...on Tree{", entriesSelection(depth), "}}"}));
    }
    // One path adds ",$p0:String!" to the definitions and " f0:object(expression:$p0){oid}" to the
    // fields. The index is the only link between an answer and its path, so readBranch must number
    // the paths in the same order.
    for (std::size_t i = 0; i < static_cast<std::size_t>(paths); ++i) {
        definitions.append(cat({",$", alias('p', i), ":String!"}));
        fields.append(cat({" ", alias('f', i), ":object(expression:$", alias('p', i), "){oid}"}));
    }
    return cat({"query(", definitions, "){repository(owner:$owner,name:$name){", fields, "}}"});
}

// The text of each blob $o<i> as field b<i>.
std::string blobsQuery(std::size_t count) {
    std::string definitions = "$owner:String!,$name:String!";
    std::string fields;
    for (std::size_t i = 0; i < count; ++i) {
        definitions.append(cat({",$", alias('o', i), ":GitObjectID!"}));
        fields.append(cat({" ", alias('b', i), ":object(oid:$", alias('o', i),
                           "){...on Blob{text isTruncated}}"}));
    }
    return cat({"query(", definitions, "){repository(owner:$owner,name:$name){", fields, "}}"});
}

// Flattens the nested answer to entriesSelection into `out`, with each path starting at `folder`.
// `depth` must not exceed the depth the query was built with: one level more would look for
// "entries" where none were asked for and throw.
void collectEntries(const Json& tree, const QString& folder, int depth,
                    std::vector<GitHubTreeEntry>& out, const QString& what) {
    const auto entries = tree.find("entries");
    if (entries == tree.end() || !entries->is_array()) {
        throwMalformed(what, QStringLiteral("«\u00A0entries\u00A0» manque"));
    }
    for (const Json& entry : *entries) {
        if (!entry.is_object()) {
            throwMalformed(what, QStringLiteral("entrée de dossier illisible"));
        }
        GitHubTreeEntry item;
        item.path = folder + QLatin1Char('/') + textMember(entry, "name", what);
        item.oid = textMember(entry, "oid", what);
        item.folder = textMember(entry, "type", what) == QLatin1String("tree");
        const Json& object = objectMember(entry, "object", what, true);
        if (!item.folder && object.is_object()) {
            const auto size = object.find("byteSize");
            // A missing byteSize counts as 0. readBlobs then puts the file in a batch, where
            // isTruncated still sends a large one to readRawBlob.
            item.size = size != object.end() && size->is_number_integer() ? size->get<qint64>() : 0;
        }
        // A folder goes in before its own contents, so a parent always precedes its children in
        // `out`.
        out.push_back(item);
        // On the last level a folder's object holds no "entries"; without the depth test the
        // recursive call would refuse a sound answer as malformed.
        if (item.folder && depth > 1 && object.is_object()) {
            collectEntries(object, item.path, depth - 1, out, what);
        }
    }
}

// createCommitOnBranch's input. Built outside the coroutine: GCC cannot keep braced lists of
// literals in a coroutine's frame.
Json commitInput(const SyncConfig& config, const QString& head,
                 const std::vector<GitHubAddition>& additions, const QString& headline) {
    Json files = Json::array();
    for (const GitHubAddition& addition : additions) {
        // JSON strings cannot carry arbitrary bytes, so the contents travel as Base64, which makes
        // them a third larger: 3 bytes become 4 characters.
        files.push_back({{"path", addition.path.toStdString()},
                         {"contents", addition.bytes.toBase64().toStdString()}});
    }
    // expectedHeadOid makes the commit conditional: GitHub creates it only while the branch still
    // points at `head`. Otherwise it answers STALE_DATA, which graphQl turns into GitHubHeadMoved.
    return Json{
        {"branch",
         {{"repositoryNameWithOwner", config.repo.toStdString()}, {"branchName", kBranch}}},
        {"expectedHeadOid", head.toStdString()},
        {"message", {{"headline", headline.toStdString()}}},
        {"fileChanges", {{"additions", files}}},
    };
}

// Accepts exactly 40 lower-case hex digits. readRawBlob puts the id straight into a URL, so a "/"
// or "?" must not get through.
bool isObjectId(const QString& oid) {
    static const QString hex = QStringLiteral("0123456789abcdef");
    return oid.size() == 40 &&
           std::all_of(oid.cbegin(), oid.cend(), [](QChar c) { return hex.contains(c); });
}

}  // namespace

QString gitHubGraphQlUrl(const QString& apiBase) {
    if (apiBase.endsWith(QLatin1String("/api/v3"))) {
        // Dropping the two characters "v3" keeps the slash before them: ".../api/v3" becomes
        // ".../api/" and then ".../api/graphql".
        return apiBase.chopped(2) + QStringLiteral("graphql");
    }
    return apiBase + QStringLiteral("/graphql");
}

QString gitBlobSha(const QByteArray& bytes) {
    // The size is written in decimal and the zero byte is added as a char, since a string literal
    // would end at it. The five bytes "hello" are hashed as "blob 5", a zero byte, then "hello".
    // The result can be compared directly with the ids readBranch returns.
    const QByteArray blob = "blob " + QByteArray::number(bytes.size()) + '\0' + bytes;
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha1).toHex());
}

// Fills in $owner and $name itself, so each query passed here must declare both, and the caller's
// variables must not use those names for anything else.
QCoro::Task<Json> GitHubContents::graphQl(std::string query, Json variables, QString what,
                                          std::chrono::milliseconds limit) {
    repositoryUrl();  // refuses an unsafe name before anything is sent
    // "a/b" gives the parts "a" and "b". Without a slash there would be no parts[1], so the name
    // has to be checked before this point.
    const QStringList parts = m_config.repo.split(QLatin1Char('/'));
    variables["owner"] = parts[0].toStdString();
    variables["name"] = parts[1].toStdString();
    QNetworkRequest request = makeRequest(gitHubGraphQlUrl(m_apiBase));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = compactJson(Json{{"query", query}, {"variables", variables}});
    const Answer answer = co_await send(m_network, m_network->post(request, body), limit,
                                        QStringLiteral("GraphQL ") + what, body.size());
    if (answer.status != 200) {
        throwRefusal(answer.status);
    }
    const Json reply = github_reply::parsed(answer.body, what);
    if (!reply.is_object()) {
        throwMalformed(what, QStringLiteral("pas un objet"));
    }
    const auto errors = reply.find("errors");
    // GraphQL reports its errors with status 200, and "data" may be partly filled beside them. One
    // error is enough to drop the whole answer, and the first one decides which exception is
    // thrown.
    if (errors != reply.end() && errors->is_array() && !errors->empty()) {
        const Json& first = errors->front();
        const QString type =
            first.is_object() && first.contains("type") && first["type"].is_string()
                ? QString::fromStdString(first["type"].get<std::string>())
                : QString();
        if (type == QLatin1String("STALE_DATA")) {
            throw GitHubHeadMoved(QStringLiteral("La branche a changé pendant l'envoi."));
        }
        // Mapped to the HTTP status with the same meaning, so that the refusal reads the same as
        // one from the REST side.
        if (type == QLatin1String("NOT_FOUND")) {
            throwRefusal(404);
        }
        if (type == QLatin1String("FORBIDDEN") || type == QLatin1String("INSUFFICIENT_SCOPES")) {
            throwRefusal(403);
        }
        const QString message =
            first.is_object() && first.contains("message") && first["message"].is_string()
                ? QString::fromStdString(first["message"].get<std::string>())
                : QString();
        throw SyncException(
            QStringLiteral("GitHub a refusé la requête\u00A0: %1").arg(message.left(200)));
    }
    co_return objectMember(reply, "data", what);
}

QCoro::Task<GitHubBranch> GitHubContents::readBranch(QStringList paths, QString listed, int depth) {
    const QString what = QStringLiteral("état du dépôt");
    const std::string branch = kBranch;
    Json variables = Json::object();
    // The two lookups name the branch differently: the ref needs its full name, "refs/heads/main",
    // while objects are addressed as branch, colon, path, such as "main:data/a.json".
    variables["head"] = cat({"refs/heads/", branch});
    if (!listed.isEmpty()) {
        variables["listed"] = cat({branch, ":", listed.toStdString()});
    }
    // Paths travel as variables: none can change what the query asks.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        variables[alias('p', static_cast<std::size_t>(i))] =
            cat({branch, ":", paths[i].toStdString()});
    }
    const std::string query = branchQuery(paths.size(), !listed.isEmpty(), depth);
    const Json data = co_await graphQl(query, variables, what, m_limits.get);
    const Json& repository = objectMember(data, "repository", what);
    GitHubBranch out;
    const Json& ref = objectMember(repository, "ref", what, true);
    // The ref is null while the branch does not exist, and `head` then stays empty.
    if (ref.is_object()) {
        out.head = textMember(objectMember(ref, "target", what), "oid", what);
    }
    if (!listed.isEmpty()) {
        const Json& listing = objectMember(repository, "listing", what, true);
        // If `listed` names a file, the object exists but has no "entries"; the listing then stays
        // empty, as for a missing folder.
        if (listing.is_object() && listing.contains("entries")) {
            collectEntries(listing, listed, depth, out.listing, what);
        }
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Json& file =
            objectMember(repository, alias('f', static_cast<std::size_t>(i)).c_str(), what, true);
        // A path absent from the branch comes back as null and gets no key in `oids`, so callers
        // tell a new file by its absence.
        if (file.is_object()) {
            out.oids[paths[i]] = textMember(file, "oid", what);
        }
    }
    co_return out;
}

QCoro::Task<QString> GitHubContents::commitFiles(QString head,
                                                 std::vector<GitHubAddition> additions,
                                                 QString headline) {
    const QString what = QStringLiteral("envoi de %1 fichier(s)").arg(additions.size());
    Json variables = Json::object();
    variables["input"] = commitInput(m_config, head, additions, headline);
    const std::string mutation =
        "mutation($input:CreateCommitOnBranchInput!)"
        "{createCommitOnBranch(input:$input){commit{oid}}}";
    // Runs under the longer `put` limit because the body carries every file. The additions form a
    // single commit, so a refusal leaves none of them written.
    const Json data = co_await graphQl(mutation, std::move(variables), what, m_limits.put);
    const Json& created = objectMember(data, "createCommitOnBranch", what);
    co_return textMember(objectMember(created, "commit", what), "oid", what);
}

QCoro::Task<QByteArray> GitHubContents::readRawBlob(QString oid) {
    if (!isObjectId(oid)) {
        throwMalformed(QStringLiteral("fichier"),
                       QStringLiteral("identifiant «\u00A0%1\u00A0»").arg(oid.left(60)));
    }
    // The raw media type makes the body the file's own bytes instead of JSON with Base64 inside.
    const Answer answer = co_await get(repositoryUrl() + QStringLiteral("/git/blobs/") + oid, oid,
                                       "application/vnd.github.raw+json");
    if (answer.status != 200) {
        throwRefusal(answer.status);
    }
    co_return answer.body;
}

// Results are keyed by blob id, not by path, so files with equal contents share one entry. A blob
// that is missing or has no text gets no entry, and callers must check for that.
QCoro::Task<std::map<QString, QByteArray>> GitHubContents::readBlobs(
    std::vector<GitHubTreeEntry> files) {
    std::map<QString, QByteArray> out;
    std::vector<QString> batch;
    qint64 batchBytes = 0;
    // A coroutine lambda reaches its captures through the closure object, which must outlive the
    // task. Keeping it in a named local and awaiting each call at once ensures this; the ids are
    // taken by value for the same reason.
    auto readBatch =
        [this](std::vector<QString> oids) -> QCoro::Task<std::map<QString, QByteArray>> {
        const QString what = QStringLiteral("lecture de %1 fichier(s)").arg(oids.size());
        Json variables = Json::object();
        for (std::size_t i = 0; i < oids.size(); ++i) {
            variables[alias('o', i)] = oids[i].toStdString();
        }
        const Json data = co_await graphQl(blobsQuery(oids.size()), variables, what, m_limits.get);
        const Json& repository = objectMember(data, "repository", what);
        std::map<QString, QByteArray> read;
        for (std::size_t i = 0; i < oids.size(); ++i) {
            const Json& blob = objectMember(repository, alias('b', i).c_str(), what, true);
            if (!blob.is_object()) {
                continue;
            }
            const auto truncated = blob.find("isTruncated");
            // Truncated text is only the start of the file, so it is discarded and the whole blob
            // is read alone.
            if (truncated != blob.end() && truncated->is_boolean() && truncated->get<bool>()) {
                read[oids[i]] = co_await readRawBlob(oids[i]);
            } else if (const auto text = blob.find("text");
                       text != blob.end() && text->is_string()) {
                read[oids[i]] = QByteArray::fromStdString(text->get<std::string>());
            }
        }
        co_return read;
    };
    for (const GitHubTreeEntry& file : files) {
        if (file.size > kGraphQlTextLimit) {
            out[file.oid] = co_await readRawBlob(file.oid);
            continue;
        }
        // Tested before the file is added, so a batch never passes either bound. Files above
        // 512000 bytes are already handled, so one file always fits in an empty batch.
        if (batch.size() == kBlobsPerRequest || batchBytes + file.size > kBytesPerRequest) {
            // std::exchange leaves `batch` empty for the next round, which a plain move would not
            // guarantee.
            out.merge(co_await readBatch(std::exchange(batch, {})));
            batchBytes = 0;
        }
        batch.push_back(file.oid);
        batchBytes += file.size;
    }
    // Sends the last, partly filled batch. With no files to read, no request is made.
    if (!batch.empty()) {
        out.merge(co_await readBatch(std::move(batch)));
    }
    co_return out;
}

}  // namespace tambelio
