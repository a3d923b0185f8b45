/*
 * Parses one GraphQL operation by recursive descent and, in the same pass, replaces each variable
 * use with its value from the request. All methods share the offset m_at, which only moves
 * forward; operation() drives them, and selectionSet() and selection() call each other for nested
 * fields. Variable definitions must be read ahead of the selections, because value() refuses a
 * name that is not yet declared. A refusal by the parser is thrown as GraphQlSyntaxError.
 */
#include "support/graphql_document.h"

#include <cctype>
#include <set>

namespace tambelio::testing {

namespace {

// Good for one parse: neither the offset nor the two name sets are reset, so a second operation()
// on the same object would start where the first one ended.
class Parser {
public:
    Parser(const std::string& text, const nlohmann::json& variables)
        : m_text(text), m_variables(variables) {}

    GraphQlOperation operation() {
        GraphQlOperation op;
        skipIgnored();
        // The shorthand form "{ ... }" has no keyword, name or variable definitions, so it goes
        // straight to the selection set and counts as a query.
        if (peek() == '{') {
            op.kind = "query";
        } else {
            op.kind = name();
            if (op.kind != "query" && op.kind != "mutation") {
                fail("unknown operation \"" + op.kind + "\"");
            }
            skipIgnored();
            if (std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_') {
                // The operation's name is read only to step over it; GraphQlOperation has no place
                // for it.
                name();
            }
            skipIgnored();
            if (peek() == '(') {
                variableDefinitions();
            }
        }
        op.selections = selectionSet();
        skipIgnored();
        // A second operation or a stray brace after the closing "}" ends here, so a document holds
        // exactly one operation.
        if (m_at != m_text.size()) {
            fail("unexpected text after the operation");
        }
        // This can run only after the selections, since value() fills m_used as it meets each
        // $name.
        for (const std::string& declared : m_declared) {
            if (!m_used.contains(declared)) {
                throw GraphQlSyntaxError("Variable $" + declared + " is declared by anonymous " +
                                         op.kind + " but not used");
            }
        }
        return op;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw GraphQlSyntaxError("Parse error at offset " + std::to_string(m_at) + ": " + why);
    }

    // Answers '\0' at the end of the text, so callers may look ahead without a bounds check;
    // expect() and name() then fail there instead of reading on.
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    // White space, commas and comments carry no meaning.
    void skipIgnored() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '#') {
                while (m_at < m_text.size() && m_text[m_at] != '\n') {
                    ++m_at;
                }
            } else if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
                ++m_at;
            } else {
                break;
            }
        }
    }

    void expect(char c) {
        skipIgnored();
        if (peek() != c) {
            fail(std::string("expected '") + c + "'");
        }
        ++m_at;
    }

    std::string name() {
        skipIgnored();
        const std::size_t start = m_at;
        while (m_at < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_')) {
            ++m_at;
        }
        // A digit may stand inside a name but not at its start: "p1" passes and "1p" is refused,
        // as is an empty match.
        if (start == m_at || std::isdigit(static_cast<unsigned char>(m_text[start]))) {
            fail("expected a name");
        }
        return m_text.substr(start, m_at - start);
    }

    void variableDefinitions() {
        expect('(');
        skipIgnored();
        while (peek() != ')') {
            expect('$');
            m_declared.insert(name());
            expect(':');
            type();
            skipIgnored();
            if (peek() == '=') {
                ++m_at;
                // The default value is parsed to move past it and then dropped; a use of the
                // variable still needs an entry in the request's variables.
                value();
            }
            skipIgnored();
        }
        ++m_at;
    }

    // Checks the form of a type and keeps nothing. For "[String!]!" the outer call takes "[", the
    // inner call takes "String" and its "!", then the outer one takes "]" and the last "!".
    void type() {
        skipIgnored();
        if (peek() == '[') {
            ++m_at;
            type();
            expect(']');
        } else {
            name();
        }
        skipIgnored();
        if (peek() == '!') {
            ++m_at;
        }
    }

    std::vector<GraphQlSelection> selectionSet() {
        expect('{');
        std::vector<GraphQlSelection> selections;
        skipIgnored();
        while (peek() != '}') {
            // Tells a missing "}" apart from a bad field name; without it the message at the end
            // of the text would be "expected a name".
            if (peek() == '\0') {
                fail("unterminated selection set");
            }
            selections.push_back(selection());
            skipIgnored();
        }
        ++m_at;
        if (selections.empty()) {
            fail("empty selection set");
        }
        return selections;
    }

    GraphQlSelection selection() {
        GraphQlSelection s;
        // selectionSet() has skipped ignored text and ruled out the end, so m_at is a valid
        // position for compare. Near the end compare takes the shorter rest, which simply differs
        // from "...".
        if (m_text.compare(m_at, 3, "...") == 0) {
            m_at += 3;
            if (name() != "on") {
                fail("named fragments are not supported");
            }
            s.onType = name();
            s.children = selectionSet();
            return s;
        }
        s.name = name();
        // The first name serves as both until a colon shows that it was an alias: "a: b" ends with
        // alias "a" and name "b", while "b" alone gives "b" for both.
        s.alias = s.name;
        skipIgnored();
        if (peek() == ':') {
            ++m_at;
            s.name = name();
            skipIgnored();
        }
        if (peek() == '(') {
            ++m_at;
            skipIgnored();
            while (peek() != ')') {
                const std::string argument = name();
                expect(':');
                s.arguments[argument] = value();
                skipIgnored();
            }
            ++m_at;
            skipIgnored();
        }
        if (peek() == '@') {
            fail("directives are not supported");
        }
        if (peek() == '{') {
            s.children = selectionSet();
        }
        return s;
    }

    nlohmann::json value() {
        skipIgnored();
        const char c = peek();
        if (c == '$') {
            ++m_at;
            const std::string variable = name();
            if (!m_declared.contains(variable)) {
                fail("variable $" + variable + " is not declared");
            }
            // Marks the use even when the lookup below fails; operation() compares this set with
            // m_declared at the end.
            m_used.insert(variable);
            const auto found = m_variables.find(variable);
            if (found == m_variables.end()) {
                fail("variable $" + variable + " was not provided");
            }
            return *found;
        }
        if (c == '"') {
            return string();
        }
        if (c == '[') {
            ++m_at;
            nlohmann::json list = nlohmann::json::array();
            skipIgnored();
            while (peek() != ']') {
                list.push_back(value());
                skipIgnored();
            }
            ++m_at;
            return list;
        }
        if (c == '{') {
            ++m_at;
            nlohmann::json object = nlohmann::json::object();
            skipIgnored();
            while (peek() != '}') {
                const std::string member = name();
                expect(':');
                object[member] = value();
                skipIgnored();
            }
            ++m_at;
            return object;
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            // The loop gathers characters that may occur in a number without checking their order,
            // and the JSON parser reads the piece: "-1.5e3" becomes -1500.0.
            const std::size_t start = m_at++;
            while (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.' ||
                   peek() == 'e' || peek() == 'E' || peek() == '-' || peek() == '+') {
                ++m_at;
            }
            return nlohmann::json::parse(m_text.substr(start, m_at - start));
        }
        const std::string word = name();
        if (word == "true" || word == "false") {
            return word == "true";
        }
        if (word == "null") {
            return nullptr;
        }
        // Enum values come out as JSON strings, so MAIN and "MAIN" look the same to whoever reads
        // the arguments.
        return word;  // an enum value
    }

    std::string string() {
        ++m_at;
        std::string out;
        while (peek() != '"') {
            if (peek() == '\0' || peek() == '\n') {
                fail("unterminated string");
            }
            char c = m_text[m_at++];
            if (c == '\\') {
                // For a backslash at the very end this reads the '\0' that std::string keeps after
                // its text, which falls to the default case and fails.
                const char escaped = m_text[m_at++];
                switch (escaped) {
                    case 'n':
                        c = '\n';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case '"':
                    case '\\':
                    case '/':
                        c = escaped;
                        break;
                    default:
                        fail("unsupported escape");
                }
            }
            out += c;
        }
        ++m_at;
        return out;
    }

    // Both are references, so the text and the variables must outlive the parser; parseGraphQl()
    // uses it up within one expression.
    const std::string& m_text;
    const nlohmann::json& m_variables;
    std::size_t m_at = 0;
    std::set<std::string> m_declared;
    std::set<std::string> m_used;
};

}  // namespace

GraphQlOperation parseGraphQl(const std::string& text, const nlohmann::json& variables) {
    return Parser(text, variables).operation();
}

}  // namespace tambelio::testing
