// Applying a run's local-constant catalogue to its schema, with the warnings of an unusable found one.
#include "stvcc/cli/road/LocalConsts.h"

#include <filesystem>
#include <optional>

#include "stvcc/cli/road/ConfigResolver.h"
#include "stvcc/cli/road/FileIo.h"
#include "stvcc/cli/road/PathRoles.h"
#include "stvcc/io/BoundedJson.h"

namespace {

using stvcc::adapters::config::ConfigResolver;
using stvcc::adapters::config::ConfigResolverOptions;

// A discovered catalogue that exists but cannot be used is skipped, but never silently: the user
// may believe its constants are in force.
bool warnIfUnusable(const std::string& path, stvcc::ICompileSink& sink) {
    std::error_code error;
    // True from this function means that a warning was given and the file must not be loaded. A
    // missing file gives false with no warning, which can happen because resolveLocalConst does
    // not check the path beside the schema.
    if (!std::filesystem::exists(path, error)) {
        return false;
    }
    std::string text;
    try {
        text = readFile(path);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it is passed on; this handler must
        // come first because bad_alloc is itself a std::exception.
        throw;
    } catch (const std::exception&) {
        sink.message("warning: the localConst.json this run found, " + path +
                     ", cannot be read; its local constants are ignored");
        return true;
    }
    const stvcc::io::DocumentRead read = stvcc::io::readBoundedDocument(std::move(text));
    if (read.outcome == stvcc::io::JsonRead::Outcome::Malformed) {
        sink.message("warning: the localConst.json this run found, " + path +
                     ", is not valid JSON; its local constants are ignored");
        return true;
    }
    // Reached by a document refused for a reason other than malformed JSON; the reader's own words
    // fill the brackets.
    if (!read.ok()) {
        sink.message("warning: the localConst.json this run found, " + path + ", cannot be used (" + read.problem +
                     "); its local constants are ignored");
        return true;
    }
    const stvcc::json::Value document = read.document.root();
    // A root that is not an object, such as an array, becomes nullopt here and shares the warning
    // for a missing or non-object member.
    const std::optional<stvcc::json::Value> catalogue = document.isObject() ? document.find("localConst") : std::nullopt;
    if (!catalogue || !catalogue->isObject()) {
        sink.message("warning: the localConst.json this run found, " + path +
                     ", has no \"localConst\" object; its local constants are ignored");
        return true;
    }
    return false;
}

}  // namespace

LocalConstsApplied applyLocalConsts(const stvcc::adapters::SchemaLoader& loader, stvcc::schema::Schema& schema,
                                    const LocalConstSource& source, stvcc::ICompileSink& sink, stvcc::RunPaths& paths) {
    // The natives path stays empty because only resolveLocalConst is called on this resolver.
    const ConfigResolver resolver(
        ConfigResolverOptions{source.executableDir, source.schemaPath, source.localConstPath, ""});
    const auto resolved = resolver.resolveLocalConst();
    if (!resolved.isOk()) {
        sink.message("Error: " + resolved.error());
        return {false, resolved.error()};
    }
    const auto& file = resolved.value();
    if (file.path.empty()) {
        return {};
    }
    // Recorded before any constant of the file reaches the schema, so an observer that objects
    // stops the run with the schema untouched by it.
    paths.use(file.path, file.explicitlyNamed ? ROLE_LOCAL_CONST : ROLE_FOUND_LOCAL_CONST);
    if (paths.refused()) {
        return {false, ""};
    }
    // A named file skips warnIfUnusable: a failure of the checked load ends the run with goOn
    // false, whereas an unusable found file below costs only a warning.
    if (file.explicitlyNamed) {
        const auto applied = loader.loadLocalConstsChecked(file.path, schema);
        if (!applied.isOk()) {
            const std::string message = "--local-const: " + file.path + ": " + applied.error();
            sink.codedMessage("Error: " + message, stvcc::Diagnostic(stvcc::Severity::Error, LOCAL_CONST_FILE_CODE,
                                                                     message, stvcc::DiagnosticCategory::Schema));
            return {false, message};
        }
        sink.progress("  LocalConst: " + file.path + " (" + std::to_string(applied.value()) + " constants)");
        return {};
    }
    if (!warnIfUnusable(file.path, sink)) {
        const stvcc::Diagnostics skipped = loader.loadLocalConsts(file.path, schema);
        // Diagnostics of the lenient load are reported under an empty header and the run goes on.
        if (!skipped.empty()) {
            sink.report("", skipped);
        }
    }
    sink.progress("  LocalConst: " + file.path);
    return {};
}
