// Finding the constants that stand only for their own name and that no reference list names.
#include "stvcc/ast_utils/InlinedLiteralConsts.h"

#include <variant>
#include <vector>

namespace stvcc::ast_utils {
namespace {

// Candidates are gathered from the constants first, then each chain's trigger and steps are
// walked, and the two dropListedNames overloads erase from that one shared set the names they meet
// in reference lists, recursing into nested branches.
void dropListedNames(const ast::ParamMap& params, std::set<std::string>& candidates) {
    for (const auto& [name, value] : params) {
        if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
            // The kind of the reference is not looked at: a listed name drops the candidate
            // whatever it refers to.
            for (const auto& ref : *refs) candidates.erase(ref.name);
        }
    }
}

void dropListedNames(const std::vector<ast::Step>& steps, std::set<std::string>& candidates) {
    for (const auto& step : steps) {
        dropListedNames(step.params, candidates);
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (!branch->has_value()) continue;
            // A branch that is a jump to a label holds no steps, so it has no parameters to scan.
            if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) dropListedNames(*nested, candidates);
        }
    }
}

}  // namespace

std::set<std::string> collectInlinedLiteralConsts(const ast::Program& program) {
    std::set<std::string> candidates;
    for (const auto& constant : program.consts) {
        const auto* text = std::get_if<std::string>(&constant.value);
        if (text == nullptr || *text != constant.name) continue;
        // A constant without a source name still qualifies.
        if (constant.sourceName && *constant.sourceName != constant.name) continue;
        candidates.insert(constant.name);
    }
    // The walk can only remove names, so an empty set is already final.
    if (candidates.empty()) return candidates;
    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) {
            dropListedNames(chain.trigger.params, candidates);
            dropListedNames(chain.steps, candidates);
        }
    }
    return candidates;
}

}  // namespace stvcc::ast_utils
