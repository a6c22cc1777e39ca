// Module entry and the eight JavaScript functions of the block plug-in.
#include <napi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/Pexilane/adapters/napi/Limits.h"
#include "lib/Pexilane/adapters/napi/qor_hash.h"
#include "lib/Pexilane/adapters/napi/value_convert.h"
#include "lib/Pexilane/adapters/napi/value_tree.h"
#include "lib/Pexilane/core/ByteSink.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/core/Serializer.h"
#include "lib/Pexilane/utils/Buf.h"
#include "lib/Pexilane/utils/Crc32.h"

namespace pexilane_napi {

namespace {

using Pexilane::ByteArray;
using Pexilane::DataMap;
using Pexilane::EnumEntry;
using Pexilane::FieldType;
using Pexilane::FieldValue;
using Pexilane::Meta;
using Pexilane::MetaField;

// Err puts these strings into the error envelope as its code. Script code can compare them, so
// changing the text of one changes the interface.
constexpr const char* INVALID_ARGUMENT = "INVALID_ARGUMENT";
constexpr const char* TRUNCATED = "TRUNCATED";
constexpr const char* BLOCK_TOO_LARGE = "BLOCK_TOO_LARGE";
constexpr const char* INVALID_MAGIC = "INVALID_MAGIC";
constexpr const char* CORRUPTED_META = "CORRUPTED_META";
constexpr const char* SIZE_LIMIT_EXCEEDED = "SIZE_LIMIT_EXCEEDED";
constexpr const char* NOT_IMPLEMENTED = "NOT_IMPLEMENTED";
constexpr const char* UNKNOWN_FIELD_TYPE = "UNKNOWN_FIELD_TYPE";
constexpr const char* INTERNAL = "INTERNAL";

// A JavaScript function is an object too and may carry the expected members, so it is accepted
// wherever an object is.
bool isObjectLike(const Napi::Value& value) { return value.IsObject() || value.IsFunction(); }

Napi::Value firstArgument(const Napi::CallbackInfo& info) {
    return info.Length() > 0 ? info[0] : info.Env().Undefined();
}

// Runs `work`; an escaping exception becomes one line on standard error and an
// INTERNAL envelope, so nothing is ever thrown into the host.
template <typename Work>
Napi::Value guarded(Napi::Env env, const char* what, const char* failure, Work&& work) {
    // The work returns its own envelope for expected failures; only an exception reaches the
    // handlers. The text of the exception goes to standard error, while the caller sees just the
    // fixed failure message.
    try {
        return work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[pexilane] %s threw: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "[pexilane] %s threw unknown exception\n", what);
    }
    return Err(env, INTERNAL, failure);
}

// A Buffer argument is read where it lies. Every read of it happens before any script code can
// run (results are made by a ValueTree only at the end), so a script cannot move or free the
// bytes while they are read.
enum class ViewResult { Viewed, NotABuffer, Failed };

// out is written only when the result is Viewed. It borrows the Buffer's memory and owns nothing,
// so it must not outlive the call that holds the argument.
ViewResult viewOf(const Napi::Value& value, tw::ConstBuf& out) {
    if (!value.IsBuffer()) {
        return ViewResult::NotABuffer;
    }
    void* data = nullptr;
    size_t length = 0;
    if (napi_get_buffer_info(value.Env(), value, &data, &length) != napi_ok) {
        return ViewResult::Failed;
    }
    out = tw::ConstBuf{static_cast<const uint8_t*>(data), length};
    return ViewResult::Viewed;
}

uint32_t readLe32(const uint8_t* p) { return Pexilane::readU32(p); }

// The prefix must end with an open bracket, which this closes: "blob exceeds MAX_CONFIG_BLOB_BYTES
// (" becomes "blob exceeds MAX_CONFIG_BLOB_BYTES (1048576)".
std::string limitText(const char* prefix, size_t limit) { return prefix + std::to_string(limit) + ")"; }

// The values of a block: its data packet decoded with the block's meta.
struct BlockValues {
    DataMap values;
    bool hasPacket = false;     // bytes follow the meta block
    bool packetDecoded = true;  // false when those bytes are no packet of this meta
};

BlockValues decodeBlockValues(const Meta& meta, const uint8_t* block, size_t length) {
    BlockValues result;
    const size_t metaSize = Meta::getPacketMetaSize(block, length);
    // In a block of 100 bytes with a meta of 60, the remaining 40 are the packet. A meta size of 0
    // or one equal to the length means there is no packet, and the result keeps its defaults.
    if (metaSize != 0 && metaSize < length) {
        result.hasPacket = true;
        result.packetDecoded =
            Pexilane::Serializer::decode(meta, block + metaSize, length - metaSize, 0, std::nullopt, result.values);
        if (!result.packetDecoded) {
            // A failed decode may have stored some values already; they are dropped so that
            // callers see all of a packet's values or none.
            result.values.clear();
        }
    }
    return result;
}

// Describes a block of the common plain kind without building its Meta; false, with nothing
// written, for any other block.
bool describeFlatBlock(ValueTree& out, Napi::Env env, const uint8_t* block, size_t length) {
    Pexilane::FlatBlock flat;
    // On false the caller can go on with the same tree and take the slower way through
    // Meta::unpack.
    if (!Pexilane::readFlatBlock(block, length, flat)) {
        return false;
    }
    flatBlockToDTO(out, env, flat);
    return true;
}

Napi::Buffer<uint8_t> concatenated(Napi::Env env, const ByteArray& first, const ByteArray& second) {
    auto buffer = Napi::Buffer<uint8_t>::New(env, first.size + second.size);
    // An empty part is skipped because its data pointer may be null, which memcpy does not allow
    // even for zero bytes.
    if (first.size > 0) {
        std::memcpy(buffer.Data(), first.data, first.size);
    }
    if (second.size > 0) {
        std::memcpy(buffer.Data() + first.size, second.data, second.size);
    }
    return buffer;
}

Napi::Value AbiVersion(const Napi::CallbackInfo& info) { return Napi::String::New(info.Env(), "0.1.0"); }

Napi::Value Crc32(const Napi::CallbackInfo& info) {
    tw::ConstBuf bytes;
    // A missing or wrong argument gives 0 rather than an error envelope, so the caller cannot tell
    // it from a checksum that is 0.
    if (info.Length() < 1 || viewOf(info[0], bytes) != ViewResult::Viewed) {
        return Napi::Number::New(info.Env(), 0);
    }
    return Napi::Number::New(info.Env(), Pexilane::CRC32::crc(bytes.data, bytes.length));
}

Napi::Value ValidateBlock(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    tw::ConstBuf block;
    switch (viewOf(firstArgument(info), block)) {
    case ViewResult::NotABuffer: return Err(env, INVALID_ARGUMENT, "validateBlock expects a Buffer");
    case ViewResult::Failed: return Err(env, INVALID_ARGUMENT, "failed to copy-in buffer");
    case ViewResult::Viewed: break;
    }
    // The order of the checks matters: this one guarantees that the magic and the version byte at
    // offset 4 can be read. The costly unpack comes last.
    if (block.length < MIN_META_BLOCK_BYTES) {
        return Err(env, TRUNCATED, "block smaller than minimum header size");
    }
    if (block.length > MAX_META_BLOCK_BYTES) {
        return Err(env, BLOCK_TOO_LARGE, limitText("block exceeds MAX_META_BLOCK_BYTES (", MAX_META_BLOCK_BYTES));
    }
    if (readLe32(block.data) != META_MAGIC) {
        return Err(env, INVALID_MAGIC, "magic does not match META_MAGIC");
    }
    return guarded(env, "validateBlock/unpack", "validateBlock internal failure", [&]() -> Napi::Value {
        // The unpacked meta is not kept; only whether the block unpacks at all matters here.
        if (!Meta::unpack(block.data, block.length)) {
            return Err(env, CORRUPTED_META, "Meta::unpack returned null");
        }
        ValueTree result(env);
        result.object();
        // Each value is written to the tree first, and the set that follows gives it its member
        // name, so the two calls must stay paired.
        result.number(static_cast<double>(block.length));
        result.set(Key::Size);
        result.number(block.data[4]);
        result.set(Key::Version);
        result.okEnvelope();
        return result.build();
    });
}

Napi::Value ParseMetaBlock(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    tw::ConstBuf block;
    switch (viewOf(firstArgument(info), block)) {
    case ViewResult::NotABuffer: return Err(env, INVALID_ARGUMENT, "parseMetaBlock expects a Buffer");
    case ViewResult::Failed: return Err(env, INVALID_ARGUMENT, "failed to copy-in buffer");
    case ViewResult::Viewed: break;
    }
    if (block.length < MIN_META_BLOCK_BYTES) {
        return Err(env, TRUNCATED, "block smaller than minimum header size");
    }
    if (block.length > MAX_META_BLOCK_BYTES) {
        return Err(env, BLOCK_TOO_LARGE, "block exceeds size cap");
    }
    return guarded(env, "parseMetaBlock", "parseMetaBlock internal failure", [&]() -> Napi::Value {
        ValueTree result(env);
        // Tries the short way first. When it declines, it has written nothing, so the same tree
        // serves the general way below.
        if (describeFlatBlock(result, env, block.data, block.length)) {
            return result.buildEnvelopedBlock();
        }
        const auto meta = Meta::unpack(block.data, block.length);
        if (!meta) {
            return Err(env, CORRUPTED_META, "Meta::unpack returned null");
        }
        // A packet that does not decode is no error here: the description is made with an empty
        // value map. packMetaBlock is stricter, because it would write the loss back.
        const BlockValues decoded = decodeBlockValues(*meta, block.data, block.length);
        metaBlockToDTO(result, env, *meta, decoded.values, block.data, block.length);
        result.okEnvelope();
        return result.build();
    });
}

Napi::Value ParseConfigBlob(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    tw::ConstBuf blob;
    switch (viewOf(firstArgument(info), blob)) {
    case ViewResult::NotABuffer: return Err(env, INVALID_ARGUMENT, "parseConfigBlob expects a Buffer");
    case ViewResult::Failed: return Err(env, INVALID_ARGUMENT, "failed to copy-in buffer");
    case ViewResult::Viewed: break;
    }
    if (blob.length > MAX_CONFIG_BLOB_BYTES) {
        return Err(env, SIZE_LIMIT_EXCEEDED, limitText("blob exceeds MAX_CONFIG_BLOB_BYTES (", MAX_CONFIG_BLOB_BYTES));
    }
    ValueTree result(env);
    // The blob is a plain sequence of blocks, each behind a 2-byte size that does not count
    // itself. The descriptions collect in this array, and the first bad block discards them all in
    // favour of an error.
    result.array(0);
    size_t index = 0;
    size_t offset = 0;
    // Reads index at the moment of the call, so an error always carries the number of the block
    // being read.
    const auto blockIndex = [&index] { return static_cast<int32_t>(index); };
    // An empty blob never enters the loop and yields an empty array, not an error.
    while (offset + 2 <= blob.length) {
        const size_t n = Pexilane::readU16(blob.data + offset);
        // Zero would also fail the minimum check below; testing it first gives it a code and
        // message of its own.
        if (n == 0) {
            return Err(env, CORRUPTED_META, "block size is zero", blockIndex(), offset);
        }
        if (n < MIN_META_BLOCK_BYTES) {
            return Err(env, TRUNCATED, limitText("block smaller than MIN_META_BLOCK_BYTES (", MIN_META_BLOCK_BYTES),
                       blockIndex(), offset);
        }
        // Written as a subtraction so that nothing can overflow; the loop condition ensures offset
        // + 2 does not exceed the length. In a blob of 100 bytes at offset 0, a size of 98 fits
        // and 99 does not.
        if (n > blob.length - offset - 2) {
            return Err(env, TRUNCATED, "block extends past end of blob", blockIndex(), offset);
        }
        const uint8_t* block = blob.data + offset + 2;
        Napi::Value failure;
        // The try sits inside the loop so that a failure can be reported with the index of the
        // block that caused it.
        try {
            if (!describeFlatBlock(result, env, block, n)) {
                const auto meta = Meta::unpack(block, n, 0, std::nullopt);
                if (!meta) {
                    // The offset points at the block itself here, whereas the size errors above
                    // point at the size word two bytes earlier.
                    return Err(env, CORRUPTED_META, "Meta::unpack failed", blockIndex(), offset + 2);
                }
                const BlockValues decoded = decodeBlockValues(*meta, block, n);
                metaBlockToDTO(result, env, *meta, decoded.values, block, n);
            }
            result.setElement();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[pexilane] parseConfigBlob threw: %s (blockIndex=%zu)\n", e.what(), index);
            return Err(env, INTERNAL, "parseConfigBlob internal failure", blockIndex());
        } catch (...) {
            std::fprintf(stderr, "[pexilane] parseConfigBlob threw unknown exception (blockIndex=%zu)\n", index);
            return Err(env, INTERNAL, "parseConfigBlob internal failure", blockIndex());
        }
        ++index;
        // Steps over the size word and the block: after a first block of 40 bytes the next size
        // word is at 42.
        offset += 2 + n;
    }
    // The loop leaves either nothing or a single byte, which is too short for a size word.
    if (offset != blob.length) {
        return Err(env, TRUNCATED, "trailing bytes after last block", blockIndex(), offset);
    }
    // Building the result happens after the last block, so it needs handlers of its own; index
    // then equals the number of blocks read.
    try {
        result.okEnvelope();
        return result.build();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[pexilane] parseConfigBlob threw: %s (blockIndex=%zu)\n", e.what(), index);
    } catch (...) {
        std::fprintf(stderr, "[pexilane] parseConfigBlob threw unknown exception (blockIndex=%zu)\n", index);
    }
    return Err(env, INTERNAL, "parseConfigBlob internal failure", blockIndex());
}

Napi::Value PackMetaBlock(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    const Napi::Value argument = firstArgument(info);
    if (!isObjectLike(argument)) {
        return Err(env, INVALID_ARGUMENT, "packMetaBlock expects a MetaBlockDTO object");
    }
    const auto dto = argument.As<Napi::Object>();
    // The original bytes are required because the block's schema is read from them; the other
    // members of the DTO, apart from values, are not looked at.
    const Napi::Value rawBytes = dto.Has("rawBytes") ? dto.Get("rawBytes") : env.Undefined();
    if (!rawBytes.IsBuffer()) {
        return Err(env, NOT_IMPLEMENTED,
                   "packMetaBlock from DTO without rawBytes is not supported. Pass the DTO's rawBytes (verbatim or "
                   "with edited values).");
    }
    const Napi::Value edits = dto.Has("values") ? dto.Get("values") : env.Undefined();
    // Without a usable values object there is nothing to merge, so the bytes are returned as a
    // copy without being unpacked. An array counts as no edits.
    if (!isObjectLike(edits) || edits.IsArray()) {
        const auto raw = rawBytes.As<Napi::Buffer<uint8_t>>();
        return Ok(env, Napi::Buffer<uint8_t>::Copy(env, raw.Data(), raw.Length()));
    }
    tw::ConstBuf block;
    if (viewOf(rawBytes, block) != ViewResult::Viewed) {
        return Err(env, INVALID_ARGUMENT, "failed to copy-in rawBytes");
    }
    if (block.length < MIN_META_BLOCK_BYTES) {
        return Err(env, TRUNCATED, "rawBytes smaller than minimum header size");
    }
    if (block.length > MAX_META_BLOCK_BYTES) {
        return Err(env, BLOCK_TOO_LARGE, "rawBytes exceeds size cap");
    }
    return guarded(env, "packMetaBlock", "packMetaBlock internal failure", [&]() -> Napi::Value {
        const auto meta = Meta::unpack(block.data, block.length);
        if (!meta) {
            return Err(env, CORRUPTED_META, "Meta::unpack returned null");
        }
        // The edits below run script code (getters), so the block is not read after this line.
        BlockValues decoded = decodeBlockValues(*meta, block.data, block.length);
        // Re-encoding from an empty map would silently drop every value the packet held.
        if (decoded.hasPacket && !decoded.packetDecoded) {
            return Err(env, CORRUPTED_META, "data packet does not decode");
        }
        std::string failedField;
        // Edits are laid over the decoded values, so fields the caller did not mention keep what
        // the packet held. failedField is filled for the two error messages.
        switch (mergeObjectIntoDataMap(env, edits.As<Napi::Object>(), *meta, decoded.values, failedField)) {
        case MergeFailure::Conversion:
            return Err(env, INVALID_ARGUMENT, "value type mismatch for field '" + failedField + "'");
        case MergeFailure::Insertion:
            return Err(env, INTERNAL, "DataMap.insert_or_assign failed for field '" + failedField + "'");
        case MergeFailure::None:
            break;
        }
        // The flag decides which form is written, so a block that came with a CRC trailer gets a
        // newly computed one.
        const ByteArray metaBytes = meta->flag(Pexilane::META_FLAG_CRC) ? meta->packWithCrc() : meta->pack(0);
        if (metaBytes.size == 0) {
            return Err(env, INTERNAL, "Meta::pack() returned empty buffer");
        }
        ByteArray packet;
        // A block that had no packet and received no values stays without one; otherwise a packet
        // is written, even if the merged map is empty.
        if (decoded.hasPacket || !decoded.values.empty()) {
            packet = Pexilane::Serializer::serialize(*meta, decoded.values, 0);
            if (packet.size == 0) {
                return Err(env, INTERNAL, "Serializer::serialize() returned empty buffer");
            }
        }
        // The check on the input is not enough, since edited values can be longer than the old
        // ones.
        if (metaBytes.size + packet.size > MAX_META_BLOCK_BYTES) {
            return Err(env, BLOCK_TOO_LARGE,
                       limitText("repacked block exceeds MAX_META_BLOCK_BYTES (", MAX_META_BLOCK_BYTES));
        }
        return Ok(env, concatenated(env, metaBytes, packet));
    });
}

// code is a bare pointer and must refer to one of the constants above; message owns its text and
// may be composed on the spot.
struct BuildError {
    const char* code = "";
    std::string message;
};

// Always returns null, so a schema builder can record the error and leave in one statement.
// Functions that return bool call it for its effect and then return false.
std::shared_ptr<Meta> fail(BuildError& error, const char* code, std::string message) {
    error.code = code;
    error.message = std::move(message);
    return nullptr;
}

bool readEnumOptions(const Napi::Value& value, tw::LinkedList<EnumEntry>& out) {
    // Options are optional: a missing or null member succeeds and leaves the list empty. Any other
    // non-array value is refused.
    if (value.IsUndefined() || value.IsNull()) {
        return true;
    }
    if (!value.IsArray()) {
        return false;
    }
    const auto array = value.As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) {
        const Napi::Value element = array.Get(i);
        if (!isObjectLike(element)) {
            return false;
        }
        const auto option = element.As<Napi::Object>();
        const Napi::Value key = option.Get("key");
        const Napi::Value code = option.Get("code");
        if (!key.IsString() || !code.IsNumber()) {
            return false;
        }
        const double number = code.As<Napi::Number>().DoubleValue();
        // Checked before the cast, because converting a double outside the range of uint8_t is
        // undefined. NaN would slip through the two comparisons, so isfinite is needed. A fraction
        // is cut off: 3.7 is stored as 3.
        if (!std::isfinite(number) || number < 0 || number > 255) {
            return false;
        }
        const std::string name = key.As<Napi::String>().Utf8Value();
        if (!out.push_back(EnumEntry{Pexilane::SafeString(name.c_str()), static_cast<uint8_t>(number)})) {
            return false;
        }
    }
    return true;
}

struct FieldHeader {
    std::string name;
    FieldType type = FieldType::Int8;
    bool repeated = false;
    tw::LinkedList<EnumEntry> entries;
};

// The messages that tell a field from a meta field when their common members are wrong.
struct FieldMessages {
    const char* notObject;
    const char* nameOrType;
    const char* unknownType;
    const char* badOptions;
};

// The last two texts are beginnings: the reader appends the type name to one, and the field name
// with a closing quote to the other.
constexpr FieldMessages FIELD_MESSAGES = {"BlockSpec.fields[i] must be an object",
                                          "field.name / field.type must be strings", "unknown field type: ",
                                          "invalid enumOptions on field '"};
constexpr FieldMessages META_FIELD_MESSAGES = {"metaFields[i] must be an object", "metaField.name / type must be strings",
                                               "unknown meta-field type: ", "invalid enumOptions on metaField '"};

// Reads name, type, repeated and enumOptions, the members fields and meta fields share.
bool readFieldHeader(const Napi::Value& element, const FieldMessages& messages, FieldHeader& out, BuildError& error) {
    if (!isObjectLike(element)) {
        fail(error, INVALID_ARGUMENT, messages.notObject);
        return false;
    }
    const auto spec = element.As<Napi::Object>();
    const Napi::Value name = spec.Get("name");
    const Napi::Value type = spec.Get("type");
    if (!name.IsString() || !type.IsString()) {
        fail(error, INVALID_ARGUMENT, messages.nameOrType);
        return false;
    }
    out.name = name.As<Napi::String>().Utf8Value();
    const std::string typeName = type.As<Napi::String>().Utf8Value();
    // Has a code of its own, so a caller can tell an unknown type name from a badly shaped spec.
    if (!parseFieldType(typeName, out.type)) {
        fail(error, UNKNOWN_FIELD_TYPE, messages.unknownType + typeName);
        return false;
    }
    const Napi::Value repeated = spec.Get("repeated");
    // Only a real boolean true counts; a number, a string or a missing member means not repeated,
    // without an error.
    out.repeated = repeated.IsBoolean() && repeated.As<Napi::Boolean>().Value();
    if (!readEnumOptions(spec.Get("enumOptions"), out.entries)) {
        fail(error, INVALID_ARGUMENT, messages.badOptions + out.name + "'");
        return false;
    }
    return true;
}

// The fewest bytes the block being built can take. Fields are only ever added, so once this is
// beyond the limit the block cannot fit and the reader stops, rather than reading (and indexing)
// the rest of a spec with, say, 100,000 fields.
class BlockBudget {
public:
    // Room for a meta header with its name (and, for a nested meta, its length word).
    bool addMeta(const Meta& meta, bool nested) {
        // The name is counted at no more than MAX_NAME_LENGTH; counting a longer name in full
        // could refuse a block that fits.
        return add((nested ? 4 : 0) + Pexilane::PackedMetaHeader::SIZE +
                   std::min(meta.name().length(), Meta::MAX_NAME_LENGTH));
    }
    // A field's length word, name, type and flags.
    bool addField(const char* name) { return add(4 + std::strlen(name) + 2); }

private:
    // The sum only grows, so once this has returned false it stays false. Exactly 65536 bytes
    // still pass, as in the final size check. Values are not counted, which is why buildBlock
    // measures the finished block again.
    bool add(size_t bytes) {
        leastBytes_ += bytes;
        return leastBytes_ <= MAX_META_BLOCK_BYTES;
    }

    size_t leastBytes_ = 3;   // a data packet's version, flags and body length
};

BuildError tooLarge() {
    return BuildError{BLOCK_TOO_LARGE, limitText("built block exceeds MAX_META_BLOCK_BYTES (", MAX_META_BLOCK_BYTES)};
}

// `budget` is null for a meta that will not be packed into the block (a nested spec of a field
// that already exists, or of a field that is not a datamap).
std::shared_ptr<Meta> buildMetaSchema(Napi::Env env, const Napi::Object& spec, BuildError& error, unsigned depth,
                                      BlockBudget* budget) {
    // A nested spec may refer back to an enclosing one; stop where the format's nesting ends.
    if (depth > MAX_BLOCK_SPEC_DEPTH) {
        // The top level is 0, so levels 0 to 4 are built and a spec at level 5 is refused. This is
        // also what ends the recursion for a spec that contains itself.
        return fail(error, INVALID_ARGUMENT,
                    "BlockSpec nesting exceeds the maximum depth (" + std::to_string(MAX_BLOCK_SPEC_DEPTH) + ")");
    }
    const Napi::Value metaName = spec.Get("metaName");
    if (!metaName.IsString()) {
        return fail(error, INVALID_ARGUMENT, "BlockSpec.metaName must be a string");
    }
    auto meta = std::make_shared<Meta>();
    meta->setName(metaName.As<Napi::String>().Utf8Value().c_str());
    if (budget != nullptr && !budget->addMeta(*meta, depth > 0)) {
        error = tooLarge();
        return nullptr;
    }
    const Meta& schema = *meta;
    // Nested metas are written without a CRC-16 trailer, so only the top level takes the flag.
    const Napi::Value hasCrc = spec.Get("hasCrc");
    if (depth == 0 && hasCrc.IsBoolean() && hasCrc.As<Napi::Boolean>().Value()) {
        meta->setFlag(Pexilane::META_FLAG_CRC, true);
    }

    const Napi::Value fields = spec.Get("fields");
    // The member may be left out, but null is refused, unlike enumOptions, where null means none.
    if (!fields.IsArray() && !fields.IsUndefined()) {
        return fail(error, INVALID_ARGUMENT, "BlockSpec.fields must be an array (or omitted)");
    }
    if (fields.IsArray()) {
        const auto list = fields.As<Napi::Array>();
        for (uint32_t i = 0; i < list.Length(); ++i) {
            const Napi::Value element = list.Get(i);
            FieldHeader field;
            if (!readFieldHeader(element, FIELD_MESSAGES, field, error)) {
                return nullptr;
            }
            const auto fieldSpec = element.As<Napi::Object>();
            // Only a new datamap field takes its nested meta into the block.
            const bool isNew = schema.field(field.name.c_str()) == nullptr;
            // Passing null turns off the counting for the whole nested spec, as its own nested
            // specs inherit the null. The spec is still read and checked in full.
            BlockBudget* nestedBudget = isNew && field.type == FieldType::DataMap ? budget : nullptr;
            std::shared_ptr<Meta> nested;
            const Napi::Value nestedSpec = fieldSpec.Get("nested");
            if (isObjectLike(nestedSpec)) {
                // A nested failure has already filled error, so it is passed up unchanged.
                nested = buildMetaSchema(env, nestedSpec.As<Napi::Object>(), error, depth + 1, nestedBudget);
                if (!nested) {
                    return nullptr;
                }
            } else if (field.type == FieldType::DataMap) {
                return fail(error, INVALID_ARGUMENT, "datamap field '" + field.name + "' requires nested BlockSpec");
            }
            // This moves the enum entries out of field, so only its name, type and repeated flag
            // may be used afterwards.
            if (!meta->addField(field.name.c_str(), field.type, field.repeated, std::move(field.entries), nested)) {
                return fail(error, INTERNAL, "Meta::addField failed for '" + field.name + "'");
            }
            // isNew was taken before addField, because a lookup made now would find the field in
            // any case. A field named "speed" counts 4 + 5 + 2 = 11 bytes.
            if (isNew && budget != nullptr && !budget->addField(field.name.c_str())) {
                error = tooLarge();
                return nullptr;
            }
        }
    }

    const Napi::Value metaFields = spec.Get("metaFields");
    if (!metaFields.IsArray() && !metaFields.IsUndefined()) {
        return fail(error, INVALID_ARGUMENT, "BlockSpec.metaFields must be an array (or omitted)");
    }
    if (metaFields.IsArray()) {
        const auto list = metaFields.As<Napi::Array>();
        for (uint32_t i = 0; i < list.Length(); ++i) {
            const Napi::Value element = list.Get(i);
            FieldHeader field;
            if (!readFieldHeader(element, META_FIELD_MESSAGES, field, error)) {
                return nullptr;
            }
            const auto fieldSpec = element.As<Napi::Object>();
            FieldValue value;
            // A meta field carries its value in the schema itself, so the value is converted here
            // and not in buildBlock's later pass over the fields. No nested meta is handed over.
            if (!napiToFieldValue(env, fieldSpec.Get("value"), field.type, field.repeated, value, nullptr)) {
                return fail(error, INVALID_ARGUMENT, "metaField '" + field.name + "' value type mismatch");
            }
            // Fields and meta fields are looked up by name in the same schema, so a meta field
            // named like an earlier field is not new and adds nothing to the budget.
            const bool isNew = schema.field(field.name.c_str()) == nullptr;
            if (!meta->addMetaField(field.name.c_str(), field.type, value, field.repeated, std::move(field.entries))) {
                return fail(error, INTERNAL, "Meta::addMetaField failed for '" + field.name + "'");
            }
            if (isNew && budget != nullptr && !budget->addField(field.name.c_str())) {
                error = tooLarge();
                return nullptr;
            }
        }
    }
    return meta;
}

Napi::Value BuildBlock(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    const Napi::Value argument = firstArgument(info);
    if (!isObjectLike(argument)) {
        return Err(env, INVALID_ARGUMENT, "buildBlock expects a BlockSpec object");
    }
    return guarded(env, "buildBlock", "buildBlock internal failure", [&]() -> Napi::Value {
        const auto spec = argument.As<Napi::Object>();
        BuildError error;
        BlockBudget budget;
        // The spec is read twice: first for the complete schema, then for the values, which need
        // the schema's field types. Script getters run in both passes, so the second cannot assume
        // it sees the same spec.
        const auto meta = buildMetaSchema(env, spec, error, 0, &budget);
        if (!meta) {
            return Err(env, error.code, error.message);
        }
        const Meta& schema = *meta;
        // The values by field, in the order their fields were first given a value; a later value
        // of a field replaces the earlier one in its place, as DataMap::insert_or_assign would,
        // without a scan of the map per value.
        std::vector<std::pair<const MetaField*, FieldValue>> ordered;
        // Keyed by the address of the schema's field. This holds because the schema is finished
        // and no field is added while the map is in use.
        std::unordered_map<const MetaField*, size_t> positions;
        const Napi::Value fields = spec.Get("fields");
        if (fields.IsArray()) {
            const auto list = fields.As<Napi::Array>();
            for (uint32_t i = 0; i < list.Length(); ++i) {
                const Napi::Value element = list.Get(i);
                if (!isObjectLike(element)) {
                    continue;  // cannot happen for a spec the reader accepted, unless a getter changed it
                }
                const auto fieldSpec = element.As<Napi::Object>();
                const Napi::Value value = fieldSpec.Get("value");
                // A field without a value stays in the schema and is simply left out of the
                // values.
                if (value.IsUndefined() || value.IsNull()) {
                    continue;
                }
                const Napi::Value nameValue = fieldSpec.Get("name");
                const std::string name = nameValue.IsString() ? nameValue.As<Napi::String>().Utf8Value() : "";
                const MetaField* field = schema.field(name.c_str());
                if (field == nullptr) {
                    return Err(env, INTERNAL, "field lookup failed post-addField: " + name);
                }
                FieldValue converted;
                // Type and repetition come from the schema, not from this element, so a name
                // listed twice is converted as the schema's one field.
                if (!napiToFieldValue(env, value, field->type, field->isRepeated(), converted, field->meta.get())) {
                    return Err(env, INVALID_ARGUMENT, "value type mismatch for field '" + name + "'");
                }
                // ordered.size() is the place the value will take if the field is new. For names
                // a, b, a the places are 0, 1 and again 0, so the third value overwrites the first
                // and a stays ahead of b.
                const auto [position, added] = positions.emplace(field, ordered.size());
                if (added) {
                    ordered.emplace_back(field, std::move(converted));
                } else {
                    ordered[position->second].second = std::move(converted);
                }
            }
        }
        DataMap values;
        for (const auto& [field, value] : ordered) {
            if (!values.emplace(field->name.raw(), value)) {
                return Err(env, INTERNAL, "DataMap.insert_or_assign failed for '" + std::string(field->name.raw()) + "'");
            }
        }
        const ByteArray metaBytes = meta->flag(Pexilane::META_FLAG_CRC) ? meta->packWithCrc() : meta->pack(0);
        if (metaBytes.size == 0) {
            return Err(env, INTERNAL, "Meta::pack() returned empty buffer");
        }
        // A packet is written even when no field has a value, unlike in packMetaBlock, so an empty
        // result always means failure.
        const ByteArray packet = Pexilane::Serializer::serialize(*meta, values, 0);
        if (packet.size == 0) {
            return Err(env, INTERNAL, "Serializer::serialize() returned empty buffer");
        }
        // The budget was only a lower bound that left out the values; this measures the real
        // bytes.
        if (metaBytes.size + packet.size > MAX_META_BLOCK_BYTES) {
            return Err(env, BLOCK_TOO_LARGE,
                       limitText("built block exceeds MAX_META_BLOCK_BYTES (", MAX_META_BLOCK_BYTES));
        }
        return Ok(env, concatenated(env, metaBytes, packet));
    });
}

Napi::Value CalcQorConfigHash(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    tw::ConstBuf blob;
    switch (viewOf(firstArgument(info), blob)) {
    case ViewResult::NotABuffer: return Err(env, INVALID_ARGUMENT, "calcQorConfigHash expects a Buffer");
    case ViewResult::Failed: return Err(env, INVALID_ARGUMENT, "failed to copy-in buffer");
    case ViewResult::Viewed: break;
    }
    if (blob.length > MAX_CONFIG_BLOB_BYTES) {
        return Err(env, SIZE_LIMIT_EXCEEDED, "blob exceeds MAX_CONFIG_BLOB_BYTES");
    }
    return guarded(env, "calcQorConfigHash", "calcQorConfigHash internal failure", [&]() -> Napi::Value {
        uint8_t digest[32];
        if (!calcQorConfigHash(blob.data, blob.length, digest)) {
            return Err(env, CORRUPTED_META, "blob malformed (truncated / invalid block size / bad Meta)");
        }
        // digest lives on the stack, so its 32 bytes are copied into a Buffer that outlives the
        // call.
        return Ok(env, Napi::Buffer<uint8_t>::Copy(env, digest, sizeof digest));
    });
}

// Argument checks run outside the guarded work, but a host call there can still
// throw (a proxy's trap, say); that must not escape into the host either.
template <Napi::Value (*Callback)(const Napi::CallbackInfo&), const char* Name>
Napi::Value Shielded(const Napi::CallbackInfo& info) {
    // Each instantiation has its own static text, composed on the first call, so the pointer
    // handed to guarded stays valid.
    static const std::string failure = std::string(Name) + " internal failure";
    return guarded(info.Env(), Name, failure.c_str(), [&]() -> Napi::Value { return Callback(info); });
}

// These are named arrays because a string literal cannot be a template argument; Shielded needs an
// object with static storage.
constexpr char VALIDATE_BLOCK[] = "validateBlock";
constexpr char PARSE_META_BLOCK[] = "parseMetaBlock";
constexpr char PARSE_CONFIG_BLOB[] = "parseConfigBlob";
constexpr char PACK_META_BLOCK[] = "packMetaBlock";
constexpr char BUILD_BLOCK[] = "buildBlock";
constexpr char CALC_QOR_CONFIG_HASH[] = "calcQorConfigHash";

Napi::Object Init(Napi::Env env, Napi::Object exports) {
    // Runs before any function is exported, so no callback can be called ahead of it.
    installValueTreeBuilder(env);
    struct Export {
        const char* name;
        Napi::Value (*callback)(const Napi::CallbackInfo&);
    };
    static const Export EXPORTS[] = {
        {"abiVersion", AbiVersion},
        {"crc32", Crc32},
        {"validateBlock", Shielded<ValidateBlock, VALIDATE_BLOCK>},
        {"parseMetaBlock", Shielded<ParseMetaBlock, PARSE_META_BLOCK>},
        {"parseConfigBlob", Shielded<ParseConfigBlob, PARSE_CONFIG_BLOB>},
        {"packMetaBlock", Shielded<PackMetaBlock, PACK_META_BLOCK>},
        {"buildBlock", Shielded<BuildBlock, BUILD_BLOCK>},
        {"calcQorConfigHash", Shielded<CalcQorConfigHash, CALC_QOR_CONFIG_HASH>},
    };
    for (const Export& item : EXPORTS) {
        try {
            exports.Set(item.name, Napi::Function::New(env, item.callback));
        } catch (const Napi::Error& e) {
            e.ThrowAsJavaScriptException();  // the host refused this one; go on with the next
        }
    }
    return exports;
}

} // namespace

} // namespace pexilane_napi

// NODE_API_MODULE pastes the function's name into a new identifier, so it needs a plain name
// without a namespace; this wrapper provides one.
static Napi::Object InitPexilane(Napi::Env env, Napi::Object exports) { return pexilane_napi::Init(env, exports); }

NODE_API_MODULE(pexilane, InitPexilane)
