// The run log that --log writes, rendered and written.
#include "stvcc/cli/RunLog.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "stvcc/container/Crc32.h"

namespace stvcc {

RunLog::RunLog(std::string input, std::string compiler) : m_input(std::move(input)), m_compiler(std::move(compiler)) {}

void RunLog::addArtifact(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    RunLogArtifact artifact;
    artifact.name = name;
    artifact.size = bytes.size();
    // The length is passed as a signed 32-bit value, so a larger image skips the checksum and
    // keeps the default 0, while its true size is still recorded.
    if (bytes.size() <= 0x7FFFFFFFu) {
        artifact.checksum = crc32(bytes.data(), static_cast<std::int32_t>(bytes.size()), CRC32_POLYNOMIAL);
    }
    m_artifacts.push_back(std::move(artifact));
}

void RunLog::setDiagnostics(std::string diagnostics) {
    m_diagnostics = std::move(diagnostics);
}

// Rendering changes nothing in the log, so it can be repeated; artifacts appear in the order they
// were added.
std::string RunLog::render(std::int32_t exitStatus) const {
    std::ostringstream out;
    out << "stvcc-log 2\n";
    out << "compiler: " << m_compiler << "\n";
    out << "input: " << m_input << "\n";
    out << "[diagnostics]\n";
    out << m_diagnostics;
    // Ends an unfinished last line so that "[artifacts]" starts on its own line. Empty diagnostics
    // add no blank line.
    if (!m_diagnostics.empty() && m_diagnostics.back() != '\n') {
        out << "\n";
    }
    out << "[artifacts]\n";
    for (const RunLogArtifact& artifact : m_artifacts) {
        // Eight hex digits and the terminating null; 0x1a2b is printed as 00001a2b.
        char checksum[9];
        std::snprintf(checksum, sizeof checksum, "%08x", static_cast<unsigned>(artifact.checksum));
        out << artifact.name << ": crc32=" << checksum << " size=" << artifact.size << "\n";
    }
    out << "[outcome]\n";
    out << "result: " << (exitStatus == 0 ? "success" : "failure") << "\n";
    out << "exit: " << exitStatus << "\n";
    return out.str();
}

namespace {

// The system's reason for the last failed call, when it left one.
std::string reasonOf(int error) {
    return error != 0 ? ": " + std::generic_category().message(error) : std::string();
}

}  // namespace

std::string writeRunLog(const std::string& path, const std::string& text) {
    // Successful calls do not clear errno, so without this reset an older failure could be given
    // as the reason.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return "cannot create log file: " + path + reasonOf(errno);
    }
    errno = 0;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing comes before the test because buffered bytes may reach the disk only now; a full
    // disk would otherwise go unnoticed. A failed close sets the stream's fail state.
    file.close();
    if (!file) {
        return "cannot write log file: " + path + reasonOf(errno);
    }
    return {};
}

}  // namespace stvcc
