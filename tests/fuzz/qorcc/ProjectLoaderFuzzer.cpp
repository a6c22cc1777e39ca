// Fuzzes the project file loader with arbitrary text, and the validation, the include
// generator and the diagnostic documents behind it.
// Build: scripts/build.sh fuzz, then run build/fuzz/qorcc_project_loader_fuzzer tests/fuzz/qorcc/corpus
#include <cstddef>
#include <cstdint>
#include <string>

#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace {

// Loads only from text; any read is a fault of the harness.
class NoFileSystem : public qorcc::ports::IFileSystem {
public:
    std::vector<std::uint8_t> readBytes(const std::filesystem::path&) override { __builtin_trap(); }
    std::string readText(const std::filesystem::path&) override { __builtin_trap(); }
    void writeBytes(const std::filesystem::path&, const std::vector<std::uint8_t>&) override { __builtin_trap(); }
    bool exists(const std::filesystem::path&) const override { __builtin_trap(); }
    std::filesystem::path mkdtemp(const std::filesystem::path&, std::string_view) override { __builtin_trap(); }
    void rename(const std::filesystem::path&, const std::filesystem::path&) override { __builtin_trap(); }
    void removeAll(const std::filesystem::path&) noexcept override { __builtin_trap(); }
    void removeAbandoned(const std::filesystem::path&, std::string_view) noexcept override { __builtin_trap(); }
};

// Every diagnostic must print as a document: a text that is not valid UTF-8 throws here.
void print(const std::vector<qorcc::domain::Diagnostic>& diagnostics) {
    for (const auto& diagnostic : diagnostics) (void)qorcc::wire::diagnosticToJson(diagnostic).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    NoFileSystem fileSystem;
    qorcc::ports::LoadResult loaded;
    try {
        loaded = qorcc::infrastructure::JsonProjectLoader(fileSystem).loadFromJson(text, "fuzz/tw_project.json");
    } catch (const qorcc::ports::JsonParseError& error) {
        // The documented refusals; their text reaches a document too.
        qorcc::domain::Diagnostic diagnostic;
        diagnostic.message = error.what();
        print({diagnostic});
        return 0;
    }
    print(loaded.diagnostics);
    const auto validated = qorcc::usecases::ValidateProjectUseCase().validate(loaded.project);
    print(validated.diagnostics);
    const std::string include = qorcc::infrastructure::CppCodeGenerator().generateProjectInc(validated.project);
    if (include.size() < 3 || include.compare(include.size() - 3, 3, "}\n\n") != 0) __builtin_trap();
    return 0;
}
