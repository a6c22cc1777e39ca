// Declares the whole of one qorcc run, from argv to the exit status.
#pragma once

#include <ostream>

namespace qorcc::cli {

// The whole of one qorcc run: reads the process's inputs, parses the command line, runs one road
// and returns the exit status. An exception that escapes becomes the internal-failure document.
int runQorcc(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace qorcc::cli
