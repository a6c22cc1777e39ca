#pragma once

#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/ports/ICfgLowering.h"

namespace stvcc::adapters::editor {

// Turns programs into the editor's documents. Keeps no state between calls apart from its two
// fields, so one converter serves any number of conversions.
class EditorGraphConverter {
public:
    EditorGraphConverter() = default;
    // The lowering belongs to the caller and must outlive every call that uses it.
    explicit EditorGraphConverter(ports::ICfgLoweringWithMappings* lowering) : m_lowering(lowering) {}

    void setAvailableAnchorBlocks(const std::vector<std::string>& blocks) { m_availableAnchorBlocks = blocks; }
    const std::vector<std::string>& availableAnchorBlocks() const { return m_availableAnchorBlocks; }
    ports::ICfgLoweringWithMappings* lowering() const { return m_lowering; }

    // The editor-graph document in flat mode: steps, labels and jumps as the program stores them.
    // Reports only trigger parameters the document cannot hold; a string that is not valid UTF-8
    // throws the JSON library's type error.
    std::string buildFlatGraph(const ast::Program& program, std::vector<Diagnostic>& diagnostics) const;

    // The read-only overview: one node per trigger and top-level step, "next" and "goto" edges.
    std::string buildReadonlyGraph(const ast::Program& program) const;

private:
    ports::ICfgLoweringWithMappings* m_lowering = nullptr;
    // The first name is the block of the anchor step the import appends for a trailing label.
    std::vector<std::string> m_availableAnchorBlocks{"nop", "return"};
};

}  // namespace stvcc::adapters::editor
