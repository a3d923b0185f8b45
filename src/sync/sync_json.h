#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace tambelio {

// The file form of a document: one space of indentation per level, "\n" line ends, ": " after
// each key, "[]" and "{}" for empty containers, no final line break. UTF-8.
QByteArray indentedJson(const nlohmann::ordered_json& value);

// The compact form: no white space, members in insertion order. UTF-8. The form that is sent
// and hashed.
QByteArray compactJson(const nlohmann::ordered_json& value);

}  // namespace tambelio
