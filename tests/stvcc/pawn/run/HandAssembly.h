// Test images assembled from hand-written instruction text by the core's own assembler.
#pragma once
// Builds images from hand-written assembler text with the core's own assembler, so the
// instruction tests run exactly the encoding the compiler writes. Operands are hexadecimal,
// as in the compiler's assembler text; "l.N" lines are labels.
//
// The image holds the program exit point (halt 0) at code offset 0, then `main` with the
// given body and a final halt 0, then the data lines. One native, "probe", has index 0.
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stvcc/pawn/opcodes.h"
#include "stvcc/pawn/sc.h"
#include "tests/stvcc/pawn/back/BackFixture.h"

namespace pawnrun {

struct HandProgram {
    HandProgram(std::string body, std::string data = "", int cellSize = 4, int stackCells = 64)
        : body(std::move(body)), data(std::move(data)), cellSize(cellSize), stackCells(stackCells) {}

    std::string body;   // instructions, one per line
    std::string data;   // values of the data section, blank-separated
    int cellSize;
    int stackCells;
};

inline std::vector<unsigned char> assembleHand(const HandProgram& program) {
    auto lock = stvcc::pawn::acquireCompilerLock();
    resetBackEnd();
    pc_cellsize = program.cellSize;
    sc_dataalign = program.cellSize;
    pc_stksize = program.stackCells;
    sc_debug = 0;
    pc_addlibtable = 0;

    std::ostringstream text;
    text << "\thalt 0\n";
    code_idx = 2 * pc_cellsize;
    sc_labnum = 0;
    std::istringstream lines(program.body + "\nhalt 0\n");
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string mnemonic, operands;
        if (!(words >> mnemonic))
            continue;
        std::getline(words, operands);
        if (mnemonic.rfind("l.", 0) == 0) {
            sc_labnum = std::max(sc_labnum, static_cast<int>(std::stoul(mnemonic.substr(2), nullptr, 16)) + 1);
            text << mnemonic << "\n";
            continue;
        }
        text << "\t" << line << "\n";
        const int row = find_opcode(mnemonic.c_str());
        if (row > 0 && opcodelist[row].pass == 1)
            code_idx += opcode_size(opcodelist[row].emitter, operands.c_str());
    }
    glb_declared = 0;
    if (!program.data.empty()) {
        text << "dump " << program.data << "\n";
        std::istringstream values(program.data);
        for (std::string value; values >> value;)
            ++glb_declared;
    }

    symbol_t* main = addsym("main", 2 * pc_cellsize, K_FUNCTN, S_GLOBAL, 0, U_DEFINED | U_PUBLIC);
    main->flags |= SF_STARTFUNC;
    addsym("probe", 0, K_FUNCTN, S_GLOBAL, 0, U_NATIVE | U_READ)->index = 0;

    memfile_t* asmfile = mfcreate("hand.asm");
    mfputs(asmfile, text.str().c_str());
    outf = asmfile;
    std::vector<unsigned char> image;
    try {
        assemble(pc_openbin("hand.amx"), asmfile);
        image = stvcc::pawn::getBytecode();
    } catch (const pc_exit&) {
        image.clear();
    }
    backend_cleanup();
    mfclose(asmfile);
    outf = nullptr;
    sc_status = 0;
    return image;
}

}  // namespace pawnrun
