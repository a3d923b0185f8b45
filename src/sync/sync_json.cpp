#include "sync/sync_json.h"

#include <string>

namespace tambelio {

namespace {

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QByteArray indentedJson(const nlohmann::ordered_json& value) {
    return bytesOf(value.dump(1, ' '));
}

QByteArray compactJson(const nlohmann::ordered_json& value) {
    return bytesOf(value.dump());
}

}  // namespace tambelio
