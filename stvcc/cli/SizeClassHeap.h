#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace stvcc::cli {

// Small-object heap behind the stvcc executable's operator new: requests up to `kLargestSlot`
// bytes come from size classes carved out of one reserved address range, so an object carries
// no header and its class is found from its address alone (the range is cut into pages of
// `kPageSize` bytes, each page holding slots of one class). A page whose last slot is freed goes
// back to a pool that every class draws from, so memory freed by one kind of record is reused by
// another. The range is committed step by step and, past its first 8 MiB, advised for huge
// pages, which saves most of the first-touch page faults of a large compile.
//
// `allocate` returns null when the request is too large or the range is used up (or could not
// be reserved); the caller then goes to malloc, and `owns` tells the two kinds of pointer apart.
// Calls are serialised by one spin lock, taken only once the process has started a second
// thread: the executable is single-threaded, and the lock alone added about 13% to a call.
// The range is never unmapped, so objects freed by static destructors at exit are still served.
class SizeClassHeap {
public:
    static constexpr std::size_t kPageShift = 15;
    static constexpr std::size_t kPageSize = std::size_t{1} << kPageShift;
    static constexpr std::size_t kLargestSlot = 4096;
    static constexpr std::size_t kClassCount = 64;
    static_assert(kPageSize / 8 <= 0xFFFF, "a page's slot counts are 16-bit");

    struct Stats {
        std::size_t pagesInUse = 0;   // pages holding a class's slots
        std::size_t pagesPooled = 0;  // emptied pages waiting for any class, still in memory
        std::size_t pagesReleased = 0;  // emptied pages given back to the system, waiting too
        std::size_t pagesTouched = 0; // pages ever handed out (the high-water mark)
    };

    // `reserveBytes` of address space are reserved on first use (rounded down to whole pages).
    constexpr explicit SizeClassHeap(std::size_t reserveBytes) : reserveBytes_(reserveBytes) {
        for (std::uint32_t& head : withRoom_) head = kNone;
    }
    SizeClassHeap(const SizeClassHeap&) = delete;
    SizeClassHeap& operator=(const SizeClassHeap&) = delete;

    void* allocate(std::size_t size);
    // `pointer` must be one this heap returned (see `owns`).
    void deallocate(void* pointer);
    // Gives pooled pages worth `bytes` (or all there are) back to the system; they stay in the
    // pool and are faulted in again when a class takes them. For a caller about to take that much
    // fresh memory elsewhere: the two would otherwise add up.
    void releasePooledPages(std::size_t bytes);

    bool owns(const void* pointer) const {
        const auto address = reinterpret_cast<std::uintptr_t>(pointer);
        const std::uintptr_t base = base_.load(std::memory_order_acquire);
        return base != 0 && address - base < rangeBytes_;
    }
    // The slot size of the page `pointer` lies in; 0 for a pointer this heap does not own.
    std::size_t slotSize(const void* pointer) const;
    Stats stats() const;

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Page {
        FreeSlot* freeSlots;
        std::uint32_t prev;    // neighbours in the class's list of pages with room (or the pool)
        std::uint32_t next;
        std::uint32_t carved;  // bytes handed out at least once, from the page's start
        std::uint16_t live;
        std::uint8_t sizeClass;  // 0: in the pool
        bool hasRoom;            // linked into its class's list
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    class Guard {
    public:
        explicit Guard(std::atomic_flag& flag);
        ~Guard() { if (locked_) flag_.clear(std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic_flag& flag_;
        bool locked_;
    };

    bool reserve();
    std::uint32_t takePage(unsigned sizeClass);
    void linkWithRoom(std::uint32_t index, unsigned sizeClass);
    void unlinkWithRoom(std::uint32_t index, unsigned sizeClass);
    char* pageStart(std::uint32_t index) const;

    std::size_t reserveBytes_;
    mutable std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
    std::atomic<std::uintptr_t> base_{0};  // set once, after the fields it publishes
    std::size_t rangeBytes_ = 0;
    bool unavailable_ = false;  // reservation failed or the range is used up: malloc from now on
    Page* pages_ = nullptr;
    std::size_t pageCount_ = 0;
    std::size_t committedPages_ = 0;
    std::size_t touchedPages_ = 0;
    std::size_t pooledPages_ = 0;
    std::size_t releasedPages_ = 0;
    std::uint32_t pool_ = kNone;
    std::uint32_t releasedPool_ = kNone;
    std::uint32_t withRoom_[kClassCount + 1] = {};  // by class; class 0 is the pool
};

}  // namespace stvcc::cli
