// The host boundary: message lines, the image buffer, source hooks, memory files.
#include "BackFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace stvcc::pawn;

// pc_error takes a va_list, so this wrapper builds one from plain arguments. The result is kept in
// a variable because va_end has to run before the return.
int raise(int number, const char* format, const char* file, int first, int last, ...) {
    va_list args;
    va_start(args, last);
    int result = pc_error(number, format, file, first, last, args);
    va_end(args);
    return result;
}

class HostTest : public BackTest {};

// A first line of -1 means a single line, whereas 0 still prints as a range, "0 -- 5". The class
// follows from the number, and number 0 gives the bare text without any position.
TEST_F(HostTest, MessageLinesCarryFileRangeClassAndNumber) {
    struct Row {
        int number, first, last;
        const char* expected;
    } rows[] = {
        {17, -1, 7, "a.p (7) : error 17: x\n"},
        {17, 3, 7, "a.p (3 -- 7) : error 17: x\n"},
        {120, -1, 2, "a.p (2) : fatal error 120: x\n"},
        {239, 0, 5, "a.p (0 -- 5) : warning 239: x\n"},
        {0, -1, 9, "x\n"},
    };
    for (const Row& row : rows) {
        // Each row is compared with the whole buffer, so the previous row's message must be gone.
        resetCompilerState();
        EXPECT_EQ(raise(row.number, "%s\n", "a.p", row.first, row.last, "x"), 0);
        EXPECT_EQ(getErrors(), row.expected);
    }
}

TEST_F(HostTest, LongMessagesAndLogLinesAreCut) {
    std::string longText(5000, 'y');
    // Number 0 prints no position, so no file name is needed.
    raise(0, "%s", nullptr, 0, 0, longText.c_str());
    EXPECT_EQ(getErrors().size(), 4095u);
    // The result is the full formatted length, although only 4095 characters reach the log.
    EXPECT_EQ(pc_printf("%s", longText.c_str()), 5000);
    EXPECT_EQ(getLog().size(), 4095u);
}

TEST_F(HostTest, ImageBufferGrowsWithZerosAndNeverShrinks) {
    void* bin = pc_openbin("ignored");
    const unsigned char four[4] = {1, 2, 3, 4};
    pc_writebin(bin, four, 4);
    // Moving past the end leaves a gap: bytes 4 to 15 become zeros, and the next two land at 16
    // and 17, giving 18 in all.
    pc_resetbin(bin, 16);
    pc_writebin(bin, four, 2);
    std::vector<unsigned char> expected = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    EXPECT_EQ(getBytecode(), expected);
    // Moving back truncates nothing; the write replaces byte 2, a 3, with 1 and the size stays 18.
    pc_resetbin(bin, 2);
    pc_writebin(bin, four, 1);
    EXPECT_EQ(getBytecode().size(), 18u);
    EXPECT_EQ(getBytecode()[2], 1);

    pc_openbin("again");
    EXPECT_TRUE(getBytecode().empty());
    // The position alone extends the image: no write follows, yet 100 zero bytes exist.
    pc_resetbin(bin, 100);
    EXPECT_EQ(getBytecode(), std::vector<unsigned char>(100, 0));
}

TEST_F(HostTest, FillWritesOverAndPastTheEndFromThePosition) {
    void* bin = pc_openbin("ignored");
    // The announced size adds no bytes, so the image is still empty afterwards.
    pc_sizebin(bin, 64);
    EXPECT_TRUE(getBytecode().empty());
    const unsigned char four[4] = {1, 2, 3, 4};
    pc_writebin(bin, four, 4);
    pc_resetbin(bin, 2);
    // From position 2 the fill overwrites bytes 2 and 3 and appends 4 and 5. It leaves the
    // position at 6, where the next write puts its 1.
    EXPECT_EQ(pc_fillbin(bin, 0xAB, 4), 1);
    pc_writebin(bin, four, 1);
    EXPECT_EQ(getBytecode(), (std::vector<unsigned char>{1, 2, 0xAB, 0xAB, 0xAB, 0xAB, 1}));
    // The image has 7 bytes, so moving to 9 adds zeros at 7 and 8, and the fill adds 9 and 10.
    pc_resetbin(bin, 9);
    pc_fillbin(bin, 0, 2);
    EXPECT_EQ(getBytecode(), (std::vector<unsigned char>{1, 2, 0xAB, 0xAB, 0xAB, 0xAB, 1, 0, 0, 0, 0}));
}

TEST_F(HostTest, RewriteHookRedirectsAndObserverSeesBothNames) {
    const std::string target = ::testing::TempDir() + "host-out.p";
    std::ofstream(target) << "main(){}\n";
    std::vector<std::string> seen;
    setSourceObserver([&](const std::string& path) { seen.push_back(path); });
    setSourceRewrite([&](const std::string& path) -> std::optional<std::string> {
        if (path == "in.p")
            return target;
        return std::nullopt;
    });
    void* handle = pc_opensrc("in.p");
    ASSERT_NE(handle, nullptr);
    unsigned char line[64];
    ASSERT_NE(pc_readsrc(handle, line, sizeof line), nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(line), "main(){}\n");
    pc_closesrc(handle);
    // The observer is told the requested name first and then the one the hook put in its place.
    EXPECT_EQ(seen, (std::vector<std::string>{"in.p", target}));

    seen.clear();
    EXPECT_EQ(pc_opensrc("missing.p"), nullptr);
    // A name is reported even if opening it fails, and only once when the hook leaves it
    // unchanged.
    EXPECT_EQ(seen, (std::vector<std::string>{"missing.p"}));
    // Both hooks hold references to locals of this test and must be removed before those go out of
    // scope.
    clearSourceRewrite();
    clearSourceObserver();
    std::remove(target.c_str());
}

TEST_F(HostTest, FourSourcePositionSlots) {
    const std::string path = ::testing::TempDir() + "host-pos.p";
    std::ofstream(path) << "abc\n";
    void* handle = pc_opensrc(path.c_str());
    ASSERT_NE(handle, nullptr);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(pc_getpossrc(handle, nullptr), &g_srcPositions[slot]);
    // The four slots are used up, so a fifth request gets null until pc_clearpossrc starts again
    // at slot 0.
    EXPECT_EQ(pc_getpossrc(handle, nullptr), nullptr);
    pc_clearpossrc();
    EXPECT_EQ(pc_getpossrc(handle, nullptr), &g_srcPositions[0]);
    pc_closesrc(handle);
    std::remove(path.c_str());
}

TEST(MemfileTest, LinesArriveInPiecesNoLongerThanTheBuffer) {
    memfile_t* mf = mfcreate("unused");
    mfputs(mf, "abcdef\n");
    // Writing leaves the position at the end, so reading has to start with a rewind.
    mfseek(mf, 0, 0);
    char buffer[5];
    ASSERT_NE(mfgets(mf, buffer, sizeof buffer), nullptr);
    // Five bytes hold four characters and the terminator; the rest of the line waits for the next
    // call.
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(memfile_tell(mf), 4);
    mfclose(mf);

    mf = mfcreate("unused");
    mfputs(mf, "ab\ncd");
    mfseek(mf, 0, 0);
    ASSERT_NE(mfgets(mf, buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "ab\n");
    EXPECT_EQ(memfile_tell(mf), 3);
    ASSERT_NE(mfgets(mf, buffer, sizeof buffer), nullptr);
    // The last line has no line feed and is returned as it is; only the call after it gives null.
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(mfgets(mf, buffer, sizeof buffer), nullptr);
    mfclose(mf);

    // A '\0' before the line's end: the buffer's worth is taken, not the line.
    mf = mfcreate("unused");
    const unsigned char nul[] = {'a', '\0', 'b', '\n', 'c', 'd'};
    mfwrite(mf, nul, sizeof nul);
    mfseek(mf, 0, 0);
    ASSERT_NE(mfgets(mf, buffer, sizeof buffer), nullptr);
    // memcmp, because a string comparison would stop at the embedded zero and miss the bytes after
    // it.
    EXPECT_EQ(std::memcmp(buffer, "a\0b\n\0", 5), 0);
    EXPECT_EQ(memfile_tell(mf), 4);
    mfclose(mf);
}

TEST(MemfileTest, SeekClampsAndGrowthDoubles) {
    memfile_t* mf = mfcreate("unused");
    EXPECT_EQ(mfseek(mf, 10, 0), 0);
    std::string block(5000, 'z');
    EXPECT_EQ(mfwrite(mf, reinterpret_cast<const unsigned char*>(block.data()), block.size()), 5000u);
    // Growth doubles the sum of the old capacity, 4096, and the 5000 bytes being written: 18192.
    EXPECT_EQ(mf->capacity, 2u * (4096 + 5000));
    EXPECT_EQ(mfseek(mf, -5, 0), 0);
    EXPECT_EQ(mfseek(mf, 9999, 0), 5000);
    // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. Results
    // are held between 0 and the size, so 5000 - 10 gives 4990, and 20 further on stops at 5000.
    EXPECT_EQ(mfseek(mf, -10, 2), 4990);
    EXPECT_EQ(mfseek(mf, 20, 1), 5000);
    EXPECT_TRUE(mfputs(mf, ""));
    mfclose(mf);
}

TEST(MemfileTest, DumpWritesEveryByte) {
    for (const std::string contents : {"", "abc"}) {
        const std::string path = ::testing::TempDir() + "memfile-dump.asm";
        // The name given at creation is where mfdump later writes the contents.
        memfile_t* mf = mfcreate(path.c_str());
        mfputs(mf, contents.c_str());
        EXPECT_TRUE(mfdump(mf));
        mfclose(mf);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents);
        std::remove(path.c_str());
    }
    // Creating the memory file touches no disk, so the bad directory shows only when mfdump
    // returns false.
    memfile_t* mf = mfcreate("/nonexistent-dir/x.asm");
    EXPECT_FALSE(mfdump(mf));
    mfclose(mf);
}

}  // namespace
