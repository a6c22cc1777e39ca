// --to-tws: reading the container, syncing its scripts from <name>.p files, refusals, writing it back.
#include "stvcc/cli/ContainerUpdate.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>
#include <vector>

#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/FileReplacement.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/road/ContainerInput.h"
#include "stvcc/container/TwsPlaintext.h"
#include "stvcc/container/TwsScriptSync.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/io/BoundedJson.h"
#include "stvcc/schema/SchemaLoader.h"

namespace fs = std::filesystem;

namespace {

// Returns the exit status, so a refusal is a single return statement at the caller.
int fail(const std::string& message, stvcc::ICompileSink& sink) {
    sink.message("Error: " + message);
    return 1;
}

// The directory given by the user wins; otherwise it is the container's own, "work" for
// "work/prog.tws" and "." for a bare "prog.tws".
std::string scriptsDirectory(const Options& options) {
    if (!options.scriptsFrom.empty()) {
        return options.scriptsFrom;
    }
    const std::string parent = fs::path(options.input).parent_path().string();
    return parent.empty() ? "." : parent;
}

// The JSON the container is written as holds UTF-8 only, so its writer would reject the text.
bool holdsUtf8(const std::string& text) {
    // The JSON library's default dump is strict and throws a type_error on invalid UTF-8, so a
    // trial dump answers the question by the writer's own rule.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// A script file in another encoding (Windows-1251, say) is named before the writer would refuse
// the whole document in its own words.
bool refuseNonUtf8Scripts(const nlohmann::json& document, const stvcc::adapters::tws::ScriptSyncResult& sync,
                          stvcc::ICompileSink& sink) {
    std::vector<std::string> files;
    // Indexing a const document does not create a missing key, so "vars" has to exist; the caller
    // comes here after the sync has seen a script variable.
    for (const auto& entry : document["vars"]) {
        const auto type = entry.find("type");
        const auto name = entry.find("name");
        const auto value = entry.find("value");
        // find gives end() on a value that is not an object, so the lookups above may come before
        // this test. Entries that are not scripts, lack a string name or value, or hold valid
        // UTF-8 are passed over.
        if (!entry.is_object() || type == entry.end() || *type != "script" || name == entry.end() ||
            !name->is_string() || value == entry.end() || !value->is_string() ||
            holdsUtf8(value->get_ref<const std::string&>())) {
            continue;
        }
        // A bad text is reported when an update of that name exists, since then there is a file to
        // point to. Without one it is left to the writer's own failure later on. The break gives
        // an entry one line at most.
        for (const auto& update : sync.updates) {
            if (update.name == *name) {
                files.push_back("  script '" + update.name + "' <- " + update.path);
                break;
            }
        }
    }
    if (files.empty()) {
        return false;
    }
    sink.message(std::string("Error: refusing to update the container - ") +
                 (files.size() == 1 ? "a script file is" : "script files are") + " not UTF-8 text:");
    for (const std::string& file : files) {
        sink.message(file);
    }
    sink.message("note: a container holds its scripts as UTF-8; save the file as UTF-8 and run again");
    return true;
}

// The names --to-twc gives the scripts: its program names, read with the schema it reads with.
std::map<std::string, std::string> scriptFileNames(const nlohmann::json& document) {
    // The parser gets a pointer to this local schema, so the schema must live until the names are
    // returned. No key is passed, as the document is already decrypted.
    auto schema = stvcc::adapters::SchemaLoader().loadBuiltIn();
    if (!schema.isOk()) {
        // With no names to offer, the sync goes on with an empty map.
        return {};
    }
    return stvcc::adapters::TwsToAstParser(&schema.value(), nullptr).scriptProgramNames(document);
}

// A script edited under one name and left behind under the other is not guessed at.
bool refuseConflicts(const stvcc::adapters::tws::ScriptSyncResult& sync, stvcc::ICompileSink& sink) {
    if (sync.conflicts.empty()) {
        return false;
    }
    // Neither file is chosen, because picking one could drop an edit made in the other; both paths
    // are shown for the user to decide.
    sink.message(std::string("Error: refusing to update the container - ") +
                 (sync.conflicts.size() == 1 ? "a script has" : "scripts have") + " two source files that differ:");
    for (const auto& conflict : sync.conflicts) {
        sink.message("  script '" + conflict.name + "': " + conflict.path + " and " + conflict.otherPath);
    }
    sink.message("note: --to-twc writes a script as <its name in the program text>.p; keep the file you edited and "
                 "remove the other");
    return true;
}

}  // namespace

int runContainerUpdate(const Options& options, const stvcc::ScriptKeySelection& key, stvcc::PathLedger& ledger,
                       stvcc::ICompileSink& sink) {
    // Empty when -o is missing, because this mode has no default output.
    const std::string output = effectiveOutputPath(options);
    if (output.empty()) {
        return fail("--to-tws requires -o <file> (the derived name would be the input itself)", sink);
    }
    const std::string directory = scriptsDirectory(options);
    std::error_code error;
    // The error_code overload reports a failed lookup without throwing, and such a failure is
    // refused like a path that is no directory.
    if (!fs::is_directory(directory, error) || error) {
        return fail(directory + " is not a directory to read scripts from", sink);
    }
    sink.progress("Updating TWS container:");
    sink.progress("  Input: " + options.input);
    sink.progress("  Scripts: " + directory);
    sink.progress("  Output: " + output);

    // No schema is needed here, as the container is decrypted to plain JSON and not turned into a
    // program. The reader is kept, since its error, decrypt status and payload form are asked for
    // below.
    stvcc::adapters::TwsToAstParser reader(nullptr, key.key.data());
    nlohmann::json document = reader.decryptToJson(options.input);
    const stvcc::io::JsonRelease release(document);
    // An empty list or object holds nothing to update: it is no container document.
    if (document.is_null() || (document.is_structured() && document.empty())) {
        sink.message("Error reading TWS: " + reader.lastError());
        reportScriptKeyHint(reader.decryptStatus(), key, sink);
        return 1;
    }
    // Decided before the scripts are looked at: an encrypted input would come out open, so the
    // user has to agree to that with --plaintext.
    if (reader.payloadForm() == stvcc::TwsPayloadForm::Encrypted && !options.plaintext) {
        sink.message("Error: " + options.input + " is encrypted, and this can only write it back open");
        sink.message("note: both Configurators read an open text-JSON .tws, but their encrypted branch expects Qt "
                     "Binary JSON, which stvcc does not write");
        sink.message("note: pass --plaintext to write the container open anyway");
        return 1;
    }

    // The sync works on the very document that is serialized at the end. It is also given the
    // names --to-twc uses, so that a script file written by that command can be found again.
    const stvcc::adapters::tws::ScriptSyncResult sync =
        stvcc::adapters::tws::syncScriptVars(document, directory, scriptFileNames(document));
    // From here the refusals go from the general to the particular: no scripts, no source, two
    // sources, wrong encoding. They come before the ledger and the output are touched, so a
    // refused update leaves the old file in place.
    if (!sync.sawScriptVar) {
        return fail(options.input + " declares no script variables; there is nothing to update in it", sink);
    }
    if (!sync.problems.empty()) {
        sink.message(std::string("Error: refusing to update the container - ") +
                     (sync.problems.size() == 1 ? "a script has" : "scripts have") + " no source to read:");
        for (const auto& problem : sync.problems) {
            // The path is left out when the problem has none.
            sink.message("  script '" + problem.name + "'" + (problem.path.empty() ? "" : " <- " + problem.path) + ": " +
                         problem.message);
        }
        sink.message("note: every script variable is read from <name>.p in " + directory +
                     "; name another directory with --scripts-from");
        return 1;
    }
    if (refuseConflicts(sync, sink)) {
        return 1;
    }
    if (refuseNonUtf8Scripts(document, sync, sink)) {
        return 1;
    }
    // A script file is reserved even if its text is unchanged, because it was read as a source and
    // the output must not land on it.
    for (const auto& update : sync.updates) {
        ledger.reserve(update.path, ROLE_SCRIPT_READ);
        sink.message("note: script '" + update.name + "' <- " + update.path + (update.changed ? "" : " (unchanged)"));
    }
    // Has to follow the loop above, or an output or log that names one of the script files would
    // not be noticed.
    if (refuseLogClash(options, ledger, sink) || refuseOutputClash(output, ledger, sink)) {
        return 1;
    }
    std::string text;
    // The encoding check above covers scripts with an update; other strings of the document are
    // first tested here, by the serializer itself.
    try {
        text = stvcc::serializeTwsPlaintext(document);
    } catch (const nlohmann::json::exception&) {
        // Only text that is not UTF-8 has no JSON form.
        return fail("the updated container cannot be written as JSON: it holds text that is not UTF-8", sink);
    }
    // The result is an error text, and an empty one means success.
    const std::string written = stvcc::writeFileReplacing(output, text);
    if (!written.empty()) {
        return fail(written, sink);
    }
    // Standard output gets the path alone, after the file has been replaced; the notes and errors
    // go through the sink.
    std::cout << output << "\n";
    return 0;
}
