// Auto literals (number-named globals standing for their number) and constant texts kept as references.
#include "stvcc/container/TwsAutoLiterals.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// Decides when a global with a number for a name is merely that number, finds which of these a
// page uses, and turns constant texts into references. The check of a container entry and the page
// scan both read names through autoLiteralValue, so they agree on whether a name is an integer, a
// float or a text. The scan and the rewrite take the same path: trigger parameters by the fields
// of their event, then the steps, nested ones included, by the fields of their block. Both rely on
// name sets already filled in the shared reader state, and the rewrite adds to its kept constants.
bool readsWholeDouble(const std::string& text, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && end == text.c_str() + text.size() && errno != ERANGE;
}

// True only when the whole text is one decimal integer that fits 64 bits: "12" passes, while
// "12x", "1.5" and an empty text do not. errno is cleared first because strtoll sets it on
// overflow but does not reset it on success.
bool readsWholeInt64(const std::string& text, long long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && end == text.c_str() + text.size() && errno != ERANGE;
}

// Every step and those of its branches; `Steps` is const when the visit only reads.
template <typename Steps, typename Visit>
void forEachStep(Steps& steps, const Visit& visit) {
    for (auto& step : steps) {
        // The step is visited before its branches, so a visitor that changes it has done so by the
        // time they are searched. A branch that holds a label instead of a step list has nothing
        // to descend into.
        visit(step);
        for (auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (branch->has_value() && std::holds_alternative<std::vector<ast::Step>>(**branch)) {
                forEachStep(std::get<std::vector<ast::Step>>(**branch), visit);
            }
        }
    }
}

}  // namespace

// Tries the integer reading first, so "42" is an integer and "1.5" a float. "99999999999999999999"
// overflows 64 bits, fails the integer reading and ends up as a float, while "abc" stays text.
AutoLiteral autoLiteralValue(const std::string& text) {
    long long integer = 0;
    if (readsWholeInt64(text, integer)) {
        if (integer >= INT32_MIN && integer <= INT32_MAX) {
            return static_cast<std::int32_t>(integer);
        }
        // A whole number outside 32 bits, such as "3000000000", stays text, because a float would
        // round it and no longer tell it from its neighbours.
        return text;
    }
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // For an empty text the end pointer equals both the start and the end, so without the first
    // test it would pass as the number 0.
    if (!text.empty() && end == text.c_str() + text.size()) {
        return narrowToFloat(number);
    }
    return text;
}

bool TwsAutoLiterals::isAutoLiteral(const std::string& name, const Json& entry) const {
    const std::string type = twsTextMember(entry, "type");
    // Texts and scripts are ruled out by type, whatever their name looks like, and so are the
    // constants the schema makes mandatory.
    if (name.empty() || schema::isMandatoryConst(m_state.schema, name) || type == "string" || type == "script") {
        return false;
    }
    double asDouble = 0.0;
    if (!readsWholeDouble(name, asDouble)) {
        return false;
    }
    // With no stored value there is nothing to contradict the name, so a numeric name is enough.
    if (!entry.contains("value")) {
        return true;
    }
    const Json& value = entry["value"];
    const AutoLiteral literal = autoLiteralValue(name);
    if (type == "int") {
        if (const auto* integer = std::get_if<std::int32_t>(&literal)) {
            // The stored value has to agree with the name: "5" holding 5 is a literal, "5" holding
            // 7 is an ordinary global.
            return *integer == twsIntValue(value);
        }
        if (std::holds_alternative<std::string>(literal)) {
            long long wide = 0;
            readsWholeInt64(name, wide);
            // A name too wide for 32 bits is compared by its low 32 bits: "3000000000" matches a
            // stored -1294967296, which is 3000000000 minus 2^32.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)) == twsIntValue(value);
        }
        return false;
    }
    if (type == "float") {
        // The name must itself read as a float. "5.0" can match here, but "5" reads as an integer
        // and is refused for a float global even when the stored value is 5.
        const auto* number = std::get_if<float>(&literal);
        return number != nullptr && *number == twsFloatValue(value);
    }
    return true;
}

std::set<std::string> TwsAutoLiterals::writtenAutoLiterals(const ast::Page& page) const {
    std::set<std::string> written;
    if (m_state.schema == nullptr) {
        return written;
    }
    // One index per type keeps equal numbers of different types apart: "1" is found by the integer
    // 1 and "1.0" by the float 1. Each key holds a list because names such as "1.5" and "1.50"
    // share one value, and a hit then reports them all.
    std::map<std::int32_t, std::vector<std::string>> byInteger;
    // A NaN equals nothing, so it is never indexed.
    std::map<float, std::vector<std::string>> byFloat;
    std::map<std::string, std::vector<std::string>> byText;
    for (const std::string& name : m_state.autoLiteralGlobals) {
        const AutoLiteral literal = autoLiteralValue(name);
        if (const auto* integer = std::get_if<std::int32_t>(&literal)) {
            byInteger[*integer].push_back(name);
        } else if (const auto* number = std::get_if<float>(&literal)) {
            if (!std::isnan(*number)) {
                byFloat[*number].push_back(name);
            }
        } else {
            byText[std::get<std::string>(literal)].push_back(name);
        }
    }
    const auto addAll = [&](const auto& map, const auto& key) {
        const auto found = map.find(key);
        if (found != map.end()) {
            written.insert(found->second.begin(), found->second.end());
        }
    };
    const auto collect = [&](const ast::Value& value) {
        if (const auto* integer = std::get_if<std::int32_t>(&value)) {
            addAll(byInteger, *integer);
        } else if (const auto* number = std::get_if<float>(&value)) {
            if (!std::isnan(*number)) {
                addAll(byFloat, *number);
            }
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            addAll(byText, *text);
        } else if (const auto* ref = std::get_if<ast::Ref>(&value)) {
            // A value that is still a reference is matched by its name, with no detour through the
            // number.
            if (ref->kind == ast::RefKind::Global && m_state.autoLiteralGlobals.count(ref->name) != 0) {
                written.insert(ref->name);
            }
        }
    };
    const auto visitParams = [&](const ast::ParamMap& params, const std::map<std::string, schema::ParamDef>& fields) {
        for (const auto& [name, value] : params) {
            const auto field = fields.find(name);
            if (field == fields.end()) {
                continue;
            }
            // Only fields of type "ref" can stand for a global; the same number in another field
            // is a plain setting and must not count as a use.
            if (field->second.type == "ref") {
                collect(value);
            }
            const auto& items = field->second.tupleItems;
            if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value); tuple != nullptr && !items.empty()) {
                for (std::size_t i = 0; i < tuple->size(); ++i) {
                    // The item definitions repeat along the tuple: with two of them, elements 0, 2
                    // and 4 follow the first and 1, 3 and 5 the second.
                    if (items[i % items.size()].type == "ref") {
                        collect(ast::scalarToValue((*tuple)[i]));
                    }
                }
            }
        }
    };
    for (const ast::Chain& chain : page.chains) {
        const auto trigger = m_state.schema->triggers.find(chain.trigger.event);
        if (trigger != m_state.schema->triggers.end()) {
            visitParams(chain.trigger.params, trigger->second.fields);
            const auto& variadic = trigger->second.variadicField;
            // Numbered parameters need not be listed among the fixed fields, so visitParams can
            // pass over them. They are recognised here by prefix and an index of at least 1; a
            // value collected twice does no harm in a set.
            if (variadic && variadic->param.type == "ref") {
                for (const auto& [name, value] : chain.trigger.params) {
                    if (schema::getVariadicIndex(name, variadic->prefix) >= 1) {
                        collect(value);
                    }
                }
            }
        }
        forEachStep(chain.steps, [&](const ast::Step& step) {
            const auto block = m_state.schema->blocks.find(step.blockName);
            if (block != m_state.schema->blocks.end()) {
                visitParams(step.params, block->second.fields);
            }
        });
    }
    return written;
}

void TwsAutoLiterals::keepDeclaredNamesAsConstRefs(ast::Program& program) {
    if (m_state.schema == nullptr) {
        return;
    }
    const auto rewrite = [&](ast::ParamMap& params, const std::map<std::string, schema::ParamDef>& fields) {
        for (auto& [name, value] : params) {
            const auto* text = std::get_if<std::string>(&value);
            const auto field = fields.find(name);
            // Only a bare text in a known field that accepts references can be rewritten; numbers
            // and existing references stay as they are.
            if (text == nullptr || field == fields.end() || !field->second.acceptsRef()) {
                continue;
            }
            // A copy, because assigning the reference to value below destroys the string that text
            // points to, and the name is needed once more after that.
            const std::string s = *text;
            if (m_state.selfNamedStringConsts.count(s) == 0 || m_state.declaredNames.count(s) == 0) {
                continue;
            }
            // The name leads to a position and the position to the name recorded for it, which is
            // the one the reference carries. If either lookup fails, the text is left alone.
            const auto position = m_state.constPositionByName.find(s);
            if (position == m_state.constPositionByName.end()) {
                continue;
            }
            const auto named = m_state.constNamesByPosition.find(position->second);
            if (named == m_state.constNamesByPosition.end()) {
                continue;
            }
            value = ast::Ref{ast::RefKind::Const, named->second};
            // Records the text as it was found, not the name looked up by position.
            m_state.keptConsts.insert(s);
        }
    };
    for (ast::Page& page : program.pages) {
        for (ast::Chain& chain : page.chains) {
            const auto trigger = m_state.schema->triggers.find(chain.trigger.event);
            if (trigger != m_state.schema->triggers.end()) {
                rewrite(chain.trigger.params, trigger->second.fields);
            }
            forEachStep(chain.steps, [&](ast::Step& step) {
                const auto block = m_state.schema->blocks.find(step.blockName);
                if (block != m_state.schema->blocks.end()) {
                    rewrite(step.params, block->second.fields);
                }
            });
        }
    }
}

}  // namespace stvcc::adapters
