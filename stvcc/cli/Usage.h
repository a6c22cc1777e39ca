// The usage text, the version banner and the version of the run log's compiler line.
#pragma once

#include <string>

// The version text of the banner and of the run log's compiler line.
inline constexpr const char* STVCC_VERSION = "2.4.0";

void printUsage(const std::string& programText);
void printVersion();
