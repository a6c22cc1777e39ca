// The meta block: its fields, hash, and packing and unpacking with bounds-checked reads.
#include "lib/Pexilane/core/Meta.h"

#include <cstring>

#include "lib/Pexilane/core/ByteSink.h"
#include "lib/Pexilane/core/MetaHash.h"
#include "lib/Pexilane/core/Serializer.h"
#include "lib/Pexilane/utils/Crc16.h"
#include "lib/Pexilane/utils/Pqpr.h"

namespace Pexilane {

namespace {

using meta_hash::crc32Byte;
using meta_hash::crc32Word;

uint32_t continueText(uint32_t r, const SafeString& text) {
    return meta_hash::continueText(r, text.raw(), text.length());
}

// The register takes the name, the flags and then the fields in list order, so moving a field
// changes the hash. A nested meta and a held value each enter as their own 32-bit checksum, and a
// field's id is left out. unpack compares this result with the hash in the header, so a changed
// step here makes blocks packed earlier fail to unpack.
uint32_t computeHash(const SafeString& name, MetaFlags flags, const tw::LinkedList<MetaField>& fields) {
    uint32_t r = continueText(meta_hash::START, name);
    r = crc32Byte(r, flags);
    for (const MetaField& field : fields) {
        r = continueText(r, field.name);
        r = crc32Byte(r, static_cast<uint8_t>(field.type));
        r = crc32Byte(r, field.flags);
        if (field.type == FieldType::Enum) {
            for (const EnumEntry& entry : field.entries) {
                r = continueText(r, entry.name);
                r = crc32Byte(r, entry.code);
            }
        }
        if (field.meta) {
            r = crc32Word(r, field.meta->hash());
        }
        if (field.value) {
            r = crc32Word(r, field.value->crc());
        }
    }
    return r;
}

// A null on either side counts as no match, even when both are null, so strcmp is not reached with
// a null pointer.
bool sameName(const SafeString& a, const char* b) {
    return a.raw() != nullptr && b != nullptr && std::strcmp(a.raw(), b) == 0;
}

// Bounds-checked reads over one block; every read fails rather than run past the end.
struct Reader {
    const uint8_t* data;
    size_t size;
    // Stays at or below size; remaining() subtracts the two unsigned numbers and would wrap to a
    // huge value otherwise.
    size_t position;

    size_t remaining() const { return size - position; }
    bool u8(uint8_t& out) { return extractFromBuffer(data, size, position, &out, 1); }
    bool u32(uint32_t& out) {
        uint8_t bytes[4];
        if (!extractFromBuffer(data, size, position, bytes, 4)) {
            return false;
        }
        out = readU32(bytes);
        return true;
    }
    // The length is compared with what remains instead of being added to position, so a huge
    // length cannot wrap past the test. Both out and position keep their old values on failure.
    bool text(size_t length, SafeString& out) {
        if (length > remaining()) {
            return false;
        }
        SafeString text(length + 1, false);
        text.set(reinterpret_cast<const char*>(data + position), length);
        out = std::move(text);
        position += length;
        return true;
    }
};

} // namespace

// Reads bytes 0 to 16 without a length check, so callers must first make sure that 17 bytes are
// there. The offsets follow the order in which write puts the header: magic at 0, version at 4,
// flags at 5, body size at 6, hash at 8, field count at 12 and name length at 16.
PackedMetaHeader PackedMetaHeader::read(const uint8_t* bytes) {
    PackedMetaHeader header;
    header.magic = readU32(bytes);
    header.version = bytes[4];
    header.flags = bytes[5];
    header.bodySize = readU16(bytes + 6);
    header.hash = readU32(bytes + 8);
    header.fieldCount = readU32(bytes + 12);
    header.nameLength = bytes[16];
    return header;
}

Meta::Meta() = default;

// The hash stays pending from its initializer and is computed when it is first needed.
Meta::Meta(const char* name) { name_ = name; }

// Recomputes even when no change is pending. unpack depends on this, since it sets the name, the
// flags and the held values directly without calling changed().
void Meta::updateCrc() {
    hash_ = computeHash(name_, flags_, fields_);
    hashPending_ = false;
}

// Can be const because hash_ and hashPending_ are mutable, which lets hash() and pack() settle the
// value on a const meta.
void Meta::settleHash() const {
    if (hashPending_) {
        hash_ = computeHash(name_, flags_, fields_);
        hashPending_ = false;
    }
}

void Meta::setName(const char* name) {
    name_ = name;
    changed();
}

void Meta::setFlags(MetaFlags flags) {
    flags_ = flags;
    changed();
}

void Meta::setFlag(MetaFlags bits, bool on) {
    // A pending hash has to be computed from the old flags. If it were left pending, the next read
    // would take in the new bits, and the result would depend on whether somebody had read the
    // hash earlier.
    settleHash();
    flags_ = on ? static_cast<MetaFlags>(flags_ | bits) : static_cast<MetaFlags>(flags_ & ~bits);
}

// The map holds pointers to the list's values and views of their name buffers, not copies. It is
// valid only while those nodes live and keep their names, so whatever removes or renames a field
// must clear it.
void Meta::FieldIndex::build(const tw::LinkedList<MetaField>& fields) {
    byName_.clear();
    byName_.reserve(fields.size());
    for (auto* node = fields.head; node != nullptr; node = node->next) {
        add(node->value);
    }
    built_ = true;
}

void Meta::FieldIndex::add(MetaField& field) {
    // A string_view cannot be built from a null pointer, so a field without a name is left out;
    // the plain scan does not match such a field either.
    if (field.name.raw() != nullptr) {
        // emplace keeps an entry that is already there, so the first field of a name wins, just as
        // it does in the scan.
        byName_.emplace(std::string_view(field.name.raw()), &field);
    }
}

// The name must not be null; findField tests that before it gets here.
MetaField* Meta::FieldIndex::find(const char* name) const {
    const auto found = byName_.find(std::string_view(name));
    return found != byName_.end() ? found->second : nullptr;
}

// Returns null for a null or unknown name. The method is const yet may fill index_, which is
// mutable, and it hands out a pointer through which the field can be changed, so it stays private
// behind the two field() forms.
MetaField* Meta::findField(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    // A meta of up to 15 fields is scanned; from 16 on the index is built at the first lookup and
    // reused by later ones.
    if (fields_.size() < FieldIndex::MINIMUM_FIELDS) {
        for (auto* node = fields_.head; node != nullptr; node = node->next) {
            if (sameName(node->value.name, name)) {
                return &node->value;
            }
        }
        return nullptr;
    }
    if (!index_.built()) {
        index_.build(fields_);
    }
    return index_.find(name);
}

MetaField* Meta::field(const char* name) {
    // Fixes the hash to the state before the caller's edits. Changes made through the returned
    // pointer do not mark it pending, so the caller has to call updateCrc or another mutator that
    // does.
    settleHash();
    index_.clear();
    return findField(name);
}

const MetaField* Meta::field(const char* name) const { return findField(name); }

// The result is written only when the field exists; the bool in it tells whether the field is
// repeated.
bool Meta::getFieldType(const char* name, std::pair<FieldType, bool>& result) const {
    const MetaField* found = field(name);
    if (found == nullptr) {
        return false;
    }
    result = {found->type, found->isRepeated()};
    return true;
}

// Fails in three cases: no such field, a field without the meta flag, or a flagged field with no
// value yet. out is untouched in each of them.
bool Meta::getMetaValue(const char* name, FieldValue& out) const {
    const MetaField* found = field(name);
    if (found == nullptr || !found->isMetaHeld() || !found->value) {
        return false;
    }
    out = *found->value;
    return true;
}

bool Meta::deleteField(const char* name) {
    for (auto* node = fields_.head; node != nullptr; node = node->next) {
        if (sameName(node->value.name, name)) {
            // Cleared before the erase because the index holds a pointer to this node and a view
            // of its name. It is rebuilt on demand by a later lookup.
            index_.clear();
            fields_.erase(node);
            changed();
            return true;
        }
    }
    return false;
}

bool Meta::addField(const char* name, FieldFlags flags, FieldType type, tw::LinkedList<EnumEntry>&& entries,
                    std::shared_ptr<Meta> meta, std::shared_ptr<FieldValue> value) {
    return addNamedField(SafeString(name), flags, type, std::move(entries), std::move(meta), std::move(value)) !=
           nullptr;
}

MetaField* Meta::addNamedField(SafeString&& name, FieldFlags flags, FieldType type,
                               tw::LinkedList<EnumEntry>&& entries, std::shared_ptr<Meta> meta,
                               std::shared_ptr<FieldValue> value) {
    // write refuses a DataMap field without a meta, so such a field is turned away before it
    // enters the list.
    if (type == FieldType::DataMap && !meta) {
        pqpr("Meta field must have a meta");
        return nullptr;
    }
    if (type == FieldType::Enum && entries.empty()) {
        pqpr("ENUM field must have a mapping of possible values.");
        return nullptr;
    }
    // Adding a name again is not an error if the type agrees. The existing field keeps its flags,
    // meta and value, and only its enum entries can grow.
    if (MetaField* existing = findField(name.raw())) {
        if (existing->type != type) {
            pqpr("Field already exists with different type");
            return nullptr;
        }
        bool appended = false;
        // Entries are matched by name alone. If the field has A=1 and the call brings A=2 and B=3,
        // the field ends up with A=1 and B=3.
        for (const EnumEntry& entry : entries) {
            bool known = false;
            for (const EnumEntry& present : existing->entries) {
                known = known || present.name == entry.name;
            }
            if (!known && existing->entries.push_back(EnumEntry{SafeString(entry.name.raw()), entry.code})) {
                appended = true;
            }
        }
        // The hash covers the entries, so it is marked only when one was really added.
        if (appended) {
            changed();
        }
        return existing;
    }
    MetaField added;
    added.name = std::move(name);
    added.type = type;
    // The id is the number of fields before the insertion: a field added to a list of two gets 2.
    // write does not store it, so unpack assigns ids anew from the order of the fields in the
    // block.
    added.id = static_cast<uint16_t>(fields_.size());
    added.flags = flags;
    added.entries = std::move(entries);
    added.meta = std::move(meta);
    added.value = std::move(value);
    if (!fields_.emplace_back(std::move(added))) {
        return nullptr;
    }
    // An index that exists must learn of the new field, or lookups through it would miss the name.
    // The pointer stays good as the list grows, because list nodes do not move.
    if (index_.built()) {
        index_.add(fields_.tail->value);
    }
    changed();
    return &fields_.tail->value;
}

bool Meta::addField(const char* name, FieldType type, bool repeated, tw::LinkedList<EnumEntry>&& entries,
                    std::shared_ptr<Meta> meta) {
    return addField(name, repeated ? FIELD_FLAG_REPEATED : 0, type, std::move(entries), std::move(meta), nullptr);
}

// The meta flag makes the value travel inside the meta block; Serializer refuses to put such a
// field into a data packet.
bool Meta::addMetaField(const char* name, FieldType type, const FieldValue& value, bool repeated,
                        tw::LinkedList<EnumEntry>&& entries, std::shared_ptr<Meta> meta) {
    const FieldFlags flags = FIELD_FLAG_META | (repeated ? FIELD_FLAG_REPEATED : 0);
    return addField(name, flags, type, std::move(entries), std::move(meta), std::make_shared<FieldValue>(value));
}

// Produces the block in exactly the order in which unpack reads it, so the two must change
// together. With a counting sink only the size is gathered. A false result can leave a partly
// filled sink, which pack then discards.
template <typename Sink>
bool Meta::write(Sink& sink, unsigned depth, MetaFlags flags, uint32_t hash) const {
    // With MAX_DEPTH at 6, blocks at depths 0 to 4 are written and one at depth 5 is refused.
    // unpack uses the same test, so whatever passes here is not too deep to read back.
    if (depth + 1 >= MAX_DEPTH) {
        pqpr("Recursion limit reached");
        return false;
    }
    // The header has one byte for this length, and unpack refuses more than 254, so a longer name
    // is cut when it is written.
    const size_t nameLength = std::min(name_.length(), MAX_NAME_LENGTH);
    uint16_t bodySize = 0;
    if constexpr (!Sink::COUNTING) {
        // The body size goes into the header, so the block is measured first.
        CountingSink counter;
        if (!write(counter, depth, flags, hash)) {
            return false;
        }
        // The header itself is not counted: a meta named "ab" without fields measures 19 bytes and
        // gets a body size of 2. The counting pass leaves the size at 0, which does no harm
        // because the field takes two bytes whatever its value.
        bodySize = static_cast<uint16_t>(counter.count - PackedMetaHeader::SIZE);
    }
    bool ok = putU32(sink, PackedMetaHeader::MAGIC) && putU8(sink, PackedMetaHeader::VERSION) &&
              putU8(sink, flags) && putU16(sink, bodySize) && putU32(sink, hash) &&
              putU32(sink, static_cast<uint32_t>(fields_.size())) && putU8(sink, static_cast<uint8_t>(nameLength)) &&
              sink.put(name_.raw(), nameLength);
    for (const MetaField& field : fields_) {
        if (!ok) {
            return false;
        }
        const size_t fieldNameLength = field.name.length();
        ok = putU32(sink, static_cast<uint32_t>(fieldNameLength)) && sink.put(field.name.raw(), fieldNameLength) &&
             putU8(sink, static_cast<uint8_t>(field.type)) && putU8(sink, field.flags);
        if (ok && field.type == FieldType::DataMap) {
            if (!field.meta) {
                pqpr("Meta field must have a meta");
                return false;
            }
            // The nested length stands before the nested block, so it must be known before any of
            // that block is written.
            CountingSink nested;
            if (!field.meta->write(nested, depth + 1, field.meta->flags_, field.meta->hash())) {
                return false;
            }
            ok = putU32(sink, static_cast<uint32_t>(nested.count));
            // The nested block has just been measured, so a counting sink adds that number instead
            // of walking the block again.
            if constexpr (Sink::COUNTING) {
                sink.count += nested.count;
            } else {
                ok = ok && field.meta->write(sink, depth + 1, field.meta->flags_, field.meta->hash());
            }
        }
        if (ok && field.type == FieldType::Enum) {
            ok = putU32(sink, static_cast<uint32_t>(field.entries.size()));
            for (const EnumEntry& entry : field.entries) {
                const size_t entryNameLength = entry.name.length();
                ok = ok && putU32(sink, static_cast<uint32_t>(entryNameLength)) &&
                     sink.put(entry.name.raw(), entryNameLength) && putU8(sink, entry.code);
            }
        }
        // The value comes last because unpack must already know the field's entries and nested
        // meta to decode it. A flagged field without a value fails the whole block.
        if (ok && field.isMetaHeld()) {
            bool written = false;
            if (field.value) {
                if constexpr (Sink::COUNTING) {
                    size_t size = 0;
                    written = Serializer::measureField(field, *field.value, depth + 1, size);
                    sink.count += size;
                } else {
                    written = Serializer::writeField(field, *field.value, sink.buffer, depth + 1);
                }
            }
            if (!written) {
                pqpr("Failed to serialize meta field (%s)", field.name.raw());
                return false;
            }
        }
    }
    return ok;
}

ByteArray Meta::pack(unsigned depth) const {
    CountingSink counter;
    // hash_ is read directly below, not through hash(), so a pending hash must be settled first.
    settleHash();
    if (!write(counter, depth, flags_, hash_)) {
        return {};
    }
    ByteArray out;
    out.resize(counter.count + 2, true);  // room for a CRC-16 trailer, so packWithCrc never regrows
    AppendingSink sink{out};
    if (!write(sink, depth, flags_, hash_)) {
        return {};
    }
    return out;
}

ByteArray Meta::packWithCrc(uint16_t* crcOut) const {
    ByteArray out = pack(0);
    // A block has at least its 17 header bytes, so this catches a failed pack and protects the
    // writes at offsets 5 and 8.
    if (out.size <= 16) {
        pqpr("Buffer too small");
        return {};
    }
    // Sets the flag in the packed bytes only; flags_ in this meta stays as it is.
    out.data[5] |= META_FLAG_CRC;
    // The hash covers the flags, and unpack recomputes it with the CRC flag included. The hash
    // that pack wrote would no longer match, so a new one replaces it at offset 8, lowest byte
    // first: 0x11223344 is stored as 44 33 22 11.
    const uint32_t flaggedHash = computeHash(name_, static_cast<MetaFlags>(flags_ | META_FLAG_CRC), fields_);
    for (int i = 0; i < 4; ++i) {
        out.data[8 + i] = static_cast<uint8_t>(flaggedHash >> (8 * i));
    }
    // Taken after both patches and before the trailer is appended, so it covers the same header
    // and body bytes that processCrc checks. The trailer is not part of the body size.
    const uint16_t crc = CRC16::crc(out.data, out.size);
    AppendingSink sink{out};
    if (!putU16(sink, crc)) {
        pqpr("Failed to append CRC16");
        return {};
    }
    if (crcOut != nullptr) {
        *crcOut = crc;
    }
    return out;
}

namespace {

// Size, magic and version: what every reader of a meta header checks first.
bool headerShapeIsSound(const PackedMetaHeader& header, size_t length) {
    // bodySize has 16 bits, so the sum cannot overflow. Bytes beyond the block are accepted, which
    // leaves room for a CRC trailer or for data that follows.
    if (length < PackedMetaHeader::SIZE + header.bodySize) {
        pqpr("Invalid meta size");
        return false;
    }
    if (header.magic != PackedMetaHeader::MAGIC) {
        pqpr("Invalid magic number in meta header");
        return false;
    }
    if (header.version != PackedMetaHeader::VERSION) {
        pqpr("Unsupported meta version");
        return false;
    }
    return true;
}

} // namespace

bool Meta::validateHeader(const PackedMetaHeader& header, size_t length) {
    if (!headerShapeIsSound(header, length)) {
        return false;
    }
    // Puts a bound on the field loop in unpack before any field is read.
    if (header.fieldCount > MAX_FIELDS) {
        pqpr("Wrong fields count %d", static_cast<int>(header.fieldCount));
        return false;
    }
    return true;
}

// Needs a header already checked against length, as it reads the whole header and body. With the
// CRC flag set, the stored trailer decides and an expectedCrc that differs is only passed to pqpr.
// Without the flag expectedCrc decides, and a block with neither is accepted.
bool Meta::processCrc(const PackedMetaHeader& header, const uint8_t* bytes, size_t length,
                      std::optional<uint16_t> expectedCrc) {
    const size_t covered = PackedMetaHeader::SIZE + header.bodySize;
    if ((header.flags & META_FLAG_CRC) != 0) {
        if (length < covered + 2) {
            pqpr("Meta CRC16 missing");
            return false;
        }
        const uint16_t stored = readU16(bytes + covered);
        if (expectedCrc && *expectedCrc != stored) {
            pqpr("Meta has CRC, but input CRC16 mismatch");
        }
        if (CRC16::crc(bytes, covered) != stored) {
            pqpr("CRC16 mismatch");
            return false;
        }
        return true;
    }
    if (expectedCrc && CRC16::crc(bytes, covered) != *expectedCrc) {
        pqpr("CRC16 mismatch");
        return false;
    }
    return true;
}

std::unique_ptr<Meta> Meta::unpack(const ByteArray& bytes, unsigned depth, std::optional<uint16_t> expectedCrc) {
    return unpack(bytes.data, bytes.size, depth, expectedCrc);
}

std::unique_ptr<Meta> Meta::unpack(const uint8_t* bytes, size_t length, unsigned depth,
                                   std::optional<uint16_t> expectedCrc) {
    if (depth + 1 >= MAX_DEPTH) {
        pqpr("Recursion limit reached");
        return nullptr;
    }
    if (bytes == nullptr || length <= 16) {
        pqpr("Buffer too small for meta header");
        return nullptr;
    }
    const PackedMetaHeader header = PackedMetaHeader::read(bytes);
    // The order matters: validateHeader proves that the header and body lie within length, and
    // processCrc relies on it.
    if (!validateHeader(header, length) || !processCrc(header, bytes, length, expectedCrc)) {
        return nullptr;
    }
    // The field is a single byte, so 255 is the one value refused here.
    if (header.nameLength > MAX_NAME_LENGTH) {
        pqpr("Name is very long %u", static_cast<unsigned>(header.nameLength));
        return nullptr;
    }
    // Starts right behind the fixed header, at the meta's name.
    Reader reader{bytes, length, PackedMetaHeader::SIZE};
    SafeString name;
    if (!reader.text(header.nameLength, name)) {
        return nullptr;
    }
    // The texts read here end at their first NUL, as copies of them would.
    auto meta = std::make_unique<Meta>();
    meta->name_ = std::move(name);
    // Keeps the CRC flag if the block had one, because the hash in the header was computed with
    // it.
    meta->flags_ = header.flags;

    for (uint32_t i = 0; i < header.fieldCount; ++i) {
        uint32_t nameLength = 0;
        if (!reader.u32(nameLength)) {
            return nullptr;
        }
        if (nameLength > MAX_NAME_LENGTH) {
            pqpr("Name is very long %u", nameLength);
            return nullptr;
        }
        SafeString fieldName;
        uint8_t type = 0;
        FieldFlags flags = 0;
        if (!reader.text(nameLength, fieldName) || !reader.u8(type) || !reader.u8(flags)) {
            return nullptr;
        }
        std::shared_ptr<Meta> nested;
        if (type == static_cast<uint8_t>(FieldType::DataMap)) {
            uint32_t nestedLength = 0;
            if (!reader.u32(nestedLength)) {
                return nullptr;
            }
            // Must pass before the recursive call, which is told that nestedLength bytes are
            // readable from here.
            if (nestedLength > reader.remaining()) {
                pqpr("Meta size is too large");
                return nullptr;
            }
            if (nestedLength == 0) {
                return nullptr;
            }
            // The caller's checksum belongs to the outer block, so none is passed down. The depth
            // grows by one per level, and that ends the recursion on deeply nested input.
            nested = unpack(bytes + reader.position, nestedLength, depth + 1, std::nullopt);
            if (!nested) {
                pqpr("Failed to unpack meta");
                return nullptr;
            }
            // Moves on by the declared length, not by what the nested call consumed, so the next
            // read starts where the writer continued.
            reader.position += nestedLength;
        }
        tw::LinkedList<EnumEntry> entries;
        if (type == static_cast<uint8_t>(FieldType::Enum)) {
            uint32_t entryCount = 0;
            // Each entry takes at least five bytes, so a count beyond that cannot be real.
            if (!reader.u32(entryCount) || entryCount > reader.remaining() / 5) {
                return nullptr;
            }
            for (uint32_t e = 0; e < entryCount; ++e) {
                uint32_t entryNameLength = 0;
                if (!reader.u32(entryNameLength)) {
                    return nullptr;
                }
                if (entryNameLength > MAX_NAME_LENGTH) {
                    pqpr("Name is very long %u", entryNameLength);
                    return nullptr;
                }
                EnumEntry entry;
                if (!reader.text(entryNameLength, entry.name) || !reader.u8(entry.code) ||
                    !entries.push_back(entry)) {
                    return nullptr;
                }
            }
        }
        // The field is added without its value, as deserializeField needs the finished field, with
        // its entries and nested meta, to decode one.
        MetaField* added = meta->addNamedField(std::move(fieldName), flags, static_cast<FieldType>(type),
                                               std::move(entries), nested, nullptr);
        if (added == nullptr) {
            pqpr("Failed to add field");
            return nullptr;
        }
        if ((flags & FIELD_FLAG_META) != 0) {
            FieldValue value;
            if (!Serializer::deserializeField(*added, bytes, length, reader.position, value, depth + 1)) {
                pqpr("Failed to deserialize field");
                pqpr("Failed to deserialize field");
                return nullptr;
            }
            // Set directly, without marking the hash; updateCrc below recomputes it in any case.
            added->value = std::make_shared<FieldValue>(std::move(value));
        }
    }
    meta->updateCrc();
    // Compares what was decoded with what the writer hashed, so a difference in a name, flag,
    // type, entry or held value rejects the block even when it has no CRC trailer.
    if (meta->hash() != header.hash) {
        pqpr("CRC mismatch");
        return nullptr;
    }
    return meta;
}

// Tells how many bytes a block takes without unpacking it, or 0 if the header is not usable.
// Neither the field count nor the checksum is looked at. A body size of 2 gives 19, or 21 with the
// CRC flag.
size_t Meta::getPacketMetaSize(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length <= 16) {
        return 0;
    }
    const PackedMetaHeader header = PackedMetaHeader::read(bytes);
    if (!headerShapeIsSound(header, length)) {
        return 0;
    }
    return PackedMetaHeader::SIZE + header.bodySize + ((header.flags & META_FLAG_CRC) != 0 ? 2 : 0);
}

} // namespace Pexilane
