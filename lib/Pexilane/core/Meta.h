// The schema of a self-describing record (meta block), its fields and the packed meta header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    uint32_t hash() const {
        settleHash();
        return hash_;
    }
    uint32_t crc() const { return hash(); }
    MetaFlags flags() const { return flags_; }

    void setName(const char* name);
    void setFlags(MetaFlags flags);
    // Leaves the hash stale until the next recomputing mutator (or packWithCrc).
    void setFlag(MetaFlags bits, bool on);
    bool flag(MetaFlags bits) const { return (flags_ & bits) == bits; }

    // The field of that name. Through the const form a long meta finds it by an index; the other
    // form lets the caller change the field, so the index is dropped (and the hash settled) first.
    MetaField* field(const char* name);
    const MetaField* field(const char* name) const;
    bool getFieldType(const char* name, std::pair<FieldType, bool>& result) const;
    bool getMetaValue(const char* name, FieldValue& out) const;
    bool deleteField(const char* name);

    bool operator==(const Meta& other) const { return hash() == other.hash(); }
    bool operator!=(const Meta& other) const { return hash() != other.hash(); }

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
    // addField's checks and insertion, taking the name as it is; returns the field of that name
    // (the one added, or the one already there), or null when the field is refused.
    MetaField* addNamedField(SafeString&& name, FieldFlags flags, FieldType type, tw::LinkedList<EnumEntry>&& entries,
                             std::shared_ptr<Meta> meta, std::shared_ptr<FieldValue> value);

    template <typename Sink>
    bool write(Sink& sink, unsigned depth, MetaFlags flags, uint32_t hash) const;
    // Marks the hash for recomputing. It is computed when it is next read, so that adding n
    // fields costs n steps rather than n hashes of a growing meta; the hash read is always the
    // one the change would have computed at once (see settleHash).
    void changed() { hashPending_ = true; }
    // Computes a pending hash; called before anything that changes the meta without recomputing
    // its hash (setFlag, a field handed out for changing) and before the hash is read.
    void settleHash() const;

    // Finds fields by name in metas long enough for a scan to cost more than the index. A copy
    // of a meta starts without one: its fields are its own.
    class FieldIndex {
    public:
        static constexpr size_t MINIMUM_FIELDS = 16;

        FieldIndex() = default;
        FieldIndex(const FieldIndex&) {}
        FieldIndex& operator=(const FieldIndex&) {
            clear();
            return *this;
        }
        FieldIndex(FieldIndex&& other) noexcept : byName_(std::move(other.byName_)), built_(other.built_) {
            other.clear();
        }
        FieldIndex& operator=(FieldIndex&& other) noexcept {
            byName_ = std::move(other.byName_);
            built_ = other.built_;
            other.clear();
            return *this;
        }
        ~FieldIndex() = default;

        void clear() {
            byName_.clear();
            built_ = false;
        }
        bool built() const { return built_; }
        void build(const tw::LinkedList<MetaField>& fields);
        // Files a field added after the index was built; an earlier field of the name stays first.
        void add(MetaField& field);
        MetaField* find(const char* name) const;

    private:
        std::unordered_map<std::string_view, MetaField*> byName_;
        bool built_ = false;
    };

    MetaField* findField(const char* name) const;

    SafeString name_;
    mutable uint32_t hash_ = 0;
    mutable bool hashPending_ = true;
    MetaFlags flags_ = 0;
    tw::LinkedList<MetaField> fields_;
    mutable FieldIndex index_;
};

} // namespace Pexilane
