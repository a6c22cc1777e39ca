// Node ids of the flow-graph document and the edges waiting for their labels.
#include "stvcc/adapters/editor/FlattenCtx.h"

#include "stvcc/UiNodeId.h"

namespace stvcc::adapters::editor {

// The inserting call both tests an id and claims it for the document. If the id for key "3" is
// taken, the loop tries "3#1", then "3#2"; the result is remembered under the plain key "3".
std::string FlattenCtx::allocateNodeId(const std::string& key) {
    if (auto known = keyToId.find(key); known != keyToId.end()) return known->second;
    std::string id = makeUiNodeId(pageName, chainName, key);
    for (int n = 1; !usedIds.insert(id).second; ++n) {
        id = makeUiNodeId(pageName, chainName, key + "#" + std::to_string(n));
    }
    keyToId.emplace(key, id);
    return id;
}

std::string FlattenCtx::nodeIdOf(const ast::Step& step, const std::string& key) {
    // Reassigned steps are known by address, so pass the program's own step, not a copy.
    if (step.ui && reassignedIds.count(&step) == 0) return step.ui->id;
    return allocateNodeId(key);
}

std::string FlattenCtx::nodeIdOf(const ast::Trigger& trigger) {
    if (trigger.ui && reassignedIds.count(&trigger) == 0) return trigger.ui->id;
    return allocateNodeId("trigger");
}

}  // namespace stvcc::adapters::editor
