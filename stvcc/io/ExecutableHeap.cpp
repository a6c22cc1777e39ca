// Linked into the stvcc and qorcc executables together with mimalloc, which then serves every
// malloc and operator new. A large compile holds hundreds of megabytes in small objects; on 2 MiB
// pages (transparent huge pages where the kernel has no reserved ones) it spends far fewer cycles
// on TLB misses. The option is read when mimalloc next asks the system for memory, so it is set
// as early as a static initialiser runs.
#include <mimalloc.h>

namespace {

[[maybe_unused]] const bool largeOsPages = [] {
    mi_option_enable(mi_option_large_os_pages);
    return true;
}();

}  // namespace
