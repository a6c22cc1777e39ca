// Programs generated from seeds come back to their own device image through every conversion;
// bench/server/ConversionProperty.cpp runs the same over many more seeds.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/stvcc/corpus/SeededProgram.h"
#include "tests/stvcc/server/ConversionProperty.h"

namespace stvcc::server {
namespace {

TEST(ConversionProperty, SeededProgramsComeBackToTheirImageThroughEveryConversion) {
    std::ostringstream log;
    EditorService service(log);
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        const std::string text = testing::seededProgram(seed);
        const std::string failure = testing::conversionFailure(service, text);
        EXPECT_EQ(failure, "") << "seed " << seed << " (stvcc_conversion_property 1 " << seed << "):\n" << text;
    }
}

}  // namespace
}  // namespace stvcc::server
