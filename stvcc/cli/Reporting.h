#pragma once

#include <string>

#include "stvcc/Diagnostic.h"

// Every step reports through here: structurally into the transcript of a JSON-mode run, else as
// rendered text on standard error. An empty header prints no header line.
void reportDiagnostics(const std::string& header, const stvcc::Diagnostics& diagnostics);
