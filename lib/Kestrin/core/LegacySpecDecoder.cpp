// Decodes an older device's one version word, choosing the layout by generation and hardware.
#include "lib/Kestrin/core/KestrinCore.h"
#include "lib/Kestrin/core/LegacyLayouts.h"

namespace kestrin {
namespace {

// Both ends count as inside, so within(hardVer, 120, 124) accepts 120 and 124.
bool within(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

void decodeGeneration2(CapabilityRecord& r, std::int32_t hardVer, std::uint64_t w) {
    // Versions 120 to 124 use the layout of 100 and 101. A version that no branch names, such as
    // 115, leaves the record as it was.
    if (hardVer == 100 || hardVer == 101 || within(hardVer, 120, 124)) setSpec(r, DeviceSpecHw100{w});
    else if (within(hardVer, 110, 114)) setSpec(r, DeviceSpecHw110{w});
    else if (hardVer == 116) setSpec(r, DeviceSpecHw116{w});
    else if (hardVer == 117) setSpec(r, DeviceSpecHw117{w});
    else if (hardVer == 130) setSpec(r, DeviceSpecHw130{w});
    else if (hardVer == 131) setSpec(r, DeviceSpecHw131{w});
}

void decodeGeneration3(CapabilityRecord& r, std::int32_t hardVer, std::uint64_t w, std::string_view name) {
    // Versions that share a layout share a case. The name is passed on just for the 155, 156 and
    // 158 layouts; the other layouts are decoded from the word alone.
    switch (hardVer) {
    case 150: setSpec(r, DeviceSpecHw150{w}); break;
    case 151: setSpec(r, DeviceSpecHw151{w}); break;
    case 152:
    case 154: setSpec(r, DeviceSpecHw152{w}); break;
    case 153: setSpec(r, DeviceSpecHw153{w}); break;
    case 155: setSpec(r, DeviceSpecHw155{w}, name); break;
    case 156:
    case 157:
    case 159:
    case 162: setSpec(r, DeviceSpecHw156{w}, name); break;
    case 158:
    case 160:
    case 161: setSpec(r, DeviceSpecHw158{w}, name); break;
    case 164: setSpec(r, DeviceSpecHw164{w}); break;
    case 170: setSpec(r, DeviceSpecHw170{w}); break;
    case 171: setSpec(r, DeviceSpecHw171{w}); break;
    case 190: setSpec(r, DeviceSpecHw190{w}); break;
    default: break;
    }
}

void decodeGeneration6(CapabilityRecord& r, std::int32_t hardVer, std::uint64_t w) {
    // Compared unsigned: a negative hardware version is no early board.
    const auto version = static_cast<std::uint32_t>(hardVer);
    // Version 59 takes the Gen6 layout, 60 and 335 take Gen7, and 336 sets nothing. A version of
    // -1 becomes 4294967295 and so sets nothing either.
    if (version < 60) setSpec(r, DeviceSpecGen6{w});
    else if (version <= 335) setSpec(r, DeviceSpecGen7{w});
}

}  // namespace

void KestrinCore::initFromSpecV1(SpecV1 spec, std::string_view internalName) {
    // bootGen_ and hardVersion_ must be set before this call, because they alone choose the
    // layout. Generation 7 ignores the hardware version, and an unlisted generation leaves record_
    // untouched.
    switch (bootGen_) {
    case 2: decodeGeneration2(record_, hardVersion_, spec.word); break;
    case 3: decodeGeneration3(record_, hardVersion_, spec.word, internalName); break;
    case 6: decodeGeneration6(record_, hardVersion_, spec.word); break;
    case 7: setSpec(record_, DeviceSpecGen7{spec.word}); break;
    default: break;
    }
}

}  // namespace kestrin
