// The plug-in's handle table: numbering, cores outliving their handles, concurrent use.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "lib/Kestrin/adapters/napi/HandleTable.h"

namespace kestrin::adapters::napi {
namespace {

// The word doubles as a tag: toString() prints a legacy word in hex, so a core made from 0x1A
// reads back as 1A and a test can tell which core a handle leads to.
std::shared_ptr<const KestrinCore> legacyCore(std::uint64_t word) {
    return std::make_shared<const KestrinCore>(3, 150, SpecV1{word}, "");
}

// After handle 1 is removed the next add gives 3, not 1, so a stale handle finds nothing instead
// of somebody else's core.
TEST(HandleTable, HandlesCountFromOneAndAreNeverReused) {
    HandleTable table;
    EXPECT_EQ(table.add(legacyCore(1)), 1u);
    EXPECT_EQ(table.add(legacyCore(2)), 2u);
    table.remove(1);
    EXPECT_EQ(table.find(1), nullptr);
    EXPECT_EQ(table.add(legacyCore(3)), 3u);
    EXPECT_EQ(table.find(2)->toString(), "2");
    EXPECT_EQ(table.find(3)->toString(), "3");
    table.remove(1);  // a second destroy is harmless
    table.remove(99);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find(0), nullptr);
}

TEST(HandleTable, CoreOutlivesItsHandleWhileInUse) {
    HandleTable table;
    const std::uint32_t handle = table.add(legacyCore(0x1A));
    // This pointer shares ownership, so removing the handle drops only the table's share.
    const auto held = table.find(handle);
    table.remove(handle);
    EXPECT_EQ(held->toString(), "1A");
}

TEST(HandleTable, ConcurrentCreateQueryDestroy) {
    HandleTable table;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<std::uint32_t>> issued(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&table, &issued, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::uint32_t handle = table.add(legacyCore(static_cast<std::uint64_t>(i) + 1));
                // Each thread appends to its own inner vector, and the outer one was sized
                // beforehand, so this needs no lock.
                issued[t].push_back(handle);
                const auto core = table.find(handle);
                EXPECT_NE(core, nullptr);
                if (i % 2 == 0) table.remove(handle);
            }
        });
    }
    // The vectors may be read only after the joins.
    for (std::thread& thread : threads) thread.join();
    std::set<std::uint32_t> distinct;
    for (const auto& handles : issued) distinct.insert(handles.begin(), handles.end());
    // 2000 distinct values with lowest 1 and highest 2000 leave no room for a gap or a repeat.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(*distinct.begin(), 1u);
    EXPECT_EQ(*distinct.rbegin(), static_cast<std::uint32_t>(kThreads * kPerThread));
    // Even values of i were removed, 250 per thread, so 1000 cores remain.
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kThreads * kPerThread / 2));
}

}  // namespace
}  // namespace kestrin::adapters::napi
