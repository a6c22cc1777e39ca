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

}  // namespace qorcc::cli
