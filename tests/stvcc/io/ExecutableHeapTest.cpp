// The heap of the executables, linked into this test as into them: the user's allocator settings
// win over the program's defaults, and memory that runs out is std::bad_alloc, not SIGABRT. The
// suite runs twice, once with MIMALLOC_LARGE_OS_PAGES=0 in its environment.
#include <gtest/gtest.h>

#include <mimalloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

TEST(ExecutableHeap, LargeOsPagesUnlessTheUserSaysOtherwise) {
    const char* setting = std::getenv("MIMALLOC_LARGE_OS_PAGES");
    const bool userOff = setting != nullptr && std::string(setting) == "0";
    EXPECT_EQ(mi_option_is_enabled(mi_option_large_os_pages), !userOff);
}

TEST(ExecutableHeap, MemoryThatRunsOutIsBadAlloc) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 64 MiB more address space than the process has now, then blocks of 1 MiB until none is left.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
        setrlimit(RLIMIT_AS, &limit);
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(4096);
        try {
            for (int i = 0; i < 4096; ++i) blocks.emplace_back(new char[1 << 20]);
        } catch (const std::bad_alloc&) {
            _exit(blocks.size() > 8 ? 0 : 2);
        }
        _exit(3);  // never ran out
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
