// The block library's text helpers: hex text, UUID text, comparisons, fixed-point numbers, device math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "lib/Pexilane/utils/DeviceMath.h"
#include "lib/Pexilane/utils/HexText.h"
#include "lib/Pexilane/utils/NumberText.h"
#include "lib/Pexilane/utils/SafeString.h"
#include "lib/Pexilane/utils/TextCompare.h"
#include "lib/Pexilane/utils/Uuid.h"

using namespace Pexilane;

// Calls the free helpers and Uuid with small literal inputs and checks both the result and what is
// left in output buffers or end pointers. The cases are independent, but within a case the steps
// can share a buffer or pointer, so their order matters. Many rows probe limits: short input, bad
// digits, null pointers, indexes out of range and very large angles.
TEST(PexilaneHexText, ConvertsPairsAndStopsAtBadDigits) {
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_TRUE(convertHexStringToArray("0aFf", out, 2));
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    // One pair for a four-byte output still succeeds, and the remaining bytes are zeroed; they
    // held 0xFF and 9 before.
    EXPECT_TRUE(convertHexStringToArray("0a", out, 4));
    EXPECT_EQ(std::memcmp(out, "\x0a\0\0\0", 4), 0);
    EXPECT_FALSE(convertHexStringToArray("0g", out, 1));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(convertHexStringToArray("00", nullptr, 1));
    EXPECT_EQ(hexToByte("7f"), 0x7F);
    EXPECT_EQ(halfByteToHex(11), 'B');
    EXPECT_EQ(halfByteToHex(16), '\0');
    SafeString spaced;
    const uint8_t bytes[] = {0xDE, 0xAD};
    appendHex(spaced, bytes, 2, true);
    EXPECT_STREQ(spaced.raw(), "DE AD");
}

TEST(PexilaneUuid, TextFormAndPartialParse) {
    const Uuid uuid("0123abcd-ef01-2345-6789-abcdef012345");
    EXPECT_STREQ(uuid.toString().raw(), "0123ABCD-EF01-2345-6789-ABCDEF012345");
    // The size is exactly 36 characters plus the terminator.
    EXPECT_EQ(uuid.toString().size(), 37u);
    EXPECT_EQ(uuid[0], 0x01);
    // An index past the 16 bytes yields the first byte. It does not wrap around: 99 modulo 16 is
    // 3, and that byte is 0xAB.
    EXPECT_EQ(uuid[99], 0x01);
    EXPECT_EQ(uuid.toU32(), 0xCDAB2301u);

    // The bad digit opens the second group, so the four bytes before it are kept and the rest stay
    // zero.
    const Uuid partial("0123abcd-xf01-2345-6789-abcdef012345");
    EXPECT_EQ(partial.toU32(), 0xCDAB2301u);
    for (unsigned i = 4; i < 16; ++i) {
        EXPECT_EQ(partial[i], 0) << i;
    }
    EXPECT_FALSE(Uuid("too short").isValid());
    EXPECT_FALSE(Uuid("00000000-0000-0000-0000-000000000000").isValid());
    EXPECT_TRUE(Uuid(uint32_t{1}) < Uuid(uint32_t{2}));

    Uuid random;
    random.random();
    EXPECT_EQ(random[0], 0xA5);
    EXPECT_EQ(random[1], 0x5A);
}

TEST(PexilaneTextCompare, PrefixesSuffixesAndSearch) {
    EXPECT_TRUE(isPrefixUncased("Hello", "HE"));
    EXPECT_FALSE(isPrefixUncased("Hello", "hello!"));
    EXPECT_TRUE(isPrefixUncased("Hello", ""));
    // The number gives how many prefixes follow. A null among them does not end the search, since
    // "hel" after it still matches.
    EXPECT_TRUE(isPrefixUncased("Hello", 3, "x", nullptr, "hel"));
    EXPECT_FALSE(isPrefixUncased("Hello", 0));
    EXPECT_TRUE(endsWith("file.twc", ".twc"));
    EXPECT_FALSE(endsWith(".twc", "file.twc"));
    EXPECT_TRUE(isEqualUncased("AbC", "aBc"));
    EXPECT_TRUE(isEqualUncased("AbCx", "aBcy", 3));
    EXPECT_TRUE(isGreater("b", "a"));
    EXPECT_FALSE(isGreater("a", "a"));
    EXPECT_EQ(tw::strnlen("abc", 2), 2u);
    EXPECT_EQ(tw::strnlen(nullptr, 2), 0u);
    const char* big = "find the needle";
    EXPECT_EQ(strnstr(big, "needle", std::strlen(big)), big + 9);
    // The match starts at offset 9, so a limit of 10 covers only its first letter.
    EXPECT_EQ(strnstr(big, "needle", 10), nullptr);
    EXPECT_EQ(strnstr(big, "", 3), big);
}

TEST(PexilaneNumberText, FixedPointAndIntegers) {
    const char* end = nullptr;
    // Without an end pointer the extra digit is dropped, giving 1234; with one it rounds, giving
    // 1235.
    EXPECT_EQ(StrToFixed("12.345", 2), 1234);
    EXPECT_EQ(StrToFixed("12.345", 2, &end), 1235);
    EXPECT_STREQ(end, "");
    EXPECT_EQ(StrToFixed("3", 2), 300);
    EXPECT_EQ(StrToFixed("-0.5", 1), -5);
    EXPECT_EQ(StrToFixed("", 2), 0);
    EXPECT_EQ(StrToFixed("x", 2), 0);

    const char* number = "  42x";
    EXPECT_EQ(strntol(number, 5, &end, 10), 42);
    EXPECT_EQ(end, number + 4);
    EXPECT_EQ(strntol("   ", 3, &end, 10), 0);

    SafeString fixed;
    appendFixed(fixed, -1205, 2);
    fixed.append(' ');
    appendFixed(fixed, 7, 0);
    fixed.append(' ');
    appendFixed(fixed, 5, 3);
    EXPECT_STREQ(fixed.raw(), "-12.05 7 0.005");

    // The text must be a writable array because it is edited in place. Unescaping happens only
    // when it is quoted, so the plain text below keeps its backslash.
    char quoted[] = "\"a\\\"b\"";
    removeSpecSymb(quoted);
    EXPECT_STREQ(quoted, "a\"b");
    char plain[] = "a\\\"b";
    removeSpecSymb(plain);
    EXPECT_STREQ(plain, "a\\\"b");
}

TEST(PexilaneDeviceMath, AnglesAndFilters) {
    EXPECT_FLOAT_EQ(angleDiff(350, 10), 20);
    EXPECT_FLOAT_EQ(normalizeAngle(-30), 330);
    EXPECT_FLOAT_EQ(normalizeAngle(720), 0);
    EXPECT_TRUE(std::isfinite(normalizeAngle(1e30f)));  // returns instead of stepping forever
    // Near 1e30 adjacent floats lie about 7.6e22 apart, so subtracting 360 at a time would change
    // nothing.
    EXPECT_FLOAT_EQ(toRadians(450), toRadians(90));
    // The result is offset by half a turn, so 0 degrees maps to pi.
    EXPECT_NEAR(toRadians(0), 3.14159265f, 1e-5);
    EXPECT_FLOAT_EQ(linearInt(5, 0, 0, 10, 100), 50);
    EXPECT_FLOAT_EQ(lowPass(10, 20, 0.25f), 12.5f);
    EXPECT_FLOAT_EQ(dcBlock(1, 5, 3, 0.5f), 2.5f);
    uint8_t bytes[] = {1, 2, 3};
    swapBuffer(bytes, 3);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_TRUE(isOdd(3));
    EXPECT_TRUE(isEven(4));
}
