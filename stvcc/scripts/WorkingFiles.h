// The script compiler's working files: writing them safely and making private working folders.
#pragma once

#include <string>
#include <string_view>

// The script compiler's working directory and the files written into it.
namespace stvcc::adapters {

// Writes the whole content to the file, creating or truncating it (never through a symbolic link);
// empty on success, else "cannot write <path>: <reason>".
std::string writeWorkingFile(const std::string& path, std::string_view content);

// A new directory that only this user can enter: base/prefix followed by 8 random hexadecimal
// digits, created with mode 0700 and never one that existed before. Empty when 16 names were tried
// and none could be created.
std::string createPrivateDirectory(const std::string& base, const std::string& prefix);

}  // namespace stvcc::adapters
