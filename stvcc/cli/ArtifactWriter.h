// Writing a compile run's planned artifacts, server payloads included, all or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/cli/Options.h"
#include "stvcc/container/ScriptKey.h"

// Builds the server payloads the plan needs and writes every planned artifact, all or nothing:
// each is written in full beside its target first, and the targets are replaced only when every
// write succeeded, so a failed run leaves earlier files as they were. Prints the written paths on
// standard output; false after printing an error on standard error.
bool writeArtifacts(const std::vector<std::uint8_t>& image, const Options& options,
                    const stvcc::ScriptKeySelection& keySelection, const std::string& programName);
