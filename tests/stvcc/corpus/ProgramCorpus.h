// The program corpus: corpus files, the shipped example and end-to-end inputs the converters must keep.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stvcc/schema/Schema.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

// Program texts that the converters and the printer must carry through unchanged: every file of
// tests/stvcc/corpus (every statement form, block and trigger of the built-in schema, declarations,
// a configuration section, jumps and labels), the shipped example and the end-to-end inputs
// without scripts.
namespace stvcc::testing {

struct CorpusProgram {
    std::string name;
    std::string text;
    const schema::Schema* schema = nullptr;
};

inline std::string readCorpusFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<CorpusProgram> programCorpus() {
    const std::filesystem::path source(STV_SOURCE_DIR);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(source / "tests/stvcc/corpus")) {
        if (entry.path().extension() == ".twc") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    files.push_back(source / "examples/tracker.twc");
    files.push_back(source / "tests/e2e/stvcc/inputs/hello.twc");
    files.push_back(source / "tests/e2e/stvcc/inputs/configured.twc");

    std::vector<CorpusProgram> programs;
    for (const auto& file : files) {
        // Filter chains name parameters of the local-constant catalogue; with the catalogue
        // loaded, command words such as STATUS would read as local constants.
        const bool catalogue = file.filename() == "filters.twc";
        programs.push_back({file.lexically_relative(source).string(), readCorpusFile(file),
                            catalogue ? &twc::testing::builtInSchemaWithCatalogue() : &twc::testing::builtInSchema()});
    }
    return programs;
}

}  // namespace stvcc::testing
