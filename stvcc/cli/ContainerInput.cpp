/*
 * Reads a container straight into a program with the run's schema and key; a failure is reported
 * here, so the caller has nothing left to print.
 */
#include "stvcc/cli/ContainerInput.h"

#include <iostream>

#include "stvcc/cli/Reporting.h"
#include "stvcc/container/ScriptKeyHint.h"
#include "stvcc/container/TwsToAstParser.h"

std::optional<ContainerProgram> readContainerInput(const stvcc::schema::Schema& schema,
                                                   const stvcc::ScriptKeySelection& key, const std::string& path) {
    stvcc::adapters::TwsToAstParser reader(&schema, key.key.data());
    auto result = reader.parseFile(path);
    if (!result.isOk()) {
        reportDiagnostics("Parse error:", result.error());
        // The decrypt status belongs to the read just made, so it is asked of the same reader
        // after parsing.
        stvcc::printScriptKeyHint(reader.decryptStatus(), key, std::cerr);
        return std::nullopt;
    }
    return ContainerProgram{std::move(result.value()), reader.diagnostics()};
}
