#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace tambelio::github_reply {

// The answer's JSON; GitHubMalformedReply when it is not JSON.
nlohmann::ordered_json parsed(const QByteArray& body, const QString& what);
[[noreturn]] void throwMalformed(const QString& what, const QString& why);
// The member's text; GitHubMalformedReply when it is missing or not a text.
QString textMember(const nlohmann::ordered_json& object, const char* name, const QString& what);
// The member, which must be an object (or null when `nullable`).
const nlohmann::ordered_json& objectMember(const nlohmann::ordered_json& object, const char* name,
                                           const QString& what, bool nullable = false);
// GitHub's refusal of a request by its status, as a SyncException.
[[noreturn]] void throwRefusal(int status);

}  // namespace tambelio::github_reply
