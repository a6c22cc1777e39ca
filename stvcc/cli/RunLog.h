// The run log that --log writes: compiler, input, standard error, image and how the run ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stvcc {

struct RunLogArtifact {
    std::string name;
    std::uint32_t checksum = 0;  // CRC-32 of the bytes; 0 above 0x7FFFFFFF bytes
    std::uint64_t size = 0;
};

// The facts of one run that --log writes: compiler, input, what went to standard error, the
// compiled image, and how the run ended.
class RunLog {
public:
    RunLog(std::string input, std::string compiler);

    void addArtifact(const std::string& name, const std::vector<std::uint8_t>& bytes);
    void setDiagnostics(std::string diagnostics);
    std::string render(std::int32_t exitStatus) const;

    const std::vector<RunLogArtifact>& artifacts() const { return m_artifacts; }

private:
    std::string m_input;
    std::string m_compiler;
    std::string m_diagnostics;
    std::vector<RunLogArtifact> m_artifacts;
};

// Writes the log text; an error text (without "Error: "), empty on success.
std::string writeRunLog(const std::string& path, const std::string& text);

}  // namespace stvcc
