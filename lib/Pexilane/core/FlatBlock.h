// The in-place view of a simple block, its fields and values, and the reader that fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "lib/Pexilane/core/ByteSink.h"
#include "lib/Pexilane/core/FieldType.h"

namespace Pexilane {

// A text inside the block. Unlike std::string_view it is trivially constructible, so declaring
// a FlatBlock (some 4 KB, most of it slots a small block never uses) writes nothing.
struct FlatText {
    const char* chars;
    size_t length;

    const char* data() const { return chars; }
    size_t size() const { return length; }
    operator std::string_view() const { return {chars, length}; }
    friend bool operator==(FlatText a, FlatText b) { return std::string_view(a) == std::string_view(b); }
};

// A value of a plain field read in place: integers, flags, enum codes and the bits of a float
// in `bits` (signed integers sign-extended), a text as a view into the block cut at its first NUL.
struct FlatValue {
    uint64_t bits;
    FlatText text;
};

struct FlatField {
    FlatText name;  // cut at its first NUL, as a decoded name is
    FieldType type;
    FieldFlags flags;
    uint32_t entryCount;    // enum entries, read again from entriesAt when needed
    size_t entriesAt;
    FlatValue value;

    bool isMetaHeld() const { return (flags & FIELD_FLAG_META) != 0; }
};

struct FlatPacketValue {
    uint16_t field;
    FlatValue value;
};

// One block (a meta block and its data packet) read without building a Meta or a DataMap, for
// the blocks that are most common: metas of a few uniquely named scalar fields, no nested metas
// and no lists. readFlatBlock gives the same meta, values and hash check as Meta::unpack and
// Serializer::decode would; it declines (returns false) every block it cannot read that way,
// including every block those would refuse or report anything about, so a caller falls back to
// them for the rest and the diagnostics stay theirs.
struct FlatBlock {
    static constexpr size_t MAX_FIELDS = 32;
    static constexpr size_t MAX_PACKET_VALUES = 64;
    static constexpr size_t MAX_ENUM_ENTRIES = 256;  // over all fields

    // Only the members a block uses are written by readFlatBlock; the slots past fieldCount and
    // valueCount are left as they were.
    const uint8_t* bytes;
    size_t length;
    FlatText name;
    MetaFlags flags;
    size_t fieldCount;
    FlatField fields[MAX_FIELDS];
    size_t valueCount;                      // values of the data packet, in packet order
    FlatPacketValue values[MAX_PACKET_VALUES];

    // Calls visit(name, code) for each enum entry of the field, in order.
    template <typename Visit>
    void forEachEntry(const FlatField& field, Visit&& visit) const;
};

static_assert(std::is_trivially_default_constructible_v<FlatBlock>, "a FlatBlock is declared on every decode");

bool readFlatBlock(const uint8_t* bytes, size_t length, FlatBlock& out);

// The text of an entry or a name read from the block: its bytes up to the first NUL.
inline std::string_view cutAtNul(const uint8_t* bytes, size_t length) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    const void* nul = length > 0 ? std::memchr(text, 0, length) : nullptr;
    return {text, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length};
}

template <typename Visit>
void FlatBlock::forEachEntry(const FlatField& field, Visit&& visit) const {
    size_t at = field.entriesAt;
    for (uint32_t i = 0; i < field.entryCount; ++i) {
        const size_t nameLength = readU32(bytes + at);
        visit(cutAtNul(bytes + at + 4, nameLength), bytes[at + 4 + nameLength]);
        at += 5 + nameLength;
    }
}

} // namespace Pexilane
