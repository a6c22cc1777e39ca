// The block library's diagnostic output: printf-style lines and hex dumps on standard output.
#include "lib/Pexilane/utils/Pqpr.h"

#include <cstdarg>
#include <cstdio>
#include <iomanip>
#include <iostream>

namespace Pexilane {

void pqpr(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::putchar('\n');
}

void hexDump(const uint8_t* data, size_t length) {
    std::cout << std::hex << std::setfill('0');
    for (size_t i = 0; i < length; ++i) {
        if (i % 16 == 0) {
            std::cout << '\n';
        } else if (i % 8 == 0) {
            std::cout << "  ";
        }
        std::cout << std::setw(2) << static_cast<unsigned>(data[i]) << ' ';
    }
    std::cout << '\n' << std::flush;
    std::cout << std::dec;
}

} // namespace Pexilane
