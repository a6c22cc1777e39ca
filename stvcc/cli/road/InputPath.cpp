// The input's extension and directory, and ASCII case folding.
#include "stvcc/cli/road/InputPath.h"

#include <system_error>

namespace fs = std::filesystem;

std::string foldAsciiCase(std::string text) {
    for (char& c : text) {
        // Explicit ranges keep the result independent of the locale: 'Q' becomes 81 - 65 + 97 =
        // 113, which is 'q'.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string inputExtension(const std::string& input) {
    const auto dot = input.rfind('.');
    return foldAsciiCase(dot == std::string::npos ? input : input.substr(dot + 1));
}

fs::path inputDirectory(const std::string& input) {
    fs::path directory = fs::path(input).parent_path();
    if (directory.empty()) {
        directory = fs::current_path();
    }
    std::error_code error;
    fs::path absolute = fs::absolute(directory, error);
    // If the path cannot be made absolute, the directory is returned as it stands, whereas
    // current_path above throws on failure.
    return error ? directory : absolute;
}
