// Fuzz target of the extract scan's reading of main.p and of stub synchronisation: the manifest
// reader with its parameter-list locator, the splices, the handles block and the start() line.
// The input is the text of main.p, optionally followed by "\n@@manifest@@\n" and the worker's
// manifest; without one, a manifest naming the project's handlers on every line is made up.
//
//   scripts/build.sh fuzz && build/fuzz/qorcc_stub_sync_fuzzer -dict=tests/fuzz/qorcc/stubs.dict \
//       <copy of tests/fuzz/qorcc/stubs-corpus>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qorcc/domain/HandlesCheatSheet.h"
#include "qorcc/domain/StartSubscription.h"
#include "qorcc/infrastructure/ExtractManifest.h"
#include "qorcc/usecases/SyncStubsUseCase.h"
#include "qorcc/wire/ScriptSymbolsJson.h"
#include "qorcc/wire/SyncChangesJson.h"

namespace {

using namespace qorcc;

void check(bool condition) {
    if (!condition) std::abort();
}

const char* const kNames[] = {"start", "onLive", "onArchive", "report", "onIgn"};

domain::Project makeProject() {
    using T = domain::SignatureArgType;
    domain::Project project;
    project.configName = "Cfg";
    domain::ConfigField period;
    period.name = "period";
    project.configFields = {period};
    project.liveData = domain::Archive{"Live", "", {}, "onLive"};
    project.archive = domain::Archive{"trips", "", {period}, "onArchive"};
    project.endpoints = {{"onLive", {}},
                         {"onArchive", {}},
                         {"report", {{T::FST_ARRAY, "data"}, {T::FST_CELL, "size"}}},
                         {"onIgn", {{T::FST_FLOAT, "v"}}}};
    project.subscriptions = {{"io/ign", "onIgn"}};
    return project;
}

std::string madeUpManifest(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    nlohmann::json functions = nlohmann::json::array();
    for (std::size_t line = 0; line <= std::min<std::size_t>(lines + 1, 40); ++line) {
        const char* name = kNames[line % 5];
        functions.push_back({{"name", name}, {"line", line}, {"params", {{{"name", "a"}, {"type", "cell"}}}}});
    }
    return nlohmann::json{{"publicFunctions", functions}}.dump();
}

// Whether every byte of `text` is in `result`, in its order.
bool keepsEveryByte(std::string_view text, std::string_view result) {
    std::size_t found = 0;
    for (char c : result) found += found < text.size() && c == text[found];
    return found == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n@@manifest@@\n";
    const std::size_t cut = input.find(kSeparator);
    const std::string_view text = input.substr(0, cut);
    const std::string manifest =
        cut == std::string_view::npos ? madeUpManifest(text) : std::string(input.substr(cut + kSeparator.size()));

    ports::PawnScanResult scanned;
    try {
        scanned = infrastructure::readExtractManifest(manifest, text);
    } catch (const ports::PawnCompilerError&) {
        return 0;
    }
    for (const domain::PublicFunction& function : scanned.symbols.publicFunctions) {
        const domain::ParamListSpan& span = function.paramListSpan;
        if (!domain::isLocated(span)) continue;
        check(span.byteStart <= span.byteEnd && span.byteEnd < text.size());
        check(text[span.byteStart - 1] == '(' && text[span.byteEnd] == ')');
        check(span.startLine <= span.endLine);
    }
    (void)wire::scriptSymbolsToJson(scanned.symbols).dump();

    const domain::Project project = makeProject();
    usecases::SyncStubsInput request;
    request.project = &project;
    request.mainPContent = std::string(text);
    request.symbols = &scanned.symbols;
    const usecases::SyncStubsResult result = usecases::SyncStubsUseCase().run(request);
    check(result.ok);
    (void)wire::syncChangesToJson(result.changes).dump();
    // Rewritten lists and an old handles block are replaced on purpose; everything else stays.
    if (result.changes.updates.empty() && text.find(domain::kCheatSheetMarker) == std::string_view::npos) {
        check(keepsEveryByte(text, result.mainPContent));
    }

    const std::string subscribed = domain::ensureStartSubscribes(text, "cb", 10000, domain::LineEnding::LF);
    check(subscribed == text || (subscribed.size() > text.size() && keepsEveryByte(text, subscribed)));
    if (const auto replaced = domain::replaceCheatSheetBlock(text, "// ---- Persisted handles\n")) {
        check(replaced->find(domain::kCheatSheetMarker) != std::string::npos);
    }
    return 0;
}
