// Whole-file reads and writes of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Input files larger than this are refused rather than read into memory.
inline constexpr std::uintmax_t MAX_INPUT_FILE_SIZE = 64u * 1024u * 1024u;

// The whole file. Throws std::runtime_error "Cannot open file: <path>" when it cannot be opened,
// and a message naming the path when it is a directory or another file that is not a regular
// one (a FIFO is refused, not waited on), too large, or fails while being read.
std::string readFile(const std::string& path);

// Creates or truncates the file and writes the bytes. Throws std::runtime_error
// "Cannot create file: <path>" when it cannot be opened and "Cannot write file: <path>" when a
// write or the close fails.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
