// BackTest: the fixture of the back-end tests, a freshly reset core with the settings the system uses.
#pragma once
// Common state for back-end tests: a fresh core with the settings the system compiles with.
#include "stvcc/pawn/sc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A fresh back end with the settings the system compiles with, in the writing pass and with
// nothing declared; tests change what they exercise afterwards.
inline void resetBackEnd() {
    stvcc::pawn::resetCompilerState();
    backend_reset();
    pc_cellsize = 4;
    sc_dataalign = 4;
    pc_optimize = 3;
    sc_debug = 1;
    pc_stksize = 16;
    pc_overlays = 0;
    for (auto& ovl : pc_ovl0size)
        ovl[0] = ovl[1] = 0;
    pc_cryptkey = 0;
    pc_addlibtable = 1;
    pc_memflags = 0;
    sc_asmfile = 0;
    sc_listing = 0;
    sc_labnum = 0;
    glb_declared = 0;
    litidx = 0;
    fcurrent = 0;
    pc_curline = 1;
    inpfname = nullptr;
    curfunc = nullptr;
    sc_curstates = 0;
    sc_status = 2;
    errfname[0] = '\0';
}

class BackTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetBackEnd();
        if (outf != nullptr)   // a test that starts over without tearing down
            mfclose(static_cast<memfile_t*>(outf));
        asmfile = mfcreate("back-test.asm");
        outf = asmfile;
    }

    void TearDown() override {
        backend_cleanup();
        if (outf != nullptr)
            mfclose(static_cast<memfile_t*>(outf));
        outf = nullptr;
        asmfile = nullptr;
        sc_status = 0;
    }

    // Text that went to the assembler text file so far.
    std::string asmText() const {
        auto* mf = static_cast<memfile_t*>(outf);
        return std::string(mf->data, mf->length);
    }

    void writeAsm(const std::string& text) {
        mfputs(static_cast<memfile_t*>(outf), text.c_str());
    }

    // Assembles the assembler text; the code size the assembler measured must equal code_idx.
    std::vector<unsigned char> assembleImage() {
        void* bin = pc_openbin("back-test.amx");
        assemble(bin, outf);
        EXPECT_EQ(asm_measured_codesize, code_idx) << "code generator count and assembled code differ";
        return stvcc::pawn::getBytecode();
    }

    // Runs `body` expecting the core's fatal exit; returns the message text.
    template <typename F>
    std::string expectFatal(F body) {
        bool left = false;
        try {
            body();
        } catch (const pc_exit& exit) {
            left = true;
            EXPECT_EQ(exit.code, 2);
        }
        EXPECT_TRUE(left) << "expected a fatal error";
        if (outf == nullptr)
            asmfile = nullptr;
        return stvcc::pawn::getErrors();
    }

    void* asmfile = nullptr;
};

// Little-endian image builder for expected bytes.
struct Bytes {
    std::vector<unsigned char> data;
    Bytes& u8(std::uint32_t v) {
        data.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& u16(std::uint32_t v) {
        return u8(v).u8(v >> 8);
    }
    Bytes& u32(std::uint64_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint32_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& str(const std::string& s) {
        for (char c : s)
            u8(static_cast<unsigned char>(c));
        return u8(0);
    }
    Bytes& zeros(std::size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
};

inline std::string hexdump(const std::vector<unsigned char>& bytes) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        out += buf;
        out += (i % 16 == 15) ? '\n' : ' ';
    }
    return out;
}
