#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "lib/Pexilane/core/ByteBuffer.h"
#include "lib/Pexilane/core/FieldType.h"
#include "lib/Pexilane/core/FieldValue.h"
#include "lib/Pexilane/core/LinkedList.h"
#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

class Meta;

struct MetaField {
    SafeString name;
    FieldType type = FieldType::Int8;
    uint16_t id = 0;
    FieldFlags flags = 0;
    tw::LinkedList<EnumEntry> entries;
    std::shared_ptr<Meta> meta;
    std::shared_ptr<FieldValue> value;

    bool isRepeated() const { return (flags & FIELD_FLAG_REPEATED) != 0; }
    bool isMetaHeld() const { return (flags & FIELD_FLAG_META) != 0; }
};

// The 17-byte header that starts every meta block.
struct PackedMetaHeader {
    static constexpr size_t SIZE = 17;
    static constexpr uint32_t MAGIC = 0x5343484D;  // "MHCS"
    static constexpr uint8_t VERSION = 10;

    uint32_t magic = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    uint16_t bodySize = 0;
    uint32_t hash = 0;
    uint32_t fieldCount = 0;
    uint8_t nameLength = 0;

    static PackedMetaHeader read(const uint8_t* bytes);
};

// The schema of a self-describing record, with the values it holds itself.
class Meta {
public:
    static constexpr unsigned MAX_DEPTH = 6;  // nesting fails at this depth
    static constexpr uint32_t MAX_FIELDS = 100;
    static constexpr size_t MAX_NAME_LENGTH = 254;

    Meta();
    explicit Meta(const char* name);
    Meta(const Meta& other) = default;
    Meta(Meta&& other) noexcept = default;
    Meta& operator=(const Meta& other) = default;
    Meta& operator=(Meta&& other) noexcept = default;
    virtual ~Meta() = default;

    const SafeString& name() const { return name_; }
    const tw::LinkedList<MetaField>& fields() const { return fields_; }
    uint32_t hash() const { return hash_; }
    uint32_t crc() const { return hash_; }
    MetaFlags flags() const { return flags_; }

    void setName(const char* name);
    void setFlags(MetaFlags flags);
    // Leaves the hash stale until the next recomputing mutator (or packWithCrc).
    void setFlag(MetaFlags bits, bool on);
    bool flag(MetaFlags bits) const { return (flags_ & bits) == bits; }

    MetaField* field(const char* name);
    const MetaField* field(const char* name) const;
    bool getFieldType(const char* name, std::pair<FieldType, bool>& result) const;
    bool getMetaValue(const char* name, FieldValue& out) const;
    bool deleteField(const char* name);

    bool operator==(const Meta& other) const { return hash_ == other.hash_; }
    bool operator!=(const Meta& other) const { return hash_ != other.hash_; }

    bool addField(const char* name, FieldFlags flags, FieldType type, tw::LinkedList<EnumEntry>&& entries,
                  std::shared_ptr<Meta> meta, std::shared_ptr<FieldValue> value);
    bool addField(const char* name, FieldType type, bool repeated, tw::LinkedList<EnumEntry>&& entries = {},
                  std::shared_ptr<Meta> meta = nullptr);
    bool addMetaField(const char* name, FieldType type, const FieldValue& value, bool repeated,
                      tw::LinkedList<EnumEntry>&& entries = {}, std::shared_ptr<Meta> meta = nullptr);

    ByteArray pack(unsigned depth = 0) const;
    ByteArray packWithCrc(uint16_t* crcOut = nullptr) const;
    static std::unique_ptr<Meta> unpack(const ByteArray& bytes, unsigned depth = 0,
                                        std::optional<uint16_t> expectedCrc = std::nullopt);
    static std::unique_ptr<Meta> unpack(const uint8_t* bytes, size_t length, unsigned depth = 0,
                                        std::optional<uint16_t> expectedCrc = std::nullopt);
    static size_t getPacketMetaSize(const uint8_t* bytes, size_t length);
    static bool validateHeader(const PackedMetaHeader& header, size_t length);
    static bool processCrc(const PackedMetaHeader& header, const uint8_t* bytes, size_t length,
                           std::optional<uint16_t> expectedCrc);

    // Recomputes the meta hash from the name, flags and fields.
    void updateCrc();

private:
    struct Unhashed {};
    // A meta whose hash is computed only once its reader has added every field.
    explicit Meta(Unhashed) : hashDeferred_(true) {}

    // addField's checks and insertion, taking the name as it is; returns the field of that name
    // (the one added, or the one already there), or null when the field is refused.
    MetaField* addNamedField(SafeString&& name, FieldFlags flags, FieldType type, tw::LinkedList<EnumEntry>&& entries,
                             std::shared_ptr<Meta> meta, std::shared_ptr<FieldValue> value);

    template <typename Sink>
    bool write(Sink& sink, unsigned depth, MetaFlags flags, uint32_t hash) const;
    // Recomputes the hash after a change unless a reader is still adding fields.
    void changed();

    SafeString name_;
    uint32_t hash_ = 0;
    MetaFlags flags_ = 0;
    tw::LinkedList<MetaField> fields_;
    // Set while unpack adds fields, so the hash is computed once at the end rather than per field.
    bool hashDeferred_ = false;
};

} // namespace Pexilane
