/*
 * Turns GitHub's JSON answers into checked values or exceptions. A body goes through parsed()
 * first, then textMember() and objectMember() pick members out of it, and a wrong shape ends in
 * GitHubMalformedReply, whose message names the request through `what`.
 */
#include "sync/github_reply.h"

#include <string>

#include "sync/github_contents.h"

namespace tambelio::github_reply {

nlohmann::ordered_json parsed(const QByteArray& body, const QString& what) {
    // With no callback and exceptions turned off, a syntax error gives a discarded value instead
    // of a parse_error, so callers meet only this module's own exception type.
    auto value = nlohmann::ordered_json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (value.is_discarded()) {
        throw GitHubMalformedReply(QStringLiteral("Réponse illisible de GitHub (%1).").arg(what));
    }
    return value;
}

void throwMalformed(const QString& what, const QString& why) {
    throw GitHubMalformedReply(
        QStringLiteral("Réponse inattendue de GitHub (%1)\u00A0: %2.").arg(what, why));
}

QString textMember(const nlohmann::ordered_json& object, const char* name, const QString& what) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        throwMalformed(what, QStringLiteral("«\u00A0%1\u00A0» manque").arg(QLatin1String(name)));
    }
    return QString::fromStdString(it->get<std::string>());
}

// The result refers into `object`, which must outlive it.
const nlohmann::ordered_json& objectMember(const nlohmann::ordered_json& object, const char* name,
                                           const QString& what, bool nullable) {
    const auto it = object.find(name);
    if (it == object.end() || !(it->is_object() || (nullable && it->is_null()))) {
        throwMalformed(what, QStringLiteral("«\u00A0%1\u00A0» manque").arg(QLatin1String(name)));
    }
    return *it;
}

void throwRefusal(int status) {
    throw SyncException(gitHubStatusMessage(status));
}

}  // namespace tambelio::github_reply
