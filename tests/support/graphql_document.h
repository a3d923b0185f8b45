#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tambelio::testing {

// A GraphQL document that the parser does not accept; its message is GitHub-like.
class GraphQlSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field or inline fragment of a selection set, with its arguments' values already taken
// from the request's variables.
struct GraphQlSelection {
    std::string alias;  // the name the answer uses: the alias, else the field's name
    std::string name;   // empty for an inline fragment
    std::optional<std::string> onType;  // "... on Tree"
    nlohmann::json arguments = nlohmann::json::object();
    std::vector<GraphQlSelection> children;
};

struct GraphQlOperation {
    std::string kind;  // "query" or "mutation"
    std::vector<GraphQlSelection> selections;
};

// Parses the executable subset a client sends: one operation (shorthand, query or mutation),
// variable definitions, aliases, arguments of every literal kind and variables, inline
// fragments. Fragments by name and directives are refused.
GraphQlOperation parseGraphQl(const std::string& text, const nlohmann::json& variables);

}  // namespace tambelio::testing
