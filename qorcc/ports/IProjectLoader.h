// The port that reads tw_project.json into a Project with diagnostics, and its parse error.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/Project.h"

namespace qorcc::ports {

struct LoadResult {
    domain::Project project;
    std::vector<domain::Diagnostic> diagnostics;
    std::string iconHash;
};

// The project file cannot be read, is not JSON or has no object at its root.
class JsonParseError : public std::runtime_error {
public:
    JsonParseError(const std::string& message, std::string path)
        : std::runtime_error(message), path_(std::move(path)) {}

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// The only reader of tw_project.json: what is wrong in the content comes back as diagnostics.
class IProjectLoader {
public:
    virtual ~IProjectLoader() = default;

    virtual LoadResult load(const std::filesystem::path& projectDir) = 0;
    virtual LoadResult loadFromJson(const std::string& text, const std::filesystem::path& origin) = 0;
};

}  // namespace qorcc::ports
