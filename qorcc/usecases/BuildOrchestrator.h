// The build request and the orchestrator that turns one loaded project into its artifact.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "qorcc/domain/BuildArtifact.h"
#include "qorcc/domain/Project.h"
#include "qorcc/ports/IClock.h"
#include "qorcc/ports/ICodeGenerator.h"
#include "qorcc/ports/IDiagnosticsSink.h"
#include "qorcc/ports/IFileSystem.h"
#include "qorcc/ports/IPawnCompiler.h"
#include "qorcc/usecases/ServerInfoUseCase.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"

namespace qorcc::usecases {

struct BuildRequest {
    domain::Project project;
    std::filesystem::path mainPath;
    std::filesystem::path nativesPath;
    std::filesystem::path projectIncPath;  // empty: project.inc is not written back
    std::filesystem::path descPath;        // empty or missing: no descriptor
    std::filesystem::path binPath;
    std::filesystem::path amxPath;
    std::string buildId;
    std::vector<std::string> defines;
};

// Turns one loaded project into its artifact: validation, project.inc, the stack-estimate pass,
// the emitting pass, the header, and the artifact and image written through temporary copies
// beside their targets. Problems of the input, the worker and the files are diagnostics of the
// returned record; only unexpected failures throw.
//
// The ports are the caller's and must outlive the orchestrator.
class BuildOrchestrator {
public:
    BuildOrchestrator(ports::IFileSystem& fs, ports::IClock& clock, ports::IDiagnosticsSink& sink,
                      ports::IPawnCompiler& compiler, const ports::ICodeGenerator& generator,
                      const ServerInfoUseCase& serverInfo)
        : fs_(fs), clock_(clock), sink_(sink), compiler_(compiler), generator_(generator), serverInfo_(&serverInfo) {}
    // An artifact built through this one carries no identity.
    BuildOrchestrator(ports::IFileSystem& fs, ports::IClock& clock, ports::IDiagnosticsSink& sink,
                      ports::IPawnCompiler& compiler, const ports::ICodeGenerator& generator)
        : fs_(fs), clock_(clock), sink_(sink), compiler_(compiler), generator_(generator) {}

    // `cancel` may be null; it is read only between phases.
    domain::BuildArtifact build(const BuildRequest& request, const std::atomic<bool>* cancel);

private:
    ports::IFileSystem& fs_;
    ports::IClock& clock_;
    ports::IDiagnosticsSink& sink_;
    ports::IPawnCompiler& compiler_;
    const ports::ICodeGenerator& generator_;
    const ServerInfoUseCase* serverInfo_ = nullptr;
    ValidateProjectUseCase validator_;
    std::uint64_t buildCounter_ = 0;
};

// The diagnostic code of a failed pass's status.
std::string compileStatusCode(ports::CompileStatus status);

}  // namespace qorcc::usecases
