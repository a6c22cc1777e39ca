#include "stvcc/cli/SizeClassHeap.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>

#include <algorithm>
#include <array>

namespace stvcc::cli {

namespace {

// Slot sizes: every multiple of 8 up to 128 (most records and short strings are that small, and
// a slot that fits exactly is where the memory is saved), then four classes per doubling up to
// 1 KiB, then one class per count of slots a page holds (the largest multiple of 16 that fits
// that many times), so a page of large slots wastes less than 16 bytes a slot. A request of a
// multiple of 16 bytes always lands in a slot size that is a multiple of 16, so such objects
// stay 16-aligned; smaller slots need only the alignment their size allows.
constexpr std::array<std::uint32_t, SizeClassHeap::kClassCount> kSlotSizes = {
    8,    16,   24,   32,   40,   48,   56,   64,   72,   80,   88,   96,   104,  112,  120,  128,
    144,  160,  176,  192,  208,  224,  240,  256,  288,  320,  352,  384,  416,  448,  480,  512,
    576,  640,  704,  768,  832,  896,  960,  1024, 1056, 1088, 1120, 1168, 1200, 1248, 1296, 1360,
    1424, 1488, 1552, 1632, 1712, 1808, 1920, 2048, 2176, 2336, 2512, 2720, 2976, 3264, 3632, 4096};
static_assert(kSlotSizes.back() == SizeClassHeap::kLargestSlot);

// Class (1-based; 0 marks a pooled page) by (size + 7) / 8.
constexpr auto kClassBySize = [] {
    std::array<std::uint8_t, SizeClassHeap::kLargestSlot / 8 + 1> table{};
    unsigned sizeClass = 0;
    for (std::size_t eighths = 0; eighths < table.size(); ++eighths) {
        while (kSlotSizes[sizeClass] < eighths * 8) ++sizeClass;
        table[eighths] = static_cast<std::uint8_t>(sizeClass + 1);
    }
    return table;
}();

constexpr auto kSlotsPerPage = [] {
    std::array<std::uint16_t, SizeClassHeap::kClassCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<std::uint16_t>(SizeClassHeap::kPageSize / kSlotSizes[i]);
    }
    return table;
}();

constexpr std::uint32_t slotSizeOfClass(unsigned sizeClass) { return kSlotSizes[sizeClass - 1]; }
constexpr std::uint32_t slotsPerPage(unsigned sizeClass) { return kSlotsPerPage[sizeClass - 1]; }

// Address space is committed in steps of whole huge pages, so the kernel can back each step
// with them. The first step stays on small pages: a huge page is faulted in whole, which costs a
// small compile more memory (up to 2 MiB at the frontier) than its page faults cost it time.
constexpr std::size_t kCommitStep = std::size_t{8} << 20;

}  // namespace

// While the C library knows of no second thread there is nobody to keep out (it clears the flag
// before a new thread runs).
SizeClassHeap::Guard::Guard(std::atomic_flag& flag) : flag_(flag), locked_(!__libc_single_threaded) {
    if (!locked_) return;
    while (flag_.test_and_set(std::memory_order_acquire)) {
        while (flag_.test(std::memory_order_relaxed)) sched_yield();
    }
}

char* SizeClassHeap::pageStart(std::uint32_t index) const {
    return reinterpret_cast<char*>(base_.load(std::memory_order_relaxed)) + (std::size_t{index} << kPageShift);
}

bool SizeClassHeap::reserve() {
    // Page indices are 32-bit.
    pageCount_ = std::min(reserveBytes_ >> kPageShift, std::size_t{kNone});
    if (pageCount_ == 0) return false;
    const std::size_t bytes = pageCount_ << kPageShift;
    // Reserved without access (no commit charge) and aligned to a huge page: the spare head and
    // tail of a larger mapping are given back.
    const std::size_t hugePage = std::size_t{2} << 20;
    void* mapping = mmap(nullptr, bytes + hugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return false;
    const auto raw = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (raw + hugePage - 1) & ~(hugePage - 1);
    if (aligned > raw) munmap(mapping, aligned - raw);
    munmap(reinterpret_cast<void*>(aligned + bytes), raw + hugePage - aligned);
    void* table = mmap(nullptr, pageCount_ * sizeof(Page), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (table == MAP_FAILED) {
        munmap(reinterpret_cast<void*>(aligned), bytes);
        return false;
    }
    pages_ = static_cast<Page*>(table);
    rangeBytes_ = bytes;
    base_.store(aligned, std::memory_order_release);
    return true;
}

void SizeClassHeap::linkWithRoom(std::uint32_t index, unsigned sizeClass) {
    Page& page = pages_[index];
    page.prev = kNone;
    page.next = withRoom_[sizeClass];
    if (page.next != kNone) pages_[page.next].prev = index;
    withRoom_[sizeClass] = index;
    page.hasRoom = true;
}

void SizeClassHeap::unlinkWithRoom(std::uint32_t index, unsigned sizeClass) {
    Page& page = pages_[index];
    if (page.prev != kNone) {
        pages_[page.prev].next = page.next;
    } else {
        withRoom_[sizeClass] = page.next;
    }
    if (page.next != kNone) pages_[page.next].prev = page.prev;
    page.hasRoom = false;
}

std::uint32_t SizeClassHeap::takePage(unsigned sizeClass) {
    std::uint32_t index = pool_;
    if (index != kNone) {
        pool_ = pages_[index].next;
        --pooledPages_;
    } else if ((index = releasedPool_) != kNone) {
        releasedPool_ = pages_[index].next;
        --releasedPages_;
    } else {
        if (touchedPages_ == committedPages_) {
            const std::size_t step = std::min(kCommitStep >> kPageShift, pageCount_ - committedPages_);
            if (step == 0) {
                unavailable_ = true;
                return kNone;
            }
            char* start = pageStart(static_cast<std::uint32_t>(committedPages_));
            if (mprotect(start, step << kPageShift, PROT_READ | PROT_WRITE) != 0) {
                unavailable_ = true;
                return kNone;
            }
            if (committedPages_ > 0) {
                madvise(start, step << kPageShift, MADV_HUGEPAGE);  // advice only: no huge pages is fine
            }
            committedPages_ += step;
        }
        index = static_cast<std::uint32_t>(touchedPages_++);
    }
    Page& page = pages_[index];
    page.freeSlots = nullptr;
    page.carved = 0;
    page.live = 0;
    page.sizeClass = static_cast<std::uint8_t>(sizeClass);
    linkWithRoom(index, sizeClass);
    return index;
}

void* SizeClassHeap::allocate(std::size_t size) {
    if (size > kLargestSlot) return nullptr;
    const unsigned sizeClass = kClassBySize[(size + 7) / 8];
    Guard guard(lock_);
    if (unavailable_) return nullptr;
    if (pages_ == nullptr && !reserve()) {
        unavailable_ = true;
        return nullptr;
    }
    std::uint32_t index = withRoom_[sizeClass];
    if (index == kNone) {
        index = takePage(sizeClass);
        if (index == kNone) return nullptr;
    }
    Page& page = pages_[index];
    void* slot;
    if (page.freeSlots != nullptr) {
        slot = page.freeSlots;
        page.freeSlots = page.freeSlots->next;
    } else {
        slot = pageStart(index) + page.carved;
        page.carved += slotSizeOfClass(sizeClass);
    }
    if (++page.live == slotsPerPage(sizeClass)) unlinkWithRoom(index, sizeClass);
    return slot;
}

void SizeClassHeap::deallocate(void* pointer) {
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(pointer) - base_.load(std::memory_order_relaxed);
    const auto index = static_cast<std::uint32_t>(offset >> kPageShift);
    Guard guard(lock_);
    Page& page = pages_[index];
    const unsigned sizeClass = page.sizeClass;
    auto* slot = static_cast<FreeSlot*>(pointer);
    slot->next = page.freeSlots;
    page.freeSlots = slot;
    --page.live;
    if (!page.hasRoom) {
        linkWithRoom(index, sizeClass);
    } else if (page.live == 0 && (page.prev != kNone || page.next != kNone)) {
        // Empty, and not the class's only page with room (that one is kept, so a class that
        // allocates and frees one object over and over does not move a page in and out of the pool).
        unlinkWithRoom(index, sizeClass);
        page.sizeClass = 0;
        page.next = pool_;
        pool_ = index;
        ++pooledPages_;
    }
}

void SizeClassHeap::releasePooledPages(std::size_t bytes) {
    Guard guard(lock_);
    std::size_t wanted = (bytes + kPageSize - 1) >> kPageShift;
    // Pages emptied one after another are often neighbours: one call per run of them.
    std::uint32_t runStart = 0;
    std::uint32_t runEnd = 0;
    const auto giveBack = [&] {
        if (runEnd > runStart) madvise(pageStart(runStart), std::size_t{runEnd - runStart} << kPageShift, MADV_DONTNEED);
    };
    while (wanted > 0 && pool_ != kNone) {
        const std::uint32_t index = pool_;
        pool_ = pages_[index].next;
        --pooledPages_;
        pages_[index].next = releasedPool_;
        releasedPool_ = index;
        ++releasedPages_;
        --wanted;
        if (index == runEnd && runEnd > runStart) {
            ++runEnd;
        } else if (index + 1 == runStart) {
            --runStart;
        } else {
            giveBack();
            runStart = index;
            runEnd = index + 1;
        }
    }
    giveBack();
}

std::size_t SizeClassHeap::slotSize(const void* pointer) const {
    if (!owns(pointer)) return 0;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(pointer) - base_.load(std::memory_order_relaxed);
    Guard guard(lock_);
    const unsigned sizeClass = pages_[offset >> kPageShift].sizeClass;
    return sizeClass == 0 ? 0 : slotSizeOfClass(sizeClass);
}

SizeClassHeap::Stats SizeClassHeap::stats() const {
    Guard guard(lock_);
    return Stats{touchedPages_ - pooledPages_ - releasedPages_, pooledPages_, releasedPages_, touchedPages_};
}

}  // namespace stvcc::cli
