// IFileReader: the port that reads the text of an imported file, and its read error.
#pragma once

#include <string>

#include "stvcc/Result.h"

namespace stvcc::ports {

struct FileReadError {
    std::string message;
};

// Reads the whole text of a file named by an `import` declaration. The path arrives exactly as
// the program text spells it; resolving it against a base is the reader's business.
class IFileReader {
public:
    virtual ~IFileReader() = default;
    virtual Result<std::string, FileReadError> readFile(const std::string& path) = 0;
};

}  // namespace stvcc::ports
