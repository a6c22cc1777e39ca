// Copies of a configuration field when memory runs out at any allocation: std::bad_alloc unwinds
// with nothing freed twice and nothing kept, and the field copied from stays as it was.
// An executable of its own: it replaces the global operator new with a counting one that can fail.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "qorcc/domain/Project.h"
#include "tests/support/AllocationSeam.h"

using testsupport::seam;

namespace qorcc::domain {
namespace {

// Each kind of default a field may hold, the lists with texts past the short-string form.
std::vector<ConfigField> fieldsOfEveryDefault() {
    const std::string longText(40, 'x');
    std::vector<DefaultValue> defaults{DefaultValue{},
                                       DefaultValue{std::int64_t{7}},
                                       DefaultValue{2.5},
                                       DefaultValue{longText},
                                       DefaultValue{std::vector<std::int64_t>{1, 2, 3}},
                                       DefaultValue{std::vector<std::string>{longText, longText, longText}},
                                       DefaultValue{std::vector<double>{0.5, 1.5}}};
    std::vector<ConfigField> fields;
    for (DefaultValue& value : defaults) {
        ConfigField field;
        field.name = "field " + longText;
        field.defaultValue = std::move(value);
        fields.push_back(std::move(field));
    }
    return fields;
}

TEST(ConfigFieldCopyUnderExhaustion, ACopyFailingAtAnyAllocationFreesWhatItTookOnce) {
    const std::vector<ConfigField> fields = fieldsOfEveryDefault();
    const std::vector<ConfigField> reference = fields;
    seam.numbered = 0;
    seam.failAt = 1 << 30;
    { const std::vector<ConfigField> counted = fields; }
    const long allocations = seam.numbered;
    seam.failAt = -1;
    ASSERT_GT(allocations, 10);
    for (long index = 0; index < allocations; ++index) {
        const long before = seam.live;
        seam.numbered = 0;
        seam.failAt = index;
        bool exhausted = false;
        try {
            const std::vector<ConfigField> copy = fields;
        } catch (const std::bad_alloc&) {
            exhausted = true;
        }
        seam.failAt = -1;
        EXPECT_TRUE(exhausted) << "allocation " << index;
        EXPECT_EQ(seam.live, before) << "blocks kept after allocation " << index << " failed";
    }
    EXPECT_EQ(fields, reference);
}

}  // namespace
}  // namespace qorcc::domain
