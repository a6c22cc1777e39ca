// Test helper: the configuration section and an editor document's "meta" as the documents write them.
#pragma once

#include <set>
#include <string>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/EditorJson.h"

namespace stvcc::adapters::editor::testing {

inline std::string configText(const ast::ConfigDecl& config) {
    json::JsonWriter out;
    writeConfig(out, config);
    return out.take();
}

// The object {"meta": ...}, or {} when the program has nothing for it.
inline std::string metaText(const ast::Program& program, const std::set<std::string>& inlinedConsts = {}) {
    json::JsonWriter out;
    out.beginObject();
    writeEditorMeta(out, program, inlinedConsts);
    out.endObject();
    return out.take();
}

}  // namespace stvcc::adapters::editor::testing
