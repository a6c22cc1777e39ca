// Declares the writers of qorcc's JSON output documents and their failure documents.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace qorcc::cli {

// One compact line of JSON (keys sorted, raw UTF-8) and a line feed, flushed. A text that is not
// valid UTF-8 throws before anything is written.
void writeJson(const nlohmann::json& document, std::ostream& out);

// What a road prints when it gives up with one error of its own.
nlohmann::json earlyFailureDocument(const std::string& code, const std::string& message);

// Prints the early-failure document and gives back the road's exit status.
int failEarly(std::ostream& out, const std::string& code, const std::string& message, int status);

// The last-resort document for an exception that escaped a road. Bytes of the message that are
// not UTF-8 are replaced, so this document can always be written.
void writeInternalFailure(const std::string& message, std::ostream& out);

// The document of a run that ran out of memory while doing `activity` ("building the project"):
// the early-failure document with "CLI_OUT_OF_MEMORY" and "out of memory while " + activity. What
// the road held is free again by then; should building the document still fail, the same line is
// written piece by piece, which takes no memory. `activity` is plain text that needs no escaping.
void writeOutOfMemory(const char* activity, std::ostream& out) noexcept;

}  // namespace qorcc::cli
