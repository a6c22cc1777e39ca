// Shared pieces of the script tests: scratch folders, natives files and script image readers.
#pragma once

// Shared pieces of the script tests: a private scratch folder, natives files, and a reader of the
// script images the compiler writes.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace stvcc::scripts_test {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "stvcc-scripts-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    std::string write(const std::string& name, const std::string& content) const {
        const fs::path file = m_path / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

private:
    fs::path m_path;
};

inline std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A natives file with the accessor natives every test script may call.
inline std::string accessorNatives(const std::string& syntax = "accessors") {
    return "{\"variable_substitution\": \"" + syntax +
           "\", \"natives\": ["
           "{\"id\": 1, \"name\": \"GetVar\", \"params\": [\"id\"]},"
           "{\"id\": 2, \"name\": \"SetVar\", \"params\": [\"id\", \"value\"]},"
           "{\"id\": 3, \"name\": \"Report\", \"params\": [\"value\"]},"
           "{\"id\": 4, \"name\": \"FormatFloat\", \"params\": [\"Float:value\", \"text[]\", \"size\"]}]}";
}

// A natives file with what the generated configuration scripts call: the accessors, ROM, the
// float formatting, and the command text's number (the catalogue's, for runs without one).
inline std::string configNatives() {
    return "{\"natives\": ["
           "{\"id\": 1, \"name\": \"GetVar\", \"params\": [\"id\"]},"
           "{\"id\": 2, \"name\": \"SetVar\", \"params\": [\"id\", \"value\"]},"
           "{\"id\": 3, \"name\": \"GetStringVar\", \"params\": [\"id\", \"dest[]\", \"size\"]},"
           "{\"id\": 4, \"name\": \"SetStringVar\", \"params\": [\"id\", \"const value[]\", \"size\"]},"
           "{\"id\": 5, \"name\": \"ROMReadEx\", \"params\": [\"key\", \"data[]\", \"size\"]},"
           "{\"id\": 6, \"name\": \"ROMWrite\", \"params\": [\"key\", \"const data[]\", \"size\"]},"
           "{\"id\": 7, \"name\": \"FormatFloat\", \"params\": [\"Float:value\", \"text[]\", \"size\"]}],"
           "\"defines\": [{\"name\": \"COMMAND_TEXT\", \"value\": \"0x401E\"}]}";
}

// The parts of a script image the tests look at, read back from its bytes.
struct AmxImage {
    std::uint32_t size = 0;
    std::uint16_t magic = 0;
    std::uint8_t fileVersion = 0;
    std::uint32_t dataStart = 0;  // dat
    std::uint32_t heapStart = 0;  // hea
    std::uint32_t stackTop = 0;   // stp
    std::vector<std::string> publics;
    std::vector<std::string> natives;

    std::uint32_t stackCells() const { return (stackTop - heapStart) / 4; }
};

inline std::optional<AmxImage> readAmx(const std::vector<std::uint8_t>& bytes) {
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    if (bytes.size() < 60) return std::nullopt;
    AmxImage image;
    image.size = u32(0);
    image.magic = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    image.fileVersion = bytes[6];
    image.dataStart = u32(16);
    image.heapStart = u32(20);
    image.stackTop = u32(24);
    if (image.size > bytes.size() || image.heapStart > image.stackTop) return std::nullopt;
    auto names = [&](std::uint32_t from, std::uint32_t to, std::vector<std::string>& into) {
        for (std::uint32_t record = from; record + 8 <= to && record + 8 <= bytes.size(); record += 8) {
            std::string name;
            for (std::size_t at = u32(record + 4); at < bytes.size() && bytes[at] != 0; ++at) name += static_cast<char>(bytes[at]);
            into.push_back(name);
        }
    };
    names(u32(32), u32(36), image.publics);
    names(u32(36), u32(40), image.natives);
    return image;
}

}  // namespace stvcc::scripts_test
