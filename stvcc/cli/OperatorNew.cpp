// The stvcc executable's global operator new and delete: small objects from a size-class heap,
// the rest from malloc. Sanitizer builds keep the sanitizer's own operators, which check every
// allocation; the STV_OWN_ALLOCATOR CMake option leaves this file out so memory profilers see
// the C library's allocator.

#if defined(__SANITIZE_ADDRESS__)
#define STVCC_OWN_OPERATOR_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define STVCC_OWN_OPERATOR_NEW 0
#endif
#endif
#ifndef STVCC_OWN_OPERATOR_NEW
#define STVCC_OWN_OPERATOR_NEW 1
#endif

#if STVCC_OWN_OPERATOR_NEW

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "stvcc/cli/SizeClassHeap.h"

namespace {

// Address space only: pages are committed as they are first used. A compile that outgrows it
// goes on with malloc.
constinit stvcc::cli::SizeClassHeap heap{std::size_t{16} << 30};

// Blocks from 16 KiB up are mapped one by one and given back when freed. By default the C
// library keeps most freed large blocks in its heap for reuse, but the small objects that would
// reuse them live in the size-class heap now, so that memory would only add to the peak.
constexpr std::size_t kMappedBlock = 16 * 1024;
[[gnu::constructor(101)]] void mapLargeBlocksOneByOne() { mallopt(M_MMAP_THRESHOLD, kMappedBlock); }

constexpr std::size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
// The plain forms: an object needs no more alignment than its size allows, which the slot sizes
// give up to the default.
constexpr std::size_t kSizeAlignment = 1;

void* tryAllocate(std::size_t size, std::size_t alignment) {
    if (alignment <= kDefaultAlignment) {
        if (size <= stvcc::cli::SizeClassHeap::kLargestSlot) {
            // A size rounded up to the alignment lands in a slot size that keeps it (see the classes).
            const std::size_t rounded = std::max((size + alignment - 1) & ~(alignment - 1), alignment);
            if (void* slot = heap.allocate(rounded)) return slot;
        }
        // A mapped block takes fresh memory: pages the size-class heap has emptied make room for it.
        if (size >= kMappedBlock) heap.releasePooledPages(size);
        return std::malloc(size == 0 ? 1 : size);
    }
    void* block = nullptr;
    return posix_memalign(&block, alignment, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* block = tryAllocate(size, alignment)) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void release(void* block) noexcept {
    if (heap.owns(block)) {
        heap.deallocate(block);
    } else {
        std::free(block);
    }
}

std::size_t alignmentOf(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size, kSizeAlignment); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kSizeAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size, kSizeAlignment); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, kSizeAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, alignmentOf(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, alignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, alignmentOf(alignment));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }

#endif
