// Checking a natives file against the bounded JSON reader's limits before the loader reads it.
#include "stvcc/cli/road/NativesFileBounds.h"

#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"

std::string nativesFileBeyondBounds(const std::string& path) {
    std::string text;
    if (stvcc::io::readRegularFile(path, text) != stvcc::io::FileReadFailure::None) {
        return "";
    }
    stvcc::io::JsonRead read = stvcc::io::readBoundedJson(text);
    const stvcc::io::JsonRelease release(read.value);
    return read.outcome == stvcc::io::JsonRead::Outcome::TooDeep ||
                   read.outcome == stvcc::io::JsonRead::Outcome::TooLarge
               ? read.problem
               : "";
}
