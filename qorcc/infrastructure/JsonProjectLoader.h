// The project loader that decodes tw_project.json leniently into a Project with diagnostics.
#pragma once

#include "qorcc/ports/IFileSystem.h"
#include "qorcc/ports/IProjectLoader.h"

namespace qorcc::infrastructure {

// Decodes tw_project.json leniently: wrong kinds read as absent, what cannot be read is a
// diagnostic. Only an unreadable file, text that is not JSON or a root that is no object
// throw JsonParseError.
class JsonProjectLoader : public ports::IProjectLoader {
public:
    explicit JsonProjectLoader(ports::IFileSystem& fileSystem) : fileSystem_(fileSystem) {}

    ports::LoadResult load(const std::filesystem::path& projectDir) override;
    ports::LoadResult loadFromJson(const std::string& text, const std::filesystem::path& origin) override;

private:
    ports::IFileSystem& fileSystem_;
};

}  // namespace qorcc::infrastructure
