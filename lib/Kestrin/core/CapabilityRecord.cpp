// Byte-wise equality of two capability records.
#include "lib/Kestrin/core/CapabilityRecord.h"

#include <cstring>

namespace kestrin {

bool operator==(const CapabilityRecord& a, const CapabilityRecord& b) {
    return std::memcmp(&a, &b, sizeof(CapabilityRecord)) == 0;
}

}  // namespace kestrin
