// The GraphQL part of the local GitHub server: repository objects and createCommitOnBranch.
#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <string>

#include "support/github_server.h"

namespace tambelio::testing {

namespace {

using nlohmann::json;

// A query that asks for what the schema does not have: GitHub answers it with errors only.
class InvalidQuery : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exception unwinds to the catch in graphQl(), so a single unknown field drops all data
// resolved so far and leaves an answer that holds only errors.
[[noreturn]] void noSuchField(const GraphQlSelection& field, const std::string& type) {
    throw InvalidQuery("Field '" + field.name + "' doesn't exist on type '" + type + "'");
}

// Unlike noSuchField(), this builds an entry that travels beside the data. Its path has one
// element, the alias of the top-level field that failed.
json graphQlError(const std::string& type, const std::string& path, const std::string& message) {
    return json{{"type", type}, {"path", json::array({path})}, {"message", message}};
}

// A missing member, one that is not a string, and an `object` that is not a JSON object all give
// an empty string, since find() then returns end(). Callers therefore treat absent and empty alike
// and need no type check first.
QString text(const json& object, const char* member) {
    const auto found = object.find(member);
    return found != object.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

bool isMainBranch(const QString& name) {
    return name == QLatin1String("main") || name == QLatin1String("refs/heads/main");
}

// dump() throws on a string that is not valid UTF-8. Blob text passes through QString::fromUtf8()
// before it gets here, which replaces malformed bytes.
QByteArray answerBody(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

}  // namespace

// The id is a hash over the full path and blob id of every file below the folder, at any depth,
// and not over Git's tree format. It changes when such a file is added, removed, renamed or
// edited, so a client can compare ids but cannot recompute them as Git would.
QString GitHubServer::treeSha(const QString& folder) const {
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    QByteArray contents;
    // QMap keeps its keys sorted, so all paths with the prefix are adjacent and the loop can stop
    // at the first that lacks it. "docs/" takes "docs/a.md" and "docs/b/c.md" but not "docs.txt".
    // An empty prefix matches every file, which gives the root.
    for (auto it = m_files.lowerBound(prefix); it != m_files.cend() && it.key().startsWith(prefix);
         ++it) {
        contents += it.key().toUtf8() + '\0' + shaOf(it.key()).toLatin1();
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex());
}

// The bool of the result is true for a folder. A non-empty expression decides alone; the oid is
// looked at only without one.
std::optional<std::pair<QString, bool>> GitHubServer::findObject(const json& arguments) const {
    if (m_head.isEmpty()) {
        return std::nullopt;
    }
    // Folders are not stored: one exists only as the prefix of some file's path. The empty path
    // names the root, which is found as long as the repository holds at least one file.
    auto at = [this](const QString& path) -> std::optional<std::pair<QString, bool>> {
        if (m_files.contains(path)) {
            return std::pair{path, false};
        }
        const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
        const auto under = m_files.lowerBound(prefix);
        if (under != m_files.cend() && under.key().startsWith(prefix)) {
            return std::pair{path, true};
        }
        return std::nullopt;
    };
    const QString expression = text(arguments, "expression");
    if (!expression.isEmpty()) {
        const qsizetype colon = expression.indexOf(QLatin1Char(':'));
        // "main:docs/a.md" splits at the first colon into the branch "main" and the path
        // "docs/a.md", while "main:" leaves an empty path, the root. Without a colon or with
        // another branch nothing is found.
        if (colon < 0 || !isMainBranch(expression.left(colon))) {
            return std::nullopt;
        }
        return at(expression.mid(colon + 1));
    }
    const QString oid = text(arguments, "oid");
    // Files with equal bytes share a blob id, so the first in path order is the one returned.
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (shaOf(it.key()) == oid) {
            return std::pair{it.key(), false};
        }
    }
    // Folders only when no file has that id: their ids cost a hash of all they hold.
    QSet<QString> folders;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        QString folder = it.key();
        while (folder.contains(QLatin1Char('/'))) {
            // Drops the last segment: "a/b/c.txt" gives "a/b", then "a", where the loop ends. The
            // set keeps a folder shared by many files from being hashed again for each.
            folder = folder.section(QLatin1Char('/'), 0, -2);
            if (!folders.contains(folder)) {
                folders.insert(folder);
                if (treeSha(folder) == oid) {
                    return std::pair{folder, true};
                }
            }
        }
    }
    return std::nullopt;
}

// The path must exist, as findObject() or treeEntries() reports it; nothing here checks it again.
// Recursion goes as deep as the query nests its `object` selections, not as deep as the folders.
json GitHubServer::resolveObject(const QString& path, bool tree,
                                 const std::vector<GraphQlSelection>& selections) const {
    const std::string type = tree ? "Tree" : "Blob";
    json out = json::object();
    for (const GraphQlSelection& field : selections) {
        if (field.onType) {
            // A fragment counts only if its type fits the object: "... on Tree" adds nothing to a
            // file, and its fields are not even checked. Matching fields are merged into the same
            // JSON object, so a repeated alias takes the later value.
            if (*field.onType == type || *field.onType == "GitObject") {
                out.update(resolveObject(path, tree, field.children));
            }
            continue;
        }
        const std::string& name = field.name;
        if (name == "__typename") {
            out[field.alias] = type;
        } else if (name == "oid") {
            out[field.alias] = (tree ? treeSha(path) : shaOf(path)).toStdString();
        } else if (!tree && name == "byteSize") {
            // This is the size of the whole file, even when `text` is cut.
            out[field.alias] = m_files.value(path).size();
        } else if (!tree && name == "isBinary") {
            out[field.alias] = false;
        } else if (!tree && name == "isTruncated") {
            // A file of exactly 512,000 bytes is still whole; one of 512,001 is truncated. The cut
            // may fall inside a multi-byte character, whose remains fromUtf8() then replaces.
            out[field.alias] = m_files.value(path).size() > m_textLimit;
        } else if (!tree && name == "text") {
            // Cut like GitHub's, on a byte count.
            out[field.alias] =
                QString::fromUtf8(m_files.value(path).left(m_textLimit)).toStdString();
        } else if (tree && name == "entries") {
            // The root gets no slash, so its entries have paths like "a.md" and not "/a.md", which
            // would miss the keys of m_files.
            const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
            const std::vector<TreeEntry> entries = treeEntries(path);
            json list = json::array();
            for (const TreeEntry& entry : entries) {
                const QString entryPath = prefix + entry.name;
                json item = json::object();
                for (const GraphQlSelection& member : field.children) {
                    const std::string& m = member.name;
                    if (m == "__typename") {
                        item[member.alias] = "TreeEntry";
                    } else if (m == "name") {
                        item[member.alias] = entry.name.toStdString();
                    } else if (m == "path") {
                        item[member.alias] = entryPath.toStdString();
                    } else if (m == "type") {
                        item[member.alias] = entry.folder ? "tree" : "blob";
                    } else if (m == "mode") {
                        // These are Git's modes in decimal: octal 040000 for a folder and 100644
                        // for a plain file.
                        item[member.alias] = entry.folder ? 16384 : 33188;
                    } else if (m == "oid") {
                        // A folder's id goes over all files below it, so asking for `oid` costs
                        // more the higher the folder lies. File ids come from the cache of
                        // shaOf().
                        item[member.alias] =
                            (entry.folder ? treeSha(entryPath) : shaOf(entryPath)).toStdString();
                    } else if (m == "size") {
                        item[member.alias] = entry.folder ? 0 : m_files.value(entryPath).size();
                    } else if (m == "object") {
                        // Each nested `object` goes one level down, so a query can fetch several
                        // levels of folders in one request.
                        item[member.alias] =
                            resolveObject(entryPath, entry.folder, member.children);
                    } else {
                        noSuchField(member, "TreeEntry");
                    }
                }
                list.push_back(std::move(item));
            }
            out[field.alias] = std::move(list);
        } else {
            // Fields of one kind asked of the other end here too: `text` on a folder fails the
            // whole query unless it stands inside "... on Blob".
            noSuchField(field, "GitObject");
        }
    }
    return out;
}

// A missing ref or object becomes null in the data and adds no entry to `errors`; only an unknown
// field fails, by exception.
json GitHubServer::resolveRepository(const std::vector<GraphQlSelection>& selections,
                                     json& errors) const {
    json out = json::object();
    // A lambda cannot name itself, so it receives itself as `self` to descend into inline
    // fragments.
    auto commitObject = [this](const std::vector<GraphQlSelection>& fields,
                               const auto& self) -> json {
        json commit = json::object();
        for (const GraphQlSelection& field : fields) {
            if (field.onType) {
                if (*field.onType == "Commit" || *field.onType == "GitObject") {
                    commit.update(self(field.children, self));
                }
            } else if (field.name == "__typename") {
                commit[field.alias] = "Commit";
            } else if (field.name == "oid") {
                commit[field.alias] = m_head.toStdString();
            } else if (field.name == "tree") {
                // The empty path with `tree` set stands for the root folder of the head commit.
                commit[field.alias] = resolveObject(QString(), true, field.children);
            } else {
                noSuchField(field, "GitObject");
            }
        }
        return commit;
    };
    for (const GraphQlSelection& field : selections) {
        if (field.onType) {
            out.update(resolveRepository(field.children, errors));
        } else if (field.name == "__typename") {
            out[field.alias] = "Repository";
        } else if (field.name == "nameWithOwner") {
            out[field.alias] = m_repo.toStdString();
        } else if (field.name == "ref" || field.name == "defaultBranchRef") {
            const QString name = field.name == "ref" ? text(field.arguments, "qualifiedName")
                                                     : QStringLiteral("main");
            // An empty head means there is no commit and so no branch: even "main" is null then,
            // and the fields below it are not looked at.
            if (m_head.isEmpty() || !isMainBranch(name)) {
                out[field.alias] = nullptr;
                continue;
            }
            json ref = json::object();
            for (const GraphQlSelection& member : field.children) {
                if (member.name == "name") {
                    ref[member.alias] = "main";
                } else if (member.name == "prefix") {
                    ref[member.alias] = "refs/heads/";
                } else if (member.name == "target") {
                    ref[member.alias] = commitObject(member.children, commitObject);
                } else {
                    noSuchField(member, "Ref");
                }
            }
            out[field.alias] = std::move(ref);
        } else if (field.name == "object") {
            const auto found = findObject(field.arguments);
            out[field.alias] =
                found ? resolveObject(found->first, found->second, field.children) : json();
        } else {
            noSuchField(field, "Repository");
        }
    }
    Q_UNUSED(errors);
    return out;
}

// The checks run from permission to branch, head, additions and headline, and each refusal returns
// before m_files is touched, so a refused commit changes no file. A refusal is a null field plus
// an entry in `errors`.
json GitHubServer::createCommit(const GraphQlSelection& field, json& errors) {
    const json input = field.arguments.value("input", json::object());
    const json branch = input.value("branch", json::object());
    // An unset m_push does not equal false, so only an explicit false refuses the commit.
    if (m_push == false) {
        errors.push_back(graphQlError("FORBIDDEN", field.alias,
                                      "Resource not accessible by personal access token"));
        return nullptr;
    }
    if (text(branch, "repositoryNameWithOwner").compare(m_repo, Qt::CaseInsensitive) != 0 ||
        !isMainBranch(text(branch, "branchName")) || m_head.isEmpty()) {
        errors.push_back(graphQlError("NOT_FOUND", field.alias,
                                      "Could not resolve to a Ref with the given name."));
        return nullptr;
    }
    const QString expected = text(input, "expectedHeadOid");
    // The client must name the head it last read. If setFile() has moved the head since, the
    // commit is refused instead of overwriting the newer state. A missing value never matches,
    // because m_head is not empty at this point.
    if (expected != m_head) {
        errors.push_back(graphQlError("STALE_DATA", field.alias,
                                      "Expected branch to point to \"" + expected.toStdString() +
                                          "\" but it did not. Pull and try again."));
        return nullptr;
    }
    const json changes = input.value("fileChanges", json::object());
    // Additions are decoded and checked here first and written later, so a bad second file cannot
    // leave the first one stored.
    QList<std::pair<QString, QByteArray>> additions;
    for (const json& addition : changes.value("additions", json::array())) {
        const QString path = text(addition, "path");
        // The abort option turns any character outside the Base64 alphabet, a line break included,
        // into a failure instead of skipping it. Empty contents are valid and make an empty file.
        const auto decoded = QByteArray::fromBase64Encoding(
            text(addition, "contents").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || !decoded) {
            errors.push_back(graphQlError("UNPROCESSABLE", field.alias,
                                          "A file addition is not valid: " + path.toStdString()));
            return nullptr;
        }
        // With "a/b.txt" stored, adding "a" fails the first test and adding "a/b.txt/c" the
        // second. The appended slash lets "ab" stand beside "a", and an equal path passes as an
        // update.
        const bool clashes =
            std::any_of(m_files.keyBegin(), m_files.keyEnd(), [&](const QString& p) {
                return p.startsWith(path + QLatin1Char('/')) ||
                       path.startsWith(p + QLatin1Char('/'));
            });
        if (clashes) {
            errors.push_back(
                graphQlError("UNPROCESSABLE", field.alias,
                             "A path is both a file and a folder: " + path.toStdString()));
            return nullptr;
        }
        additions.append({path, *decoded});
    }
    // contains() must come first: operator[] on a const json object requires the key to exist.
    if (!input.contains("message") || text(input["message"], "headline").isEmpty()) {
        errors.push_back(graphQlError("UNPROCESSABLE", field.alias, "A headline is required."));
        return nullptr;
    }
    QStringList written;
    for (const auto& [path, bytes] : additions) {
        m_files.insert(path, bytes);
        // The cached blob id belongs to the old bytes. Kept, it would make shaOf() report the
        // previous version.
        m_shas.remove(path);
        written << path;
    }
    // Deletions follow the additions, so a path listed in both ends up deleted. Removing a path
    // that does not exist does nothing.
    for (const json& deletion : changes.value("deletions", json::array())) {
        m_files.remove(text(deletion, "path"));
        m_shas.remove(text(deletion, "path"));
    }
    // The head must move before the payload is built, since `oid` and `url` below read m_head as
    // the id of the new commit.
    commit(written);
    json out = json::object();
    for (const GraphQlSelection& member : field.children) {
        if (member.name == "commit") {
            json commit = json::object();
            for (const GraphQlSelection& c : member.children) {
                if (c.name == "oid") {
                    commit[c.alias] = m_head.toStdString();
                } else if (c.name == "url") {
                    commit[c.alias] = "https://github.com/" + m_repo.toStdString() + "/commit/" +
                                      m_head.toStdString();
                } else {
                    noSuchField(c, "Commit");
                }
            }
            out[member.alias] = std::move(commit);
        } else if (member.name == "clientMutationId") {
            out[member.alias] = nullptr;
        } else {
            noSuchField(member, "CreateCommitOnBranchPayload");
        }
    }
    return out;
}

GitHubServer::Answer GitHubServer::graphQl(const GitHubRequest& request) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so leads to the 400 below.
    const json body = json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("query") || !body["query"].is_string()) {
        return {400, answerBody(json{{"message", "Problems parsing JSON"}})};
    }
    // An explicit null is kept by value(), so the call to parseGraphQl() swaps anything but an
    // object for an empty one.
    const json variables = body.value("variables", json::object());
    json data = json::object();
    json errors = json::array();
    try {
        const GraphQlOperation operation = parseGraphQl(
            body["query"].get<std::string>(), variables.is_object() ? variables : json::object());
        if (operation.kind == "mutation") {
            // Asked once per mutation, before any field runs, so a spent limit changes nothing.
            // The refusal goes out as a plain HTTP answer and not as a GraphQL error.
            if (const auto refused = creationRefusal()) {
                return *refused;
            }
        }
        // Fields run in order. Two commits in one mutation that expect the same head cannot both
        // succeed, because the first moves it.
        for (const GraphQlSelection& field : operation.selections) {
            if (operation.kind == "mutation" && field.name == "createCommitOnBranch") {
                data[field.alias] = createCommit(field, errors);
            } else if (operation.kind == "query" && field.name == "repository") {
                const QString owner = text(field.arguments, "owner");
                const QString name = text(field.arguments, "name");
                if ((owner + QLatin1Char('/') + name).compare(m_repo, Qt::CaseInsensitive) != 0) {
                    data[field.alias] = nullptr;
                    errors.push_back(
                        graphQlError("NOT_FOUND", field.alias,
                                     "Could not resolve to a Repository with the name '" +
                                         (owner + QLatin1Char('/') + name).toStdString() + "'."));
                    // The other top-level fields are still resolved, so an answer can hold both
                    // data and errors.
                    continue;
                }
                data[field.alias] = resolveRepository(field.children, errors);
            } else if (field.name == "__typename") {
                data[field.alias] = operation.kind == "query" ? "Query" : "Mutation";
            } else {
                noSuchField(field, operation.kind == "query" ? "Query" : "Mutation");
            }
        }
    } catch (const std::exception& invalid) {
        // Parse and validation errors come without data.
        return {200,
                answerBody(json{{"errors", json::array({json{{"message", invalid.what()}}})}})};
    }
    json out{{"data", data}};
    if (!errors.empty()) {
        out["errors"] = errors;
    }
    // The status is 200 even when a commit was refused; the client has to look at `errors`, which
    // is present only when it has entries.
    return {200, answerBody(out)};
}

}  // namespace tambelio::testing
