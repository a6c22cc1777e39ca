// How the stvcc and qorcc executables take memory: every malloc and operator new of the process goes
// through the functions below, to mimalloc, or to the C library's allocator under an address-space limit.
#include <dlfcn.h>
#include <mimalloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// mimalloc reserves address space 32 MiB at a time, a size fixed when the library is built. Under a
// limit on address space (ulimit -v, prlimit --as) that turns a limit the work fits in into a
// failure, and below about 48 MiB the process cannot even start. So the choice is made once, at the
// process's first allocation, before any block exists: with such a limit every block comes from the
// C library's allocator, which reserves nothing ahead, and no block of one is ever handed to the other.
enum class Heap : int { UNDECIDED, DECIDING, MIMALLOC, C_LIBRARY };

// Only the first allocation, made while the process is still one thread, writes it.
Heap heap = Heap::UNDECIDED;

// The C library's allocator, looked up in the C library itself: libmimalloc.so defines the plain
// names and the __libc_ ones too, and comes first in the process's search order.
struct CLibrary {
    void* (*malloc)(std::size_t) = nullptr;
    void (*free)(void*) = nullptr;
    void* (*calloc)(std::size_t, std::size_t) = nullptr;
    void* (*realloc)(void*, std::size_t) = nullptr;
    void* (*memalign)(std::size_t, std::size_t) = nullptr;
    std::size_t (*usableSize)(void*) = nullptr;
};
CLibrary cLibrary;

// Finding the C library's functions may itself allocate; those few blocks come from here and are
// never given back. So does what the C library refuses while the shared libraries start, before
// the executable's own initialisers: above all the C++ runtime's emergency pool (about 71 KiB),
// from which std::bad_alloc itself is made once memory has run out. Under a limit that leaves the
// pool without memory, running out later would end in std::terminate instead of the program's own
// "out of memory" line.
constexpr std::size_t EMERGENCY_POOL_BYTES = 64 * 1024 + 64 * 112;
alignas(std::max_align_t) unsigned char bootstrap[16 * 1024 + EMERGENCY_POOL_BYTES + 1024];
std::size_t bootstrapUsed = 0;
// Set by the executable's first initialiser (below): from then on a refusal is an answer.
bool librariesStarted = false;
constexpr std::size_t BOOTSTRAP_HEADER = alignof(std::max_align_t);

bool fromBootstrap(const void* block) {
    const auto* byte = static_cast<const unsigned char*>(block);
    return byte >= bootstrap && byte < bootstrap + sizeof bootstrap;
}

std::size_t bootstrapSize(const void* block) {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - BOOTSTRAP_HEADER, sizeof size);
    return size;
}

void* bootstrapAllocate(std::size_t size) {
    const std::size_t rounded = (size + BOOTSTRAP_HEADER - 1) / BOOTSTRAP_HEADER * BOOTSTRAP_HEADER;
    if (size > sizeof bootstrap || sizeof bootstrap - bootstrapUsed < BOOTSTRAP_HEADER + rounded) {
        errno = ENOMEM;
        return nullptr;
    }
    unsigned char* block = bootstrap + bootstrapUsed + BOOTSTRAP_HEADER;
    std::memcpy(block - BOOTSTRAP_HEADER, &size, sizeof size);
    bootstrapUsed += BOOTSTRAP_HEADER + rounded;
    return block;
}

bool limited(int resource) {
    rlimit limit{};
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

template <typename Function>
bool findInCLibrary(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Heap decide() {
    if (!limited(RLIMIT_AS) && !limited(RLIMIT_DATA)) return Heap::MIMALLOC;
    void* library = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    const bool found = library != nullptr && findInCLibrary(library, cLibrary.malloc, "__libc_malloc") &&
                       findInCLibrary(library, cLibrary.free, "__libc_free") &&
                       findInCLibrary(library, cLibrary.calloc, "__libc_calloc") &&
                       findInCLibrary(library, cLibrary.realloc, "__libc_realloc") &&
                       findInCLibrary(library, cLibrary.memalign, "__libc_memalign") &&
                       findInCLibrary(library, cLibrary.usableSize, "malloc_usable_size");
    // A C library without these names: mimalloc, as without a limit.
    return found ? Heap::C_LIBRARY : Heap::MIMALLOC;
}

Heap currentHeap() {
    if (heap == Heap::UNDECIDED) {
        heap = Heap::DECIDING;
        heap = decide();
    }
    return heap;
}

void* allocateBlock(std::size_t size) {
    switch (currentHeap()) {
        case Heap::MIMALLOC: return mi_malloc(size);
        case Heap::C_LIBRARY: {
            void* block = cLibrary.malloc(size);
            return block != nullptr || librariesStarted ? block : bootstrapAllocate(size);
        }
        default: return bootstrapAllocate(size);
    }
}

void* allocateAligned(std::size_t alignment, std::size_t size) {
    switch (currentHeap()) {
        case Heap::MIMALLOC: return mi_malloc_aligned(size, alignment);
        case Heap::C_LIBRARY: return cLibrary.memalign(alignment, size);
        default: return alignment <= BOOTSTRAP_HEADER ? bootstrapAllocate(size) : nullptr;
    }
}

void freeBlock(void* block) {
    if (block == nullptr || fromBootstrap(block)) return;
    if (heap == Heap::C_LIBRARY) {
        cLibrary.free(block);
    } else {
        mi_free(block);
    }
}

// Runs before every other initialiser of the executable, after those of the shared libraries.
__attribute__((constructor(101))) void markLibrariesStarted() { librariesStarted = true; }

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

bool isPowerOfTwo(std::size_t value) { return value != 0 && (value & (value - 1)) == 0; }

// mimalloc's own operator new is C and cannot throw; the build the system ships never sees the
// program's new-handler either, so it ends the process with SIGABRT and no word. Here exhausted
// memory is std::bad_alloc, which the programs report as "out of memory while ..." and, in the
// editor server, as the answer to one request.
void* allocate(std::size_t size, std::size_t alignment) {
    for (;;) {
        void* block = alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? allocateBlock(size)
                                                                     : allocateAligned(alignment, size);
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

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return allocateBlock(size); }

void free(void* block) noexcept { freeBlock(block); }

void* calloc(std::size_t count, std::size_t size) noexcept {
    switch (currentHeap()) {
        case Heap::MIMALLOC: return mi_calloc(count, size);
        case Heap::C_LIBRARY: return cLibrary.calloc(count, size);
        default: break;
    }
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return bootstrapAllocate(total);  // zero already: the buffer is static and never reused
}

void* realloc(void* block, std::size_t size) noexcept {
    if (block != nullptr && fromBootstrap(block)) {
        void* moved = allocateBlock(size);
        if (moved != nullptr) {
            const std::size_t old = bootstrapSize(block);
            std::memcpy(moved, block, old < size ? old : size);
        }
        return moved;
    }
    switch (currentHeap()) {
        case Heap::MIMALLOC: return mi_realloc(block, size);
        case Heap::C_LIBRARY: return cLibrary.realloc(block, size);
        default: return block == nullptr ? bootstrapAllocate(size) : nullptr;
    }
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept { return allocateAligned(alignment, size); }

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return allocateAligned(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = allocateAligned(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) noexcept { return allocateAligned(pageSize(), size); }

void* pvalloc(std::size_t size) noexcept {
    const std::size_t page = pageSize();
    return allocateAligned(page, (size + page - 1) / page * page);
}

std::size_t malloc_usable_size(void* block) noexcept {
    if (block == nullptr) return 0;
    if (fromBootstrap(block)) return bootstrapSize(block);
    return heap == Heap::C_LIBRARY ? cLibrary.usableSize(block) : mi_usable_size(block);
}

}  // extern "C"

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { freeBlock(block); }
void operator delete[](void* block) noexcept { freeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { freeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { freeBlock(block); }
void operator delete(void* block, std::align_val_t) noexcept { freeBlock(block); }
void operator delete[](void* block, std::align_val_t) noexcept { freeBlock(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { freeBlock(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { freeBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { freeBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { freeBlock(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeBlock(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeBlock(block); }
