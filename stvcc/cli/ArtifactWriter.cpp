// Writing a compile run's planned artifacts: payloads built, every file written beside its target first.
#include "stvcc/cli/ArtifactWriter.h"

#include <iostream>

#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/FileReplacement.h"
#include "stvcc/cli/ServerPayload.h"
#include "stvcc/text/Cp1251.h"

namespace {

// Counted in Windows-1251, where a Cyrillic letter takes one byte and not the two it has in UTF-8.
constexpr std::size_t MAX_ALGORITHM_NAME_BYTES = 8;

// Turns a failed replacement into the text of the error. The failure's index counts the pending
// files, which were made from the plan one for one and in its order, so the same index finds the
// path here.
std::string failureMessage(const stvcc::ReplacementFailure& failure, const std::vector<PlannedArtifact>& plan) {
    using Stage = stvcc::ReplacementFailure::Stage;
    const std::string& target = plan[failure.index].path;
    switch (failure.stage) {
        case Stage::Write: return "Cannot write file: " + target + ": " + failure.detail;
        case Stage::Rename: return "Cannot replace file: " + target + ": " + failure.detail;
        // This detail is passed on alone, without the target's path put in front of it.
        case Stage::Destination: return failure.detail;
        case Stage::Claim:
            if (!failure.detail.empty()) {
                return "Cannot write file: " + target + ": " + failure.detail;
            }
            return "Cannot write file: " + target + ": every temporary name beside it is taken (" + target +
                   ".stvcc-new and -1 to -63)";
        default: return "Cannot create file: " + target + ": " + failure.detail;
    }
}

}  // namespace

bool writeArtifacts(const std::vector<std::uint8_t>& image, const Options& options,
                    const stvcc::ScriptKeySelection& keySelection, const std::string& programName) {
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> enc;
    // The raw payload is built even when the encrypted one alone was asked for, because the
    // encryption below takes it as input. A run with no server target skips this and needs no
    // algorithm name.
    if (options.emits(EmitTarget::ServerRaw) || options.emits(EmitTarget::ServerEnc)) {
        const std::string name = deriveAlgorithmName(options, programName);
        if (name.empty()) {
            std::cerr << "Error: a server artifact needs an algorithm name; pass --algorithm-name\n";
            return false;
        }
        // A long name is a warning, not a refusal: the run goes on and the full name is handed to
        // the payload builder.
        if (stvcc::utf8ToCp1251(name).size() > MAX_ALGORITHM_NAME_BYTES) {
            std::cerr << "warning: algorithm name '" << name << "' is truncated to 8 bytes in the server trailer\n";
        }
        stvcc::ServerPayloadOptions payloadOptions;
        payloadOptions.algorithmName = name;
        payloadOptions.fill = options.deterministicFill ? stvcc::PayloadFill::Deterministic : stvcc::PayloadFill::Random;
        auto built = stvcc::buildServerRaw(image, payloadOptions);
        if (!built.isOk()) {
            std::cerr << "Error: " << built.error() << "\n";
            return false;
        }
        raw = std::move(built.value());
    }
    if (options.emits(EmitTarget::ServerEnc)) {
        auto encrypted = stvcc::encryptServerPayload(raw, keySelection.key.data());
        if (!encrypted.isOk()) {
            std::cerr << "Error: " << encrypted.error() << "\n";
            return false;
        }
        enc = std::move(encrypted.value());
    }

    // The pending files are filled in plan order, and both the failure message and the final
    // listing rely on the two lists sharing their indices.
    const std::vector<PlannedArtifact> plan = planArtifacts(options);
    std::vector<stvcc::PendingFile> files;
    files.reserve(plan.size());
    for (const PlannedArtifact& artifact : plan) {
        // Binding a reference avoids a copy of the payload while choosing it; the three operands
        // are lvalues of one type, so no temporary is made. The copy into the file's string comes
        // on the next line.
        const std::vector<std::uint8_t>& bytes =
            artifact.kind == EmitTarget::ServerEnc ? enc : artifact.kind == EmitTarget::ServerRaw ? raw : image;
        files.push_back(stvcc::PendingFile{artifact.path, std::string(bytes.begin(), bytes.end()), false});
    }
    // Up to here no target has been touched, so an error while building or encrypting a payload
    // leaves the disk as it was.
    const stvcc::ReplacementFailure failure = stvcc::replaceFiles(files);
    if (failure.failed()) {
        std::cerr << "Error: " << failureMessage(failure, plan) << "\n";
        return false;
    }
    // Paths are printed after the replacement has succeeded, so a path on standard output stands
    // for a file that was written.
    for (std::size_t index = 0; index < plan.size(); ++index) {
        if (options.verbose) {
            std::cout << "Output: " << plan[index].path << " (" << files[index].content.size() << " bytes)\n";
        } else {
            std::cout << plan[index].path << "\n";
        }
    }
    return true;
}
