// The reader of outside JSON documents within nesting and memory limits, and its release of values.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qorcc::infrastructure {

// Memory that the documents read from one outside text share: the project file and the
// signatures inside it are all held at once.
struct JsonMemoryBudget {
    std::size_t allowance = 0;
    std::size_t spent = 0;
};

// What reading one JSON document from outside (the project file, a signature inside it, the
// worker's manifest) may cost.
struct JsonReadLimits {
    // Arrays and objects inside one another: every open level costs the parser memory of its own,
    // and the value's readers, copies and writers recurse once per level.
    std::size_t maxDepth = 256;
    // Memory the document may take beyond its text, as a multiple of the text: with the text
    // itself, a reading costs at most some three times the text. The library's values take about
    // ten times their text for a dense project file and some thirty for a text of nothing but
    // empty objects, so a large text of dense values read is refused.
    double memoryPerTextByte = 1.5;
    // The allowance of a text whatever its size: project files and manifests of many thousand values.
    std::size_t minimumMemory = std::size_t{16} << 20;
    // Line and block comments where white space may stand (the project file allows them).
    bool allowComments = false;
    // When set, the allowance this reading shares with others (the above are then not used for it).
    JsonMemoryBudget* budget = nullptr;
    // When not empty, the members of a root object that are kept; the values of the others are read
    // as JSON and kept as null, so that what the reader never looks at costs no memory.
    std::span<const std::string_view> readRootMembers;
};

// The allowance of a text of `bytes` bytes under `limits`.
std::size_t jsonMemoryAllowance(std::size_t bytes, const JsonReadLimits& limits);

// A JSON text read: the document, or why not.
struct JsonDocument {
    nlohmann::json value;
    // Empty when read; otherwise the JSON library's description of the syntax error (in its words
    // also for a NUL byte after the value, which the library takes for the end of the text),
    // "nested deeper than 256 levels" or "needs more than 64 MiB of memory to read".
    std::string problem;

    bool ok() const { return problem.empty(); }
};

// Reads one JSON document (nothing but white space after it, and no NUL byte anywhere; a UTF-8
// byte order mark at the start is skipped) with the JSON library's own parser, building the value
// as it goes: nesting past the limit stops the reading where it is met, and a document past its
// memory allowance is dropped at once, so that a hostile text costs no more than a small multiple
// of its size.
JsonDocument readBoundedJson(std::string_view text, const JsonReadLimits& limits = {});

// Empties `value` without asking for memory. The JSON library's own destructor flattens a
// container onto a stack as large as its elements: destroying a large document needs memory, and
// ends the process when there is none left. Values nested deeper than the readers allow are left
// to the destructor below that depth.
void releaseJson(nlohmann::json& value) noexcept;

// Empties a JSON value through releaseJson however the scope that holds it ends: a document as
// large as its file is then never destroyed by the library's own destructor.
class JsonRelease {
public:
    explicit JsonRelease(nlohmann::json& value) noexcept : held_(value) {}
    ~JsonRelease() { releaseJson(held_); }
    JsonRelease(const JsonRelease&) = delete;
    JsonRelease& operator=(const JsonRelease&) = delete;

private:
    nlohmann::json& held_;
};

}  // namespace qorcc::infrastructure
