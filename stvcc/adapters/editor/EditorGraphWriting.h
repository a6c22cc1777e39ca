// Writing the editor-graph document's text, with the chains' steps written by the mode's writer.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters::editor {

// One chain of the document as its steps writer sees it.
struct ChainWriting {
    json::JsonWriter& out;
    const ast::Chain& chain;
    std::size_t pageIndex;
    std::size_t chainIndex;
    const std::string& pageName;
    // The editor id of the chain's trigger, or null when it has none.
    const std::string* triggerId;
    // Constants written as literals: their reference hints are left out.
    const std::set<std::string>& inlinedConsts;
};

// Writes the chain object's members that sort before "trigger" (its name, its steps and whatever
// else the mode writes for the chain), in byte order of their keys.
using ChainStepsWriter = std::function<void(const ChainWriting& chain)>;

// The editor-graph document both modes write: root, program name and version, meta, pages and
// chains with their triggers, the constants written as literals dropped from the hints, written
// compactly as it goes. Triggers report into `diagnostics` before their chain's steps are written.
// `expectedBytes` is the text's likely size, reserved at once.
std::string writeEditorGraph(const ast::Program& program, std::vector<Diagnostic>& diagnostics,
                             const ChainStepsWriter& writeSteps, std::size_t expectedBytes);

}  // namespace stvcc::adapters::editor
