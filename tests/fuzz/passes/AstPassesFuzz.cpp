// Fuzzes the six AST passes and the pruning with every program text the parser accepts.
// Build: scripts/build.sh fuzz && cmake --build build/fuzz --target stvcc_passes_fuzz
//        build/fuzz/stvcc_passes_fuzz
#include <cstddef>
#include <cstdint>
#include <string>

#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace {

using stvcc::twc::testing::builtInSchemaWithCatalogue;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const stvcc::schema::Schema& schema = builtInSchemaWithCatalogue();
    auto parsed = stvcc::twc::TwcParser().parse(text, schema, nullptr, "fuzz.twc");
    if (!parsed.isOk()) {
        return 0;
    }
    stvcc::passes::AstPassResult result =
        stvcc::passes::runAstPasses(parsed.value(), schema, {stvcc::passes::PassRunMode::Server, true});
    // No include directories: includes given with a full path are still followed, as in a compile.
    stvcc::adapters::transformers::UnusedDeclarationsPass().prune(result.program, schema, {}, {});
    return 0;
}
