// AmxImage: the header fields, tables, code and data of a script image as the test runner needs them.
#pragma once
// The parts of a script image that running it needs: header fields, the public and native
// tables, the code and the initial data.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stvcc/Result.h"

namespace pawnrun {

using Cell = std::int64_t;   // every cell size fits; values are kept sign-extended from their width

struct ImageEntry {
    std::string name;
    std::uint32_t value = 0;   // code address of a public, data address of a public variable
};

struct AmxImage {
    int cellSize = 4;
    std::uint16_t flags = 0;
    std::uint32_t cod = 0, dat = 0, hea = 0, stp = 0;
    Cell mainAddress = -1;   // code offset of main, -1 without one
    std::vector<ImageEntry> publics;
    std::vector<ImageEntry> natives;   // in native-index order
    std::vector<ImageEntry> publicVariables;
    std::vector<unsigned char> code;   // the code section
    std::vector<unsigned char> data;   // the data section as the image holds it

    // Bytes of data, heap and stack together: the memory a run addresses.
    std::uint32_t memorySize() const { return stp - dat; }
};

// Reads an image; the error names the first thing that makes it unusable.
stvcc::Result<AmxImage, std::string> readAmxImage(std::span<const unsigned char> bytes);

}  // namespace pawnrun
