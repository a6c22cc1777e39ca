// Reading the step elements of an editor graph into program steps.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/FloatFields.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/Document.h"
#include "stvcc/schema/Schema.h"

// Reading of an editor graph's step elements into program steps: blocks, branches and jumps as
// they are, loops lowered to labelled steps and gotos.
namespace stvcc::adapters::editor {

// Error: a label is left at the end of a step list and there is no anchor block to carry it.
inline constexpr int NO_ANCHOR_CODE = 512;
// Warning: such a label is carried by an anchor block other than "nop".
inline constexpr int ANCHOR_FALLBACK_CODE = 513;
// Step lists nest no deeper than program text may (the parser's limit).
inline constexpr int MAX_STEP_NESTING = 200;

// The labels taken in one chain. The import seeds it with every label the chain's elements
// carry before it reads them, so a generated label never repeats one of the document's.
struct LabelTracker {
    std::set<std::string> used;

    // `name` when it is free, else the first free of name_2, name_3, ...; the answer is taken.
    std::string reserve(const std::string& name);

private:
    // The last suffix handed out per name: every smaller one is taken already.
    std::unordered_map<std::string, std::uint64_t> m_lastSuffix;
};

// The members of a step element the readers look at, found in one walk over its members; of a
// repeated name the last counts, as find takes it.
struct ElementMembers {
    std::optional<json::Value> block, loop, label, thenBranch, elseBranch, xui;

    explicit ElementMembers(const json::Value& element);
    // As optionalString(element, "label", path).
    std::optional<std::string> labelText(const JsonPath& path) const;
    // As parseXui(element, path).
    std::optional<ast::UiMetadata> placement(const JsonPath& path) const;
};

// What each field of each block takes as numbers, asked of the schema once per block and field
// for a whole document: the schema's answer costs many times a lookup here. The schema must
// outlive it.
class BlockNumberFields {
public:
    explicit BlockNumberFields(const schema::Schema& schema) : m_schema(schema) {}

    // As blockNumberFields(schema, block); valid while this lives.
    NumberFieldOf of(const std::string& block);

private:
    using Fields = std::unordered_map<std::string, NumberField>;
    struct Block {
        const schema::Schema* schema;
        const std::string* name;
        Fields fields;
    };
    const schema::Schema& m_schema;
    // Nodes of an unordered map stay where they are, so the functions handed out may point at them.
    std::unordered_map<std::string, Block> m_blocks;
};

// The loop whose body is being read.
struct FromEditorLoopCtx {
    std::string headerLabel;
    std::string endLabel;
    // Label of a do-while's condition step: the document's, or one made when a continue needs it.
    std::string continueLabel;
    std::string kind;
    // A break inside the body jumped to endLabel, so the label must be placed after the loop.
    bool endLabelUsed = false;
};

// Every "label" of the block and goto elements of a step list, at any depth, into the tracker.
void seedDocumentLabels(const json::Value& elements, LabelTracker& tracker);

// Appends the steps of `elements` (a step list as the document walks it) to `out`. `counter`
// numbers the chain's generated loops; `loop` is the enclosing loop (null outside loops);
// `anchors` names the blocks that may carry a label left at the end of a list; `schema` serves
// the inline integer checks. `path` is the JSON path of `elements` for shape errors, which are
// thrown as DocumentShapeError. `numberFields`, when given, keeps what the schema said of the
// blocks' fields from one call to the next.
void convertEditorStepsImpl(const json::Value& elements, std::vector<ast::Step>& out,
                            std::vector<Diagnostic>& diagnostics, int& counter, LabelTracker& tracker,
                            FromEditorLoopCtx* loop, const std::vector<std::string>& anchors,
                            const schema::Schema& schema, const JsonPath& path = "steps",
                            BlockNumberFields* numberFields = nullptr);

// The steps loops and jumps are read as.
// A step of the block carrying the label.
ast::Step labelledStep(std::string block, std::string label);
// A "nop" jumping to the label.
ast::Step jumpStep(std::string target);
// Appends a loop's body with the header label on its first step; a step with a label of its own
// keeps it and the header label goes on a "nop" in front of it.
void appendWithHeaderLabel(std::vector<ast::Step>& out, std::vector<ast::Step> body, const std::string& header);
// Closes an endless loop read into `out` (not empty) with a jump back to its header.
void closeEndlessLoop(std::vector<ast::Step>& out, const std::string& header);

// The placement of an element: none when it is no object or has no "x-ui".
std::optional<ast::UiMetadata> parseXui(const json::Value& element, const JsonPath& path = {});

// The schema's inline integer checks of a block's "value" at `path`.
void validateInlineValues(const std::string& block, const json::Value& value, const schema::Schema& schema,
                          std::vector<Diagnostic>& diagnostics, const JsonPath& path);
// The block's or trigger's "referenceHints" applied to its parameters (readReferenceHints).
void readHints(const json::Value& source, ast::ParamMap& params, const JsonPath& path);

}  // namespace stvcc::adapters::editor
