// This executable is linked with the stvcc executable's operator new, so every allocation here
// (GoogleTest's own included) goes through it.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "stvcc/cli/SizeClassHeap.h"

// Declared by <new> only where the compiler calls the sized forms itself (-fsized-deallocation).
void operator delete(void* block, std::size_t size) noexcept;

namespace {

using stvcc::cli::SizeClassHeap;

// Exercises the replaced global operator new and delete, and then the size-class heap directly.
// The operator tests fill each block with a mark byte and check it again before freeing, so two
// live blocks that overlap show up as a damaged mark. They cover sizes and alignments, random
// reuse, frees from another thread and failing requests. The heap tests instead follow the page
// counters as pages fill, empty into a pool, are released to the system and are taken again, and
// they check what happens when the range runs out.
struct Block {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    unsigned char mark = 0;
};

void fill(const Block& block) { std::memset(block.data, block.mark, block.size); }

// Every byte still holds the block's own mark: no other block overlaps it.
bool intact(const Block& block) {
    // A block of size zero passes without a read, so it can be checked like the others.
    for (std::size_t i = 0; i < block.size; ++i) {
        if (block.data[i] != block.mark) return false;
    }
    return true;
}

// Gives the distance past the last aligned address, 0 when aligned. The alignment must not be 0,
// as it is the divisor.
std::size_t misalignment(const void* pointer, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(pointer) % alignment;
}

TEST(OperatorNew, EverySizeAndAlignmentGetsItsOwnSuitablyAlignedBytes) {
    // Several sizes come with their neighbours, such as 1023, 1024 and 1025, so that rounding is
    // tested on both sides of a boundary.
    const std::size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 24, 40, 48, 100, 128, 129, 144, 500,
                                 1000, 1023, 1024, 1025, 2000, 4096, 4097, 70000};
    const std::size_t alignments[] = {0, 1, 2, 4, 8, 16, 32, 64, 256, 4096};  // 0: the plain forms
    std::vector<Block> blocks;
    unsigned char mark = 1;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t alignment : alignments) {
            for (std::size_t size : sizes) {
                for (int copy = 0; copy < 20; ++copy) {
                    // For the plain forms the copies alternate between the single and the array
                    // operator, so both serve each size.
                    void* pointer = alignment == 0 ? (copy % 2 ? operator new[](size) : operator new(size))
                                                   : operator new(size, std::align_val_t{alignment});
                    ASSERT_NE(pointer, nullptr);
                    // The plain forms align an object as far as its size allows, up to 16.
                    const std::size_t wanted =
                        alignment != 0 ? alignment : size == 0 ? 1 : std::min<std::size_t>(16, size & -size);
                    // For the plain forms, size & -size keeps the lowest set bit, the largest
                    // power of two dividing the size: 24 gives 8, 100 gives 4, and 48 gives 16.
                    // Size 0 would give 0, hence its separate case of 1.
                    ASSERT_EQ(misalignment(pointer, wanted), 0u) << "size " << size << " alignment " << alignment;
                    blocks.push_back(Block{static_cast<unsigned char*>(pointer), size, mark++});
                    fill(blocks.back());
                }
            }
        }
        // Free every other block (sized and unsized forms alike) and allocate around the holes.
        std::vector<Block> kept;
        // Indices 0, 2 and 4 are kept, 3 goes through the sized delete, and 1 and 5 through the
        // unsized one. The mark is checked first, because a freed block's bytes may no longer be
        // read.
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_TRUE(intact(blocks[i])) << "block of " << blocks[i].size << " bytes overwritten";
            if (i % 2 == 0) {
                kept.push_back(blocks[i]);
            } else if (i % 3 == 0) {
                operator delete(blocks[i].data, blocks[i].size);
            } else {
                operator delete(blocks[i].data);
            }
        }
        // The survivors stay live into the next round. Each round adds 10 * 24 * 20 = 4800 blocks,
        // so the halves kept are 2400, 3600 and finally 4200.
        blocks = kept;
    }
    for (const Block& block : blocks) {
        ASSERT_TRUE(intact(block));
        operator delete(block.data);
    }
}

TEST(OperatorNew, RandomChurnNeverHandsOutABlockTwice) {
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(35);
    // A null data pointer marks a free place in this table. A step picks one place and either
    // frees what is there or allocates into it, so the number of live blocks settles at around
    // half the table.
    std::vector<Block> live(4000);
    unsigned char mark = 1;
    for (int step = 0; step < 200000; ++step) {
        Block& block = live[random() % live.size()];
        if (block.data != nullptr) {
            ASSERT_TRUE(intact(block)) << "step " << step;
            operator delete(block.data);
            // Without this reset the next visit to the place would free the same block twice.
            block.data = nullptr;
        } else {
            // Mostly small, the way a compiler's records are, and now and then a large one.
            block.size = random() % 8 == 0 ? random() % 3000 : random() % 200;
            // The size can be 0 here. The operator still returns a non-null pointer for it, so the
            // place counts as taken and is freed later.
            block.data = static_cast<unsigned char*>(operator new(block.size));
            block.mark = mark++;
            // Zero is skipped as a mark because zeroed memory would pass for an intact block.
            if (mark == 0) mark = 1;
            fill(block);
        }
    }
    for (Block& block : live) {
        if (block.data == nullptr) continue;
        ASSERT_TRUE(intact(block));
        operator delete(block.data);
    }
}

TEST(OperatorNew, FreesFromOtherThreadsWhileEveryThreadAllocates) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    // Blocks made here and freed by the workers, while the workers allocate and free their own.
    std::vector<std::vector<Block>> handed(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            // Sizes run from 8 to 607; for t = 1 and i = 20 it is 8 + 741 % 600 = 149.
            const std::size_t size = 8 + (i * 37 + t) % 600;
            // Handed blocks carry marks 1 to 4 and the workers' own blocks 100 to 103, so an
            // overlap between threads changes a mark visibly.
            handed[t].push_back(Block{static_cast<unsigned char*>(operator new(size)), size,
                                      static_cast<unsigned char>(1 + t)});
            fill(handed[t].back());
        }
    }
    // Each worker counts only in its own element, and the vector never grows while they run, so no
    // lock is needed.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the workers run. The rest is
        // captured by reference and outlives them, since they are joined below.
        workers.emplace_back([&, t] {
            std::vector<Block> own;
            for (int i = 0; i < kPerThread; ++i) {
                const std::size_t size = 1 + (i * 13 + t * 7) % 900;
                own.push_back(Block{static_cast<unsigned char*>(operator new(size)), size,
                                    static_cast<unsigned char>(100 + t)});
                fill(own.back());
                // Only worker t touches handed[t], and its blocks were filled before the thread
                // started, so reading them needs no further synchronisation.
                const Block& theirs = handed[t][i];
                if (!intact(theirs)) ++faults[t];
                operator delete(theirs.data);
                // On every third step a block from the middle of the list goes, so frees do not
                // follow allocation order. The list holds at least the block just added, and the
                // element is erased only after its last use through the reference.
                if (i % 3 == 0) {
                    const Block& mine = own[own.size() / 2];
                    if (!intact(mine)) ++faults[t];
                    operator delete(mine.data);
                    own.erase(own.begin() + static_cast<std::ptrdiff_t>(own.size() / 2));
                }
            }
            for (const Block& mine : own) {
                if (!intact(mine)) ++faults[t];
                operator delete(mine.data);
            }
        });
    }
    // Joining first makes the workers' counts visible to this thread before they are compared.
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
}

TEST(OperatorNew, FailureThrowsFromThePlainFormsAndGivesNullFromTheNothrowOnes) {
    // Read at run time, so the compiler does not flag the impossible size.
    volatile std::size_t hugeSource = std::numeric_limits<std::size_t>::max() - 8;
    // With a 64-bit size this is 2^64 - 9. Rounding it up to a multiple of 16 by adding 15 would
    // wrap to 6 and mask down to 0, turning an impossible request into a tiny one.
    const std::size_t huge = hugeSource;
    EXPECT_EQ(operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(operator new[](huge, std::nothrow), nullptr);
    EXPECT_EQ(operator new(huge, std::align_val_t{16}, std::nothrow), nullptr);  // no wrap-around when rounding up
    EXPECT_EQ(operator new[](huge, std::align_val_t{64}, std::nothrow), nullptr);
    EXPECT_THROW((void)operator new(huge), std::bad_alloc);
    EXPECT_THROW((void)operator new[](huge), std::bad_alloc);
    EXPECT_THROW((void)operator new(huge, std::align_val_t{32}), std::bad_alloc);

    // The new-handler gets its chance before the failure is reported.
    static int handlerCalls = 0;
    // The counter is static so that the handler can use it without a capture; only a captureless
    // lambda converts to the plain function pointer that set_new_handler takes. Setting it again
    // here keeps a repeated run of the test correct.
    handlerCalls = 0;
    std::set_new_handler([] {
        ++handlerCalls;
        // operator new tries again after the handler returns, so a handler that stayed installed
        // would be called forever. Removing itself makes the second failure throw, and the count
        // ends at 1.
        std::set_new_handler(nullptr);
    });
    EXPECT_THROW((void)operator new(huge), std::bad_alloc);
    EXPECT_EQ(handlerCalls, 1);

    void* small = operator new(24, std::nothrow);
    ASSERT_NE(small, nullptr);
    operator delete(small, std::nothrow);
}

TEST(SizeClassHeap, EmptiedPagesGoToAnyClassAndTheRangeIsReused) {
    SizeClassHeap heap(std::size_t{64} << 20);
    // Whole 48-byte slots per page; the division drops the remainder. Four times this many
    // allocations must therefore fill exactly four pages.
    const std::size_t perPage = SizeClassHeap::kPageSize / 48;
    std::vector<void*> small;
    for (std::size_t i = 0; i < perPage * 4; ++i) small.push_back(heap.allocate(48));
    ASSERT_TRUE(heap.owns(small.front()));
    EXPECT_EQ(heap.slotSize(small.front()), 48u);
    const SizeClassHeap::Stats full = heap.stats();
    EXPECT_EQ(full.pagesInUse, 4u);

    for (void* pointer : small) heap.deallocate(pointer);
    const SizeClassHeap::Stats emptied = heap.stats();
    EXPECT_EQ(emptied.pagesPooled, 3u);  // the class keeps one page with room for its next object
    EXPECT_EQ(emptied.pagesInUse, 1u);

    std::set<std::uintptr_t> smallPages;
    // Dividing an address by the page size gives a page number, which is the same for all slots of
    // one page.
    for (void* pointer : small) smallPages.insert(reinterpret_cast<std::uintptr_t>(pointer) / SizeClassHeap::kPageSize);
    std::vector<void*> large;
    // A request of 500 bytes takes a 512-byte slot, and the loop asks for exactly three pages of
    // them, as many as the pool holds.
    for (std::size_t i = 0; i < 3 * (SizeClassHeap::kPageSize / 512); ++i) {
        void* pointer = heap.allocate(500);
        EXPECT_TRUE(smallPages.count(reinterpret_cast<std::uintptr_t>(pointer) / SizeClassHeap::kPageSize))
            << "a 512-byte slot outside the pages the 48-byte class gave back";
        EXPECT_EQ(heap.slotSize(pointer), 512u);
        large.push_back(pointer);
    }
    // An unchanged count shows that the second class was served without touching a new page of the
    // range.
    EXPECT_EQ(heap.stats().pagesTouched, full.pagesTouched);
    for (void* pointer : large) heap.deallocate(pointer);
}

TEST(SizeClassHeap, ReleasedPagesLeaveMemoryAndAreTakenAgainFromThePool) {
    SizeClassHeap heap(std::size_t{64} << 20);
    const std::size_t perPage = SizeClassHeap::kPageSize / 1024;
    std::vector<void*> slots;
    std::set<std::uintptr_t> pages;
    for (std::size_t i = 0; i < perPage * 6; ++i) {
        slots.push_back(heap.allocate(1024));
        // Writing to the slots brings their memory in, so that mincore below can tell kept pages
        // from released ones.
        std::memset(slots.back(), 0xAB, 1024);
        // The mask clears the offset within the page, which works because the page size is a power
        // of two. mincore needs such an aligned start address.
        pages.insert(reinterpret_cast<std::uintptr_t>(slots.back()) & ~(SizeClassHeap::kPageSize - 1));
    }
    ASSERT_EQ(pages.size(), 6u);
    for (void* slot : slots) heap.deallocate(slot);
    ASSERT_EQ(heap.stats().pagesPooled, 5u);

    // Two pages and one byte make three pages, which leaves 5 - 3 = 2 in the pool.
    heap.releasePooledPages(2 * SizeClassHeap::kPageSize + 1);  // rounds up to whole pages
    const SizeClassHeap::Stats released = heap.stats();
    EXPECT_EQ(released.pagesPooled, 2u);
    EXPECT_EQ(released.pagesReleased, 3u);
    std::size_t outOfMemory = 0;
    for (std::uintptr_t page : pages) {
        // mincore writes one byte per system page, taken here as 4096 bytes, and the low bit of
        // each says whether that page is resident.
        unsigned char resident[SizeClassHeap::kPageSize / 4096] = {};
        ASSERT_EQ(mincore(reinterpret_cast<void*>(page), SizeClassHeap::kPageSize, resident), 0);
        bool any = false;
        for (unsigned char bit : resident) any = any || (bit & 1);
        // A heap page counts as gone only when none of its system pages is resident.
        if (!any) ++outOfMemory;
    }
    EXPECT_EQ(outOfMemory, 3u);

    heap.releasePooledPages(std::size_t{1} << 30);  // more than there is: all of the pool
    EXPECT_EQ(heap.stats().pagesReleased, 5u);

    // Every class takes the released pages again before touching new ones, and they work.
    for (std::size_t i = 0; i < 5 * (SizeClassHeap::kPageSize / 2048); ++i) {
        void* slot = heap.allocate(2048);
        ASSERT_TRUE(pages.count(reinterpret_cast<std::uintptr_t>(slot) & ~(SizeClassHeap::kPageSize - 1)));
        std::memset(slot, 0xCD, 2048);
    }
    EXPECT_EQ(heap.stats().pagesTouched, released.pagesTouched);
    EXPECT_EQ(heap.stats().pagesReleased, 0u);
}

TEST(SizeClassHeap, ARangeUsedUpOrNeverReservedLeavesEveryRequestToTheCaller) {
    SizeClassHeap tiny(2 * SizeClassHeap::kPageSize);
    std::vector<void*> slots;
    while (void* slot = tiny.allocate(1024)) slots.push_back(slot);
    // Both pages are used to the last slot before the first null comes back.
    EXPECT_EQ(slots.size(), 2 * SizeClassHeap::kPageSize / 1024);
    tiny.deallocate(slots.back());
    slots.pop_back();
    EXPECT_EQ(tiny.allocate(8), nullptr);  // once exhausted, malloc serves the rest of the run
    for (void* slot : slots) {
        // Ownership must still be recognised after exhaustion, since blocks handed out earlier
        // come back to be freed.
        EXPECT_TRUE(tiny.owns(slot));
        tiny.deallocate(slot);
    }

    // A heap without a range has to refuse politely: &slots is a stack address it cannot own, and
    // the slot size of a pointer it does not own is 0.
    SizeClassHeap none(0);
    EXPECT_EQ(none.allocate(16), nullptr);
    EXPECT_FALSE(none.owns(&slots));
    EXPECT_EQ(none.slotSize(&slots), 0u);
    EXPECT_EQ(SizeClassHeap(1 << 20).allocate(SizeClassHeap::kLargestSlot + 1), nullptr);
}

}  // namespace
