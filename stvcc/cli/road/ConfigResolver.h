// Finding a run's configuration files: the local-constant catalogue and the script natives file.
#pragma once

#include <string>
#include <vector>

#include "stvcc/Result.h"

// Finds the configuration files of a run: the local-constant catalogue and the script natives
// description, named on the command line or discovered beside the executable. Loading them is
// the schema loader's and the script compiler's business.
namespace stvcc::adapters::config {

enum class ConfigKind { LocalConst = 0, PawnNatives = 1 };

struct ConfigResolverOptions {
    std::string executableDir;
    std::string schemaPath;
    std::string localConstPath;
    std::string pawnNativesPath;
};

struct ResolvedConfigFile {
    std::string path;  // empty when nothing was found and that is allowed
    bool explicitlyNamed = false;
};

class ConfigResolver {
public:
    explicit ConfigResolver(ConfigResolverOptions options) : m_options(std::move(options)) {}

    static std::string optionName(ConfigKind kind);
    static std::string fileName(ConfigKind kind);
    // config/ and share/stvcc/config/ of the executable's directory and up to four of its
    // ancestors, then ./config/.
    static std::vector<std::string> buildDiscoveryPaths(ConfigKind kind, const std::string& executableDir);
    // Empty when the file can be read, else "<option>: <path>: <reason>".
    static std::string validateExplicitPath(ConfigKind kind, const std::string& path);

    Result<ResolvedConfigFile, std::string> resolveLocalConst() const;
    Result<ResolvedConfigFile, std::string> resolvePawnNatives() const;

private:
    ConfigResolverOptions m_options;
};

}  // namespace stvcc::adapters::config

// The directory of the running executable; the program text made absolute when the system
// cannot tell.
std::string getExecutableDir(const std::string& programText);
