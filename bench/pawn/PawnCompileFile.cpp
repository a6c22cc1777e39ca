// Compiles one script file with the embedded script compiler, as one process, so that
// bench/compare.sh can time it (and its peak memory) beside other compilers on the same input.
//   stvcc_pawn_compile_file script.p [compiler options...]
#include <cstdio>
#include <string>
#include <vector>

#include "stvcc/pawn/sc.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s script.p [options...]\n", argv[0]);
        return 2;
    }
    std::vector<std::string> args = {"scriptcc", argv[1]};
    if (argc == 2) {
        args.insert(args.end(), {"-O3", "-p", "-d0", "-S=4096"});
    }
    for (int i = 2; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    std::vector<char*> pointers;
    for (std::string& arg : args) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    auto lock = stvcc::pawn::acquireCompilerLock();
    stvcc::pawn::resetCompilerState();
    const int status = pc_compile(static_cast<int>(args.size()), pointers.data());
    if (status != 0) {
        std::fputs(stvcc::pawn::getErrors().c_str(), stderr);
        return 1;
    }
    std::printf("%zu bytes of image\n", stvcc::pawn::getBytecode().size());
    return 0;
}
