// Checking a program against the image and table limits: action counts per chain and the limit messages.
#include "stvcc/ast/ImageLimits.h"

#include <array>
#include <set>
#include <string_view>

namespace stvcc::ast {

namespace {

// Counts what a program would put into the image and the device tables, and turns the first count
// beyond its limit into an error diagnostic. One search takes the number of chains and then the
// actions of each chain; the other takes the constant table and then the global table. Action
// counting goes through a cache that lives for one search and asks the schema only about block
// names it does not hold. The message builders check nothing: they word the numbers they are
// handed, with a source position attached where one is given.
Diagnostic withSpan(Diagnostic diagnostic, const std::optional<Span>& span) {
    if (span) {
        diagnostic.spans.push_back(*span);
    }
    return diagnostic;
}

// countsAsAction's answers by block name: a program repeats a few dozen block names over all its
// steps. The last answers sit in slots picked by the name's length and outer letters, so that a
// step costs a comparison of its short name; the schema's block tree is searched on a miss only.
class ActionBlocks {
public:
    explicit ActionBlocks(const schema::Schema& schema) : m_schema(schema) {}

    // A slot's answer is used only when the whole name matches, so two names that share a slot
    // evict each other and cost another schema search, never a wrong answer. The filled flag
    // matters for an empty block name: it equals the empty view of a fresh slot, whose answer was
    // not yet worked out.
    bool counts(const std::string& blockName) {
        Slot& slot = m_slots[slotOf(blockName)];
        if (!slot.filled || slot.name != blockName) {
            // Only a view is stored, so the string passed in must stay alive and unchanged while
            // the cache is in use; a temporary would leave the slot dangling.
            slot.name = blockName;
            slot.counts = countsAsAction(blockName, m_schema);
            slot.filled = true;
        }
        return slot.counts;
    }

private:
    struct Slot {
        // Views a block name of the program being counted.
        std::string_view name;
        bool counts = false;
        bool filled = false;
    };
    static constexpr std::size_t SLOTS = 64;

    static std::size_t slotOf(std::string_view name) {
        // Taking the first or last letter of an empty view is undefined, so the empty name gets
        // its slot here.
        if (name.empty()) return 0;
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        // For "nop" this is 3 * 7 + 110 * 3 + 112 = 463, slot 15; for "goto" it is 448, slot 0,
        // which the empty name uses too.
        return (name.size() * 7 + first * 3 + last) % SLOTS;
    }

    // Held by reference: the schema must outlive the cache.
    const schema::Schema& m_schema;
    std::array<Slot, SLOTS> m_slots{};
};

// Counts a step itself and then the nested steps of both its branches, at every depth. A
// conditional step with two steps in one branch and one in the other gives 4 when all of them
// count.
std::size_t countActions(const std::vector<Step>& steps, ActionBlocks& blocks) {
    std::size_t actions = 0;
    for (const Step& step : steps) {
        actions += blocks.counts(step.blockName) ? 1 : 0;
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (*branch) {
                // The first star reaches the boxed field and the second the branch inside it,
                // which is why emptiness is tested before. A branch that is a jump to a label
                // yields null here and adds nothing.
                if (const auto* nested = std::get_if<std::vector<Step>>(&**branch)) {
                    actions += countActions(*nested, blocks);
                }
            }
        }
    }
    return actions;
}

}  // namespace

Diagnostic tooManyChains(std::size_t chains, const std::optional<Span>& span) {
    return withSpan(Diagnostic(Severity::Error, IMAGE_LIMIT_ERROR,
                               "the program has " + std::to_string(chains) + " chains; the image holds at most " +
                                   std::to_string(MAX_IMAGE_CHAINS),
                               DiagnosticCategory::Validation),
                    span);
}

Diagnostic tooManyActions(std::size_t chainNumber, std::size_t actions, const std::optional<Span>& span) {
    return withSpan(Diagnostic(Severity::Error, IMAGE_LIMIT_ERROR,
                               "chain " + std::to_string(chainNumber) + " has " + std::to_string(actions) +
                                   " actions; a chain holds at most " + std::to_string(MAX_CHAIN_ACTIONS),
                               DiagnosticCategory::Validation),
                    span);
}

Diagnostic tooManyTriggerWords(std::size_t chainNumber, std::size_t words) {
    return Diagnostic(Severity::Error, IMAGE_LIMIT_ERROR,
                      "chain " + std::to_string(chainNumber) + " has " + std::to_string(words) +
                          " trigger parameter words; at most " + std::to_string(MAX_WORDS) + " fit",
                      DiagnosticCategory::Validation);
}

Diagnostic tooManyActionWords(std::size_t chainNumber, std::size_t actionNumber, std::size_t words) {
    return Diagnostic(Severity::Error, IMAGE_LIMIT_ERROR,
                      "chain " + std::to_string(chainNumber) + " action " + std::to_string(actionNumber) + " has " +
                          std::to_string(words) + " parameter words; at most " + std::to_string(MAX_WORDS) + " fit",
                      DiagnosticCategory::Validation);
}

Diagnostic tooManyTableCells(const std::string& table, std::size_t cells) {
    return Diagnostic(Severity::Error, TABLE_LIMIT_ERROR,
                      "the " + table + " table holds " + std::to_string(cells) +
                          " cells; the device numbers of at most " + std::to_string(MAX_TABLE_CELLS) + " fit",
                      DiagnosticCategory::Validation);
}

Diagnostic tooManyDefinitions(const std::string& kind, const std::string& name, std::size_t index,
                              const std::optional<Span>& span) {
    return withSpan(Diagnostic(Severity::Error, SYMBOL_LIMIT_ERROR,
                               "Too many " + kind + " definitions: " + name + " would take index " +
                                   std::to_string(index) + ", beyond the 16-bit limit of " +
                                   std::to_string(MAX_SYMBOL_INDICES),
                               DiagnosticCategory::Validation),
                    span);
}

bool countsAsAction(const std::string& blockName, const schema::Schema& schema) {
    // Settled before the schema is asked, so an entry for either name there cannot change the
    // answer.
    if (blockName == "nop" || blockName == "goto") {
        return false;
    }
    const auto block = schema.blocks.find(blockName);
    // A block the schema does not know counts as an action.
    return block == schema.blocks.end() || !block->second.skipInBinary;
}

std::optional<Diagnostic> findImageLimitBreach(const Program& program, const schema::Schema& schema) {
    std::size_t chains = 0;
    for (const Page& page : program.pages) {
        chains += page.chains.size();
    }
    // The limit itself is allowed: 65535 chains pass and 65536 do not. Testing this first refuses
    // such a program without walking its steps.
    if (chains > MAX_IMAGE_CHAINS) {
        return tooManyChains(chains);
    }
    ActionBlocks blocks(schema);
    std::size_t number = 0;
    for (const Page& page : program.pages) {
        for (const Chain& chain : page.chains) {
            // The number runs on across pages: after a first page with two chains, the first chain
            // of the second page is number 3.
            ++number;
            if (const std::size_t actions = countActions(chain.steps, blocks); actions > MAX_CHAIN_ACTIONS) {
                return tooManyActions(number, actions, chain.span);
            }
        }
    }
    return std::nullopt;
}

std::optional<Diagnostic> findTableLimitBreach(const Program& program) {
    // A later declaration of a name replaces the earlier one: each name is one cell.
    std::set<std::string> constants;
    for (const ConstDecl& constant : program.consts) constants.insert(constant.name);
    std::set<std::string> scripts;
    for (const ScriptDecl& script : program.scripts) scripts.insert(script.name);
    // Constants and scripts fill one table but are counted in separate sets, so a constant and a
    // script of the same name take two cells. 16384 cells together pass, 16385 do not.
    if (constants.size() + scripts.size() > MAX_TABLE_CELLS) {
        return tooManyTableCells("constant", constants.size() + scripts.size());
    }
    std::set<std::string> globals;
    for (const VarDecl& var : program.vars) globals.insert(var.name);
    if (globals.size() > MAX_TABLE_CELLS) {
        return tooManyTableCells("global", globals.size());
    }
    return std::nullopt;
}

}  // namespace stvcc::ast
