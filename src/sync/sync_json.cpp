#include "sync/sync_json.h"

#include <string>

namespace tambelio {

namespace {

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// A stored text that is not valid UTF-8 must not stop a push: its bad bytes become U+FFFD.
QByteArray indentedJson(const nlohmann::ordered_json& value) {
    return bytesOf(value.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QByteArray compactJson(const nlohmann::ordered_json& value) {
    return bytesOf(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace tambelio
