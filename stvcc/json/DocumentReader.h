// Reads JSON text into a Document: strict RFC 8259 grammar, bounded nesting and memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/json/Document.h"

namespace stvcc::json {

struct ReadLimits {
    // Arrays and objects nested deeper than this end the reading where they are met.
    std::size_t maxDepth = 1000;
    // The memory the document may take beside its text (valueBytes): this many bytes per byte of
    // text, and never less than `minBytes`. The values of a document take 8 bytes each, so a
    // budget of 2 takes documents of 4 bytes of text per value or more: the editor graphs the
    // converters write have 6 to 8.
    double bytesPerTextByte = 2;
    std::size_t minBytes = std::size_t{1} << 20;
};

struct ReadOptions {
    ReadLimits limits;
    // A text whose value is not an object is only checked, not kept.
    bool objectRootOnly = false;
    // Members of the root object whose numbers, booleans and nulls are kept when the document is
    // refused for its memory or finds none (the last of each name), so that the refusal can still
    // name them.
    std::vector<std::string> keptRootMembers;
};

// The longest text a document holds (512 MiB): a value's length is kept in 29 bits.
inline constexpr std::size_t MAX_TEXT_BYTES = std::size_t{1} << 29;

struct ReadResult {
    enum class Outcome {
        Read,         // `document` holds the value
        Malformed,    // not JSON; `problem` says where and why
        TooDeep,      // nested past the limit; `problem` says so
        TooLarge,     // JSON whose document would pass the memory budget (or a text past
                      // MAX_TEXT_BYTES); `document` holds the kept root members as an object
        NotAnObject,  // JSON, but with `objectRootOnly` not an object
        OutOfMemory,  // JSON whose document found no memory to be built in; `document` holds
                      // the kept root members as an object
    };
    Outcome outcome = Outcome::Malformed;
    Document document;
    // Where and why the text is no JSON, in words for its author: "syntax error at line 1, column
    // 8: expected ',' or '}' after a member, found ']'", or "nested deeper than N levels". Plain
    // ASCII whatever the text holds (other bytes are shown by their value).
    std::string problem;
    // The text as it was given, handed back whenever no document holds it.
    std::string text;
};

// Reads one JSON value and nothing after it but white space, as RFC 8259 writes the grammar:
// strings of well-formed UTF-8 without control characters, escapes with their surrogates paired,
// numbers within the range of doubles; a byte order mark before the value is skipped. The text
// is read once and kept: unescaped strings and numbers are views into it. Syntax is checked to
// the end whatever else is refused, so a text that is not JSON always reads as Malformed (or
// TooDeep where the nesting ends the reading first).
ReadResult readDocument(std::string text, const ReadOptions& options = {});

// Checks that `text` is one JSON value as readDocument reads it, nested no deeper than the limit,
// without building a document or copying the text: Read, Malformed or TooDeep (with its problem),
// or TooLarge for a text past MAX_TEXT_BYTES, which is not checked.
ReadResult checkDocument(std::string_view text, const ReadLimits& limits = {});

}  // namespace stvcc::json
