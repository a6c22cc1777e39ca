// The input's extension, without regard to case, and its directory, made absolute.
#pragma once

#include <filesystem>
#include <string>

// The text with A to Z as a to z and every other byte as it is.
std::string foldAsciiCase(std::string text);

// The text after the input's last "." (the whole input when it has none), lower-cased: the
// input format is chosen without regard to case.
std::string inputExtension(const std::string& input);

// The input's directory made absolute (the working directory for a bare file name): imports and
// script includes are looked up there whatever the working directory is.
std::filesystem::path inputDirectory(const std::string& input);
