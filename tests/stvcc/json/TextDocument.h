// Test code: JSON text a test writes, read into a document for the readers that take its values.
#pragma once

#include <stdexcept>
#include <string>

#include "stvcc/json/DocumentReader.h"

namespace stvcc::json::testing {

// The document of `text`, which the test knows to be JSON; text that is not throws.
inline Document documentOf(std::string text, const ReadOptions& options = {}) {
    ReadResult read = readDocument(std::move(text), options);
    if (read.outcome != ReadResult::Outcome::Read) throw std::invalid_argument("not a JSON document: " + read.problem);
    return std::move(read.document);
}

}  // namespace stvcc::json::testing
