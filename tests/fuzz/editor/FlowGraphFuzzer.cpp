// Fuzzes the flow-graph reader with arbitrary text: it may refuse only through diagnostics, and a
// program it reads without error must write as a flow graph that reads back without error.
// Build: scripts/build.sh fuzz, then run build/fuzz/stvcc_flow_graph_fuzzer tests/fuzz/editor/flow-corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

using namespace stvcc;
using namespace stvcc::adapters::editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FlowGraphConverter converter(twc::testing::builtInSchema());
    const FromFlowGraphResult read = converter.fromFlowGraph(std::string(reinterpret_cast<const char*>(data), size));
    if (!read.ok) return 0;
    const ToFlowGraphResult written = converter.toFlowGraph(read.program);
    if (hasErrors(written.diagnostics) || !converter.fromFlowGraph(written.graphJson).ok) std::abort();
    return 0;
}
