// A global operator new that numbers every allocation and can fail one: include it in exactly one
// source of a test executable of its own, since it replaces the process's operator new and delete.
#pragma once

#include <cstdlib>
#include <new>

namespace testsupport {

// Numbers every operator new, fails the one numbered `failAt` (none when negative) and keeps the
// count of blocks not yet given back.
struct AllocationSeam {
    long numbered = 0;
    long failAt = -1;
    long live = 0;
};
inline AllocationSeam seam;

inline void* allocate(std::size_t size) {
    if (seam.failAt >= 0 && seam.numbered++ == seam.failAt) throw std::bad_alloc();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    ++seam.live;
    return block;
}

inline void release(void* block) noexcept {
    if (block == nullptr) return;
    --seam.live;
    std::free(block);
}

}  // namespace testsupport

void* operator new(std::size_t size) { return testsupport::allocate(size); }
void* operator new[](std::size_t size) { return testsupport::allocate(size); }
void operator delete(void* block) noexcept { testsupport::release(block); }
void operator delete[](void* block) noexcept { testsupport::release(block); }
void operator delete(void* block, std::size_t) noexcept { testsupport::release(block); }
void operator delete[](void* block, std::size_t) noexcept { testsupport::release(block); }
// The library's temporary buffers (stable_sort's) ask without throwing; they must come from the
// same seam, since they are given back through the plain operator delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return testsupport::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return testsupport::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { testsupport::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { testsupport::release(block); }
