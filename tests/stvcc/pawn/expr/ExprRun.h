// Compiles small scripts for the expression and declaration tests and reads their images and
// assembler text.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/stmt/StmtRun.h"

namespace exprtest {

// The statement tests' runner, with plain instructions (-O1) unless the caller asks otherwise.
inline stmttest::Compiled compile(const std::string& source, bool withAsm = false, std::vector<std::string> options = {}) {
    bool hasOpt = false;
    for (const std::string& o : options)
        hasOpt |= o.rfind("-O", 0) == 0;
    if (!hasOpt)
        options.push_back("-O1");
    return stmttest::compile(source, options, withAsm);
}

// Cells of the data section of an image with 4-byte cells.
inline std::vector<std::uint32_t> dataCells(const std::vector<unsigned char>& image) {
    std::vector<std::uint32_t> cells;
    if (image.size() < 0x38)
        return cells;
    std::uint32_t dat = stmttest::u32(image, 16), hea = stmttest::u32(image, 20);
    for (std::uint32_t at = dat; at + 4 <= hea && at + 4 <= image.size(); at += 4)
        cells.push_back(stmttest::u32(image, at));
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
