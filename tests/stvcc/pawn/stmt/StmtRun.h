// Compiles scripts for the statement and function tests: image, messages, size report
// and, when asked, the assembler text.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/front/PawnRun.h"

namespace stmttest {

struct Compiled {
    pawntest::RunResult run;
    std::string assembly;   // only with withAsm
    long long measuredCode = -1;
    long long codeIndex = -1;
};

inline Compiled compile(const std::string& source, std::vector<std::string> options = {}, bool withAsm = false) {
    pawntest::ScriptDir dir;
    std::string script = dir.write("script.p", source);
    std::vector<std::string> args = {dir.path("scriptcc"), script, "-p", "-o" + dir.path("script")};
    bool hasOpt = false, hasDebug = false, hasStack = false;
    for (const std::string& o : options) {
        hasOpt |= o.rfind("-O", 0) == 0;
        hasDebug |= o.rfind("-d", 0) == 0;
        hasStack |= o.rfind("-S", 0) == 0;
    }
    if (!hasOpt) args.push_back("-O3");
    if (!hasDebug) args.push_back("-d0");
    if (!hasStack) args.push_back("-S=1024");
    args.insert(args.end(), options.begin(), options.end());
    Compiled out;
    out.run = pawntest::runCompiler(args);
    out.measuredCode = asm_measured_codesize;
    out.codeIndex = code_idx;
    if (withAsm) {
        // The assembler text is kept only by a run that writes no image.
        args.push_back("-a");
        pawntest::runCompiler(args);
        std::ifstream in(dir.path("script.asm"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.assembly = text.str();
    }
    return out;
}

using pawntest::u16;
using pawntest::u32;

// Structural check of an image: header fields, ascending tables, code size equal to
// what the assembler measured. Returns an empty text when the image is sound.
inline std::string checkImage(const Compiled& c) {
    const std::vector<unsigned char>& img = c.run.image;
    std::ostringstream bad;
    if (img.size() < 60) return "image too small";
    if (u32(img, 0) != img.size()) bad << "size field " << u32(img, 0) << " != " << img.size() << "; ";
    if (u16(img, 4) != 0xF1E0) bad << "magic; ";
    if (img[6] != 11 || img[7] != 11) bad << "versions; ";
    if (u16(img, 10) != 8) bad << "record size " << u16(img, 10) << "; ";
    const std::uint32_t cod = u32(img, 12), dat = u32(img, 16), hea = u32(img, 20), stp = u32(img, 24);
    if (!(cod <= dat && dat <= hea && hea <= stp)) bad << "segments out of order; ";
    if (hea != img.size()) bad << "heap start " << hea << " != image size; ";
    std::uint32_t previous = 0x38 + 4;
    for (std::size_t at = 0x20; at <= 0x38; at += 4) {
        if (u32(img, at) < previous && at != 0x20) bad << "table at " << at << " before its predecessor; ";
        if (at == 0x20 && u32(img, at) < previous) bad << "publics inside the header; ";
        previous = u32(img, at);
    }
    if (static_cast<long long>(dat - cod) != c.measuredCode) bad << "code " << dat - cod << " != measured " << c.measuredCode << "; ";
    if (c.measuredCode != c.codeIndex) bad << "measured " << c.measuredCode << " != counted " << c.codeIndex << "; ";
    return bad.str();
}

}  // namespace stmttest
