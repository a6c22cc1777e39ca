// Writes a current device's two version words as text.
#include "lib/Kestrin/core/SpecWords.h"

#include <cstdio>

namespace kestrin {

std::string SpecV2::toString() const {
    const unsigned long long mainVersion = main & kVersionMask;
    const unsigned long long mainFeatures = main >> kVersionBits;
    char text[64];
    // A shield that reports only a version (no feature bits) is not worth showing.
    if (shield > kVersionMask) {
        const unsigned long long shieldVersion = shield & kVersionMask;
        const unsigned long long shieldFeatures = shield >> kVersionBits;
        std::snprintf(text, sizeof text, "%03llX:%llX:%03llX:%llX", mainVersion, mainFeatures, shieldVersion,
                      shieldFeatures);
    } else {
        std::snprintf(text, sizeof text, "%03llX:%llX", mainVersion, mainFeatures);
    }
    return text;
}

}  // namespace kestrin
