// SafeString: growth, fixed capacity, cutting, numbers and hex, comparisons, views, edits, hex dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lib/Pexilane/utils/Pqpr.h"
#include "lib/Pexilane/utils/SafeString.h"

using namespace Pexilane;

namespace {

std::string text(const SafeString& s) { return s.raw() == nullptr ? "<none>" : s.raw(); }

} // namespace

TEST(PexilaneSafeString, GrowsInStepsOf32) {
    struct Row {
        size_t length;
        size_t capacity;
    };
    for (const Row row : {Row{31, 32}, Row{32, 64}, Row{40, 64}, Row{0, 32}}) {
        SafeString s;
        // The temporary std::string lives until the end of this statement, so its pointer is valid
        // for the whole assignment. Capacity counts the terminator: 31 letters need 32 bytes and
        // fit one step, while 32 letters need 33 and take 64.
        s = std::string(row.length, 'a').c_str();
        EXPECT_TRUE(s.wasLastOpSuccessful());
        EXPECT_EQ(s.size(), row.capacity) << row.length;
        EXPECT_EQ(s.length(), row.length);
    }
}

TEST(PexilaneSafeString, FixedStringRefusesWhatDoesNotFit) {
    // Built from text alone, the string is fixed at three letters plus the terminator, so there is
    // no room for even one more character.
    SafeString s("abc");
    EXPECT_EQ(s.size(), 4u);
    EXPECT_FALSE(s.canGrow());
    EXPECT_FALSE(s.append("d"));
    EXPECT_EQ(text(s), "abc");
    s = "abcdef";
    EXPECT_FALSE(s.wasLastOpSuccessful());
    EXPECT_EQ(text(s), "abc");
    s = "xy";
    EXPECT_EQ(text(s), "xy");
}

TEST(PexilaneSafeString, SetAndPrependCutInsteadOfRefusing) {
    SafeString fixed(4, false);
    // The requested 10 characters are limited by the capacity of 4, which leaves three letters and
    // the terminator. The call still reports success, unlike the prepend below, which returns
    // false when it cuts.
    EXPECT_TRUE(fixed.set("abcdef", 10));
    EXPECT_EQ(text(fixed), "abc");
    SafeString growable;
    growable.set("abcdef", 2);
    EXPECT_EQ(text(growable), "ab");

    SafeString five(5, "abc", false);
    // Five bytes hold four characters, so joining "xy" and "abc" loses the final "c".
    EXPECT_FALSE(five.prepend("xy"));
    EXPECT_EQ(text(five), "xyab");
    SafeString roomy(16, "abc", false);
    EXPECT_TRUE(roomy.prepend("xy"));
    EXPECT_EQ(text(roomy), "xyabc");
}

TEST(PexilaneSafeString, NumbersHexAndFormatting) {
    struct Row {
        double value;
        unsigned decimals;
        const char* expected;
    };
    // The rows cover a tie rounded away from zero (-0.25 to -0.3), a carry into the whole part
    // (0.96 to 1.0), no decimal point at zero decimals, and a request for 20 decimals limited to
    // nine.
    for (const Row& row : {Row{2.5, 2, "2.50"}, Row{-0.25, 1, "-0.3"}, Row{0.96, 1, "1.0"}, Row{7, 0, "7"},
                           Row{1.5, 20, "1.500000000"}}) {
        SafeString s;
        s.appendFloat(row.value, row.decimals);
        EXPECT_EQ(text(s), row.expected) << row.value << " with " << row.decimals;
    }
    const uint8_t bytes[] = {0x01, 0xAB};
    SafeString hex;
    hex.appendHex(bytes, 2);
    hex.append('/');
    hex.appendHex(bytes, 2, Endianness::Reversed);
    EXPECT_EQ(text(hex), "01AB/AB01");
    EXPECT_FALSE(hex.appendHex(nullptr, 2));

    SafeString s;
    s.appendNumber(int64_t{-42});
    s << ' ' << true << ' ';
    s.appendBin(0xA5);
    s.aformat(" %d-%s", 7, "x");
    EXPECT_EQ(text(s), "-42 true 10100101 7-x");
    EXPECT_TRUE(s.format("%05d", 42));
    EXPECT_EQ(text(s), "00042");

    SafeString tight(4, false);
    // "12345" needs six bytes with its terminator. A failed format leaves an empty string, not the
    // part that would fit.
    EXPECT_FALSE(tight.format("%d", 12345));
    EXPECT_EQ(text(tight), "");
}

TEST(PexilaneSafeString, ComparisonsNeedBuffers) {
    SafeString none1;
    SafeString none2;
    // Two strings without buffers do not count as equal, so == is false and != is true even though
    // both are in the same state.
    EXPECT_FALSE(none1 == none2);
    EXPECT_TRUE(none1 != none2);
    EXPECT_TRUE(SafeString("ab") == SafeString("ab"));
    EXPECT_TRUE(SafeString("ab") < SafeString("b"));
    EXPECT_FALSE(none1 < SafeString("b"));
    EXPECT_TRUE(SafeString("hello").startsWith("he"));
    EXPECT_TRUE(SafeString("hello").endsWith("llo"));
    EXPECT_FALSE(SafeString("lo").endsWith("hello"));
    EXPECT_FALSE(SafeString("hello").isEqual(nullptr));
}

TEST(PexilaneSafeString, ExternalViewNeverGrowsOrFrees) {
    char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    {
        SafeString view(buffer, sizeof buffer);
        EXPECT_EQ(text(view), "abcdefg");  // the last byte becomes the terminator
        EXPECT_FALSE(view.append("x"));
        EXPECT_FALSE(view.resize(32));
        // Asking for growth has no effect on a view, because the storage belongs to the caller.
        view.setCanGrow(true);
        EXPECT_FALSE(view.canGrow());
        view.clear();
        EXPECT_TRUE(view.append("xyz"));
    }
    EXPECT_EQ(std::string(buffer), "xyz");
}

TEST(PexilaneSafeString, EditsAndMoves) {
    SafeString s(0, "  Hello, World  ", true);
    s.trim();
    EXPECT_EQ(text(s), "Hello, World");
    EXPECT_TRUE(s.replace("o", "0"));
    EXPECT_EQ(text(s), "Hell0, W0rld");
    EXPECT_FALSE(s.replace("", "x"));
    EXPECT_FALSE(s.replace("l", "x", 100));
    s.replace(",", '_');
    s.toUpper();
    EXPECT_EQ(text(s), "HELL0_ W0RLD");
    // Six characters off the left of "HELL0_ W0RLD" leave " W0RLD", and two off the right leave "
    // W0R".
    s.trimLeft(6);
    s.trimRight(2);
    EXPECT_EQ(text(s), " W0R");
    EXPECT_FALSE(s.cut(10));
    EXPECT_TRUE(s.cut(2));
    EXPECT_EQ(text(s), " W");

    SafeString moved(std::move(s));
    EXPECT_EQ(text(moved), " W");
    EXPECT_EQ(s.raw(), nullptr);
    EXPECT_FALSE(s.wasLastOpSuccessful());

    SafeString filled(5, false);
    filled.fill('z');
    EXPECT_EQ(text(filled), "zzzz");
    // With the buffer full, the last character gives way to the new one.
    EXPECT_TRUE(filled.forceAppend('!'));
    EXPECT_EQ(text(filled), "zzz!");
}

TEST(PexilaneSafeString, HexDumpLayout) {
    uint8_t bytes[17];
    // Seventeen bytes are one more than a row of sixteen, which forces a second row.
    for (int i = 0; i < 17; ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    testing::internal::CaptureStdout();
    hexDump(bytes, 17);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n00 01 02 03 04 05 06 07   08 09 0a 0b 0c 0d 0e 0f \n10 \n");
}
