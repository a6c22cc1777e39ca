// JSON documents from outside read within limits of nesting and size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "stvcc/json/Document.h"

namespace stvcc::io {

// What reading one JSON document from outside may cost.
struct JsonReadLimits {
    // Arrays and objects inside one another. The readers, writers and copies of a JSON value
    // recurse once per level, and every open level costs the parser memory of its own.
    std::size_t maxDepth = 256;
    // Memory the document may take, as a multiple of its text. The library's values take about ten
    // times their text for the files the programs read (objects of short names and values), up to
    // some thirty for a text of nothing but empty objects.
    std::size_t memoryPerTextByte = 16;
    // The allowance of a small text, whatever its size.
    std::size_t minimumMemory = std::size_t{1} << 20;
    // Memory a stvcc::json document may take beside its text (eight bytes a value), as a multiple
    // of its text: with the text itself a refused file costs under three times its size. The
    // files the programs read take well under one (names and values of some bytes each).
    double documentBytesPerTextByte = 1.75;
};

// What a JSON text read as.
struct JsonRead {
    enum class Outcome {
        Read,       // `value` holds the document
        Malformed,  // not JSON: `problem` says where, in words for the file's author
        TooDeep,    // nested deeper than the limit; reading stopped there
        TooLarge,   // the document would take more memory than the limit allows
    };
    Outcome outcome = Outcome::Malformed;
    nlohmann::json value;
    // Empty when read: "syntax error at line 3, column 7: expected a value, found ']'" (the words
    // of the request reader, stvcc/json), "nested deeper than 256 levels", "needs more than 4 MiB
    // of memory to read".
    std::string problem;

    bool ok() const { return outcome == Outcome::Read; }
};

// Reads one strict JSON document (no comments, nothing but white space after it), checked first
// by the request reader of stvcc/json, then with the JSON library's own parser, building the
// value as it goes: nesting past the limit stops the reading
// where it is met, and a document past its memory allowance is dropped at once, so that neither a
// text of brackets nor one of empty objects costs more than a small multiple of its size. A number
// beyond a double's range is Malformed.
JsonRead readBoundedJson(std::string_view text, const JsonReadLimits& limits = {});

// What a JSON text read into a stvcc::json document as.
struct DocumentRead {
    JsonRead::Outcome outcome = JsonRead::Outcome::Malformed;
    json::Document document;
    // As JsonRead's.
    std::string problem;

    bool ok() const { return outcome == JsonRead::Outcome::Read; }
};

// Reads one strict JSON document from outside into a stvcc::json document, as a request line is
// read: the same grammar, refusals and words, nesting stopped where it passes the limit, and a
// document past its allowance (documentBytesPerTextByte) refused. Memory that runs out while the
// document is built throws std::bad_alloc, as the JSON library's reading does.
DocumentRead readBoundedDocument(std::string text, const JsonReadLimits& limits = {});

// Empties `value` without asking for memory. The JSON library's own destructor flattens a
// container onto a stack as large as its elements: destroying a large document needs memory, and
// ends the process when there is none left. Values nested deeper than the readers allow are left
// to the destructor below that depth.
void releaseJson(nlohmann::json& value) noexcept;

// Empties a JSON value through releaseJson however the scope that holds it ends: a document as
// large as its file is then never destroyed by the library's own destructor.
class JsonRelease {
public:
    explicit JsonRelease(nlohmann::json& value) noexcept : m_value(value) {}
    ~JsonRelease() { releaseJson(m_value); }
    JsonRelease(const JsonRelease&) = delete;
    JsonRelease& operator=(const JsonRelease&) = delete;

private:
    nlohmann::json& m_value;
};

}  // namespace stvcc::io
