// Compiles small scripts for the expression and declaration tests: image, messages and the
// assembler text of a second run with "-a".
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/front/PawnRun.h"

namespace exprtest {

struct Compiled {
    pawntest::RunResult run;
    std::string assembly;
};

inline std::vector<std::string> arguments(const pawntest::ScriptDir& dir, const std::vector<std::string>& options) {
    std::vector<std::string> args = {dir.path("scriptcc"), dir.path("script.p"), "-p", "-o" + dir.path("script"),
                                     "-d0", "-S=1024"};
    bool hasOpt = false;
    for (const std::string& o : options)
        hasOpt |= o.rfind("-O", 0) == 0;
    if (!hasOpt)
        args.push_back("-O1");   // plain instructions, easy to read in the expectations
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

inline Compiled compile(const std::string& source, bool withAsm = false, std::vector<std::string> options = {}) {
    pawntest::ScriptDir dir;
    dir.write("script.p", source);
    std::vector<std::string> args = arguments(dir, options);
    Compiled out;
    out.run = pawntest::runCompiler(args);
    if (withAsm) {
        args.push_back("-a");
        pawntest::runCompiler(args);
        std::ifstream in(dir.path("script.asm"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.assembly = text.str();
    }
    return out;
}

inline std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Cells of the data section of an image with 4-byte cells.
inline std::vector<std::uint32_t> dataCells(const std::vector<unsigned char>& image) {
    std::vector<std::uint32_t> cells;
    if (image.size() < 0x38)
        return cells;
    std::uint32_t dat = u32(image, 16), hea = u32(image, 20);
    for (std::uint32_t at = dat; at + 4 <= hea && at + 4 <= image.size(); at += 4)
        cells.push_back(u32(image, at));
    return cells;
}

// Instructions of one function, without comments and markers, one per line.
inline std::string functionCode(const std::string& assembly, const std::string& name) {
    std::string head = "\tproc\t; " + name + "\n";
    std::size_t at = assembly.find(head);
    if (at == std::string::npos)
        return "";
    at += head.size();
    std::istringstream lines(assembly.substr(at));
    std::string line, out;
    while (std::getline(lines, line)) {
        if (line.rfind("\tproc", 0) == 0 || line.rfind("CODE", 0) == 0 || line.rfind("DATA", 0) == 0)
            break;
        if (line.empty() || line[0] != '\t' || line.rfind("\t;", 0) == 0)
            continue;
        std::size_t comment = line.find(';');
        if (comment != std::string::npos)
            line.erase(comment);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        out += line.substr(1) + "\n";
    }
    return out;
}

}  // namespace exprtest
