#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/IdTable.h"
#include "stvcc/ast/SortedNameMap.h"
#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/linear/NamePositions.h"
#include "stvcc/ports/ILinearizer.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters {

using IndexMap = std::map<std::string, std::uint16_t>;

using schema::getVariadicIndex;

// Whether the field's accepts list names "ref". Unlike ParamDef::acceptsRef, an empty list does not count.
inline bool acceptsRefWord(const schema::ParamDef& def) {
    for (const auto& a : def.accepts) {
        if (a == "ref") return true;
    }
    return false;
}

// Builds the device's constant and global tables from a checked graph and turns every chain into
// actions with 16-bit parameter words. One instance serves one linearize() call at a time.
//
// Where the source format would write something other than the program says (an unresolvable
// name as device number 0, a value cut to 16 bits, a dropped list item, a table so large that the
// device-number ranges overlap), an error diagnostic is reported and no program is returned.
class Linearizer : public ports::ILinearizer {
public:
    // Both may be null; both must outlive the linearizer.
    Linearizer(const schema::Schema* schema, const linear::CompiledScripts* compiledScripts);

    Result<linear::LinearProgram, Diagnostics> linearize(const cfg::Graph& graph, const SymbolTable& symbols) override;
    // The same from a graph handed over: each chain is released once its actions are made.
    Result<linear::LinearProgram, Diagnostics> linearize(cfg::Graph&& graph, const SymbolTable& symbols);

    struct SortedConstEntry {
        std::string name;
        std::string sortKey;
        std::string value;
        std::string type;
    };

    struct GlobalEntry {
        std::string name;  // a global's name, or a numeric literal's key
        bool isLiteral = false;
        const cfg::VarDef* var = nullptr;  // a global's declaration in the graph
    };

    // --- Tables ---
    bool isMandatoryConst(const std::string& name) const;
    const std::vector<std::string>& getMandatoryConsts() const;
    std::vector<SortedConstEntry> collectAndSortConstants(const cfg::Graph& graph) const;
    // Both take the entries of collectAndSortConstants, so one linearize() collects them once.
    void buildConstantIndices(const std::vector<SortedConstEntry>& entries, IndexMap& constIndex);
    std::vector<linear::Variable> convertConstants(const std::vector<SortedConstEntry>& entries);
    std::vector<GlobalEntry> orderGlobals(const cfg::Graph& graph) const;
    void appendUserGlobal(const cfg::Graph& graph, const std::string& name, linear::LinearProgram& program);

    // Positions the two tables will have, without building a program.
    static IndexMap buildGlobalVarIndex(const cfg::Graph& graph, const schema::Schema* schema);
    static IndexMap buildConstVarIndex(const cfg::Graph& graph, const schema::Schema* schema);

    // --- Literal collection ---
    void collectLiteralFromValue(const std::string& valueText, std::set<std::string>& numbers,
                                 std::set<std::string>* strings) const;
    void preCollectStringLiterals(const cfg::Graph& graph);
    void collectLiftedLiterals(const cfg::Graph& graph, std::set<std::string>& numbers) const;

    // --- Parameter words ---
    std::vector<std::uint16_t> encodeParam(const std::string& value, linear::LinearProgram& program,
                                           const SymbolTable& symbols,
                                           const std::string& blockName, const std::string& fieldName);
    std::vector<std::uint16_t> encodeParam(const std::string& value, linear::LinearProgram& program,
                                           const SymbolTable& symbols);
    // encodeParam's words appended to `words`.
    void appendParamWords(std::vector<std::uint16_t>& words, const std::string& value, linear::LinearProgram& program,
                          const SymbolTable& symbols, const std::string& blockName, const std::string& fieldName);
    std::optional<std::uint16_t> encodeEnumValue(std::string_view value, const std::string& enumType) const;
    // The device number of a sigiled reference; none when nothing declares the name.
    std::optional<std::uint16_t> resolveReference(std::string_view text, const IndexMap& constIndex,
                                                  const IndexMap& globalIndex, const SymbolTable& symbols);
    std::uint16_t liftStringLiteral(std::string_view text, linear::LinearProgram& program);
    std::uint16_t liftIntLiteral(std::int32_t value, linear::LinearProgram& program);
    std::uint16_t liftFloatLiteral(float value, linear::LinearProgram& program);
    static std::uint16_t parseHexOffset(const std::string& text);

    // --- Chains ---
    linear::LinearChain linearizeChain(const cfg::ChainGraph& chain, linear::LinearProgram& program,
                                       const SymbolTable& symbols);
    std::uint16_t getTriggerId(const std::string& eventName);
    std::uint8_t getOpcode(const std::string& blockName);
    std::vector<std::string> computeRPO(const cfg::ChainGraph& chain) const;
    linear::Action convertNode(const cfg::Node& node, linear::LinearProgram& program, const SymbolTable& symbols);
    std::vector<std::uint16_t> encodeTriggerParams(const cfg::Trigger& trigger, linear::LinearProgram& program,
                                                   const SymbolTable& symbols);

    const std::set<std::string>& stringLiterals() const { return m_stringLiterals; }
    const std::set<std::string, std::less<>>& stringGlobals() const { return m_stringGlobals; }

    // Errors of the last call, also returned by linearize().
    const Diagnostics& diagnostics() const { return m_diagnostics; }

private:
    // What is being encoded, for messages: "chain 'c' step 'set' field 'value'". The text is
    // made only when something is reported.
    struct MessageContext {
        const std::string* chain = nullptr;
        const std::string* step = nullptr;
        const char* partKind = nullptr;  // "field" or "trigger parameter"; null: no part
        std::string_view part = {};

        std::string text() const;
    };
    // The schema's entry of that name; null without a schema or without the entry.
    const schema::TriggerDef* triggerDef(const std::string& event) const;
    const schema::BlockDef* blockDef(const std::string& blockName) const;
    // getOpcode and convertNode for a block already looked up (null: not in the schema).
    std::uint8_t opcode(const std::string& blockName, const schema::BlockDef* block);
    linear::Action convertNode(const cfg::Node& node, const schema::BlockDef* block, linear::LinearProgram& program,
                               const SymbolTable& symbols);
    // The id of a schema entry; 0, reported, when the entry is missing or its id is not hex text.
    std::uint32_t schemaId(const char* kind, const std::string& name, const std::string* idText);
    // liftStringLiteral and isMandatoryConst for a text viewed where it lies.
    std::uint16_t liftString(std::string_view text, linear::LinearProgram& program);
    bool isMandatory(std::string_view name) const;
    std::uint16_t referenceWord(std::string_view text, const linear::LinearProgram& program,
                                const SymbolTable& symbols);
    std::uint16_t inlineWord(std::string_view text);
    // What the words of a field need of its description, read from its texts once per description.
    struct FieldKind {
        const schema::ParamDef* def = nullptr;  // null: no description
        bool string = false;                    // type "string"
        bool inlineValue = false;               // type "value" without references: the number is the word
        bool tableValue = false;                // type "ref" or "array", or "value" with references
        bool enumValue = false;                 // type "enum" naming its enum type
    };
    static FieldKind fieldKind(const schema::ParamDef* def);
    // The word of a value that is not a list, for a field of this kind.
    std::uint16_t scalarWord(std::string_view value, const FieldKind& kind, linear::LinearProgram& program,
                             const SymbolTable& symbols);
    std::uint16_t base(const char* key, std::uint16_t fallback) const;
    // The words of an encoded value for a field of this kind.
    void appendWords(std::vector<std::uint16_t>& out, std::string_view value, const FieldKind& kind,
                     linear::LinearProgram& program, const SymbolTable& symbols);
    // A name's position in one of the program's two tables, and its entry; through the hash
    // index when the program is the one linearize() is building.
    std::optional<std::uint16_t> position(const IndexMap& table, std::string_view key) const;
    void setPosition(IndexMap& table, const std::string& key, std::uint16_t position);
    // The string globals of the graph, and no literal yet.
    void resetStringPools(const cfg::Graph& graph);
    void collectTableLiterals(const cfg::Graph& graph, std::set<std::string>* strings,
                              std::set<std::string>* numbers) const;
    // orderGlobals with the numeric keys already collected.
    std::vector<GlobalEntry> orderGlobals(const cfg::Graph& graph, const std::set<std::string>& numbers) const;
    void checkTableSizes(const linear::LinearProgram& program);
    void appendUserGlobal(const std::string& name, const cfg::VarDef& var, linear::LinearProgram& program);
    // collectLiteralFromValue with either set left out (null).
    static void collectLiteral(const std::string& valueText, std::set<std::string>* numbers,
                               std::set<std::string>* strings);
    // `release`: the graph's chains, when each goes once linearized.
    Result<linear::LinearProgram, Diagnostics> linearizeGraph(const cfg::Graph& graph, const SymbolTable& symbols,
                                                              std::vector<cfg::ChainGraph>* release);
    void report(const std::string& message);

    const schema::Schema* m_schema;
    const linear::CompiledScripts* m_compiledScripts;
    // Nodes look their block up several times each.
    std::optional<schema::SchemaIndex> m_schemaIndex;
    // The device-number bases the schema's binary format gives, read once.
    std::uint16_t m_localConstBase = linear::LOCAL_CONST_BASE;
    std::uint16_t m_globalBase = linear::GLOBAL_BASE;
    std::uint16_t m_constBase = linear::CONST_BASE;
    // Hash look-ups of the name tables of the program linearize() is building: the ordered maps
    // stay the record, these answer the many look-ups of the chains.
    struct TableIndex {
        const linear::LinearProgram* program = nullptr;
        linear::NamePositions consts;
        linear::NamePositions globals;
    };
    TableIndex m_tables;
    // The words of the values of each enum asked for so far: enum name -> index in m_enumWords.
    const linear::NamePositions* enumWords(const std::string& enumType) const;
    mutable linear::NamePositions m_enumNumbers;
    mutable std::vector<linear::NamePositions> m_enumWords;
    // Value text of each string cell in the constant table to its position.
    std::map<std::string, std::uint16_t, std::less<>> m_constValueIndex;
    std::set<std::string> m_stringLiterals;
    std::set<std::string, std::less<>> m_stringGlobals;

    Diagnostics m_diagnostics;
    MessageContext m_context;
    // What the collection and the words need of one field name of a block, made once per block
    // for every name of its field order and of its descriptions.
    struct FieldRule {
        std::string_view name;
        const schema::ParamDef* def = nullptr;  // the block's description of the name; null: none
        FieldKind kind;                         // of def
        int order = -1;                         // first place in the block's field order; -1: not listed
        bool stringType = false;                // def's type is "string"
        bool collected = false;                 // def takes part in the general collection rule
        bool notNumber = false;                 // def's values never become numeric keys
    };
    struct BlockFields {
        std::vector<FieldRule> rules;
        IdTable names;  // name -> index in `rules`
        // The block's opcode, read from its id once: UNREAD, or NO_OPCODE when the id does not
        // read (each node of the block then reports it).
        static constexpr int UNREAD = -2;
        static constexpr int NO_OPCODE = -1;
        mutable int opcode = UNREAD;
        // The rules and the field order of the last node of the block met: the nodes of a block
        // nearly always have the same parameter names, so the next one usually takes them as
        // they are. The names are copies: the graph's chains go as they are linearized.
        struct Field {
            std::uint32_t param = 0;          // place in the node's parameters
            const FieldKind* kind = nullptr;  // null: no description
        };
        struct Shape {
            std::vector<std::string> names;        // the node's parameter names, in their order
            std::vector<const FieldRule*> rules;   // of each name; null: the block has no such name
            std::vector<Field> fields;             // the order the words are written in
        };
        mutable Shape last;

        const FieldRule* find(std::string_view name) const;
    };
    const BlockFields& blockFields(const schema::BlockDef& block) const;
    // The shape of a node of this block: its rules by parameter and its field order.
    static const BlockFields::Shape& nodeShape(const BlockFields& known, const cfg::Node& node);
    mutable std::unordered_map<const schema::BlockDef*, BlockFields> m_blockFields;
    // The words of the action being made: its record then gets them in one allocation of their size.
    std::vector<std::uint16_t> m_words;
    // The trigger's parameters in their order, and which of them are placed.
    std::vector<std::size_t> m_triggerEntries;
    std::vector<char> m_triggerPlaced;
    std::vector<std::pair<int, std::size_t>> m_triggerRepeated;
    // The working lists of one chain, by id number, kept from chain to chain for their storage.
    struct ChainWork {
        std::vector<std::uint32_t> thenTargets;
        std::vector<std::uint32_t> elseTargets;
        std::vector<std::uint32_t> nextTargets;
        std::vector<std::uint32_t> queue;
        std::vector<char> visited;
        std::vector<std::uint32_t> order;
        std::vector<std::size_t> actionOf;
        // A nop that emitted nothing, by id text -> the id its jumps go to, and the same by id
        // number (NO_ID: not such a nop), filled only when the chain has one.
        ast::SortedNameMap<std::string> aliases;
        std::vector<std::uint32_t> passOn;
        std::vector<std::size_t> metInWalk;  // by place in `aliases`
    };
    static void actionOrder(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, ChainWork& work);
    // Where the nops without an action pass their jumps on, into `work.aliases` and `work.passOn`.
    static void passOnNops(const cfg::ChainIndex& index, ChainWork& work);
    // A successor slot to patch for each edge of the chain whose source has an action, its target
    // passed on by `work.passOn`.
    static void recordPendingJumps(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, const ChainWork& work,
                                   std::vector<linear::PendingJump>& jumps);
    // computeRPO's answer from the order actionOrder left in `work`.
    static void orderIds(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, const ChainWork& work,
                         std::vector<std::string>& ids);
    ChainWork m_chainWork;
    // The index of the chain being made, rebuilt in place for each chain.
    cfg::ChainIndex m_chainIndex;
    const cfg::Node* m_node = nullptr;
    // The number (from 1) of the chain being made, for the messages of the image's counts, and
    // whether a count has passed its limit: the linearizer then stops.
    std::size_t m_chainNumber = 1;
    bool m_limitPassed = false;
};

}  // namespace stvcc::adapters
