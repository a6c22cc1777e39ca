/*
 * Keeps one integer, initially 0, that callers read or change by reference.
 */
#include "stvcc/cfg/VerboseLevel.h"

namespace stvcc::cfg {

int& verboseLevel() {
    static int level = 0;
    return level;
}

}  // namespace stvcc::cfg
