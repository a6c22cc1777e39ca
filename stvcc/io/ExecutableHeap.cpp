// How the stvcc and qorcc executables take memory: linked together with mimalloc, which then serves
// every malloc, and with the throwing forms of operator new below in place of mimalloc's own.
#include <mimalloc.h>

#include <cstddef>
#include <new>

namespace {

// A large compile holds hundreds of megabytes in small objects; on 2 MiB pages (transparent huge
// pages where the kernel has no reserved ones) it spends far fewer cycles on TLB misses. Only the
// default changes: MIMALLOC_LARGE_OS_PAGES in the environment, which mimalloc has read before any
// static initialiser of the executable runs, still decides. The option is read when mimalloc next
// asks the system for memory.
[[maybe_unused]] const bool largeOsPages = [] {
    mi_option_set_enabled_default(mi_option_large_os_pages, true);
    return true;
}();

// mimalloc's own operator new is C and cannot throw; the build the system ships never sees the
// program's new-handler either, so it ends the process with SIGABRT and no word. Here exhausted memory is std::bad_alloc, which the programs report as
// "out of memory while ..." and, in the editor server, as the answer to one request.
void* allocate(std::size_t size, std::size_t alignment) {
    for (;;) {
        void* block =
            alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? mi_malloc(size) : mi_malloc_aligned(size, alignment);
        if (block != nullptr) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
