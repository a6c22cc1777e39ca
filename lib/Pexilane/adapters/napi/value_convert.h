// Declares the plug-in's result envelopes and its conversions between JavaScript and field values.
#pragma once

#include <napi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/Pexilane/core/ByteBuffer.h"
#include "lib/Pexilane/core/DataMap.h"
#include "lib/Pexilane/core/FieldValue.h"
#include "lib/Pexilane/core/FlatBlock.h"
#include "lib/Pexilane/core/Meta.h"
#include "lib/Pexilane/adapters/napi/value_tree.h"

namespace pexilane_napi {

// Result envelopes: { ok: true, value } and { ok: false, error: { code, message, blockIndex?, offset? } }.
Napi::Object Ok(Napi::Env env, Napi::Value value);
Napi::Object Err(Napi::Env env, const char* code, const std::string& message, int32_t blockIndex = -1,
                 size_t offset = 0);

bool bufferToByteArray(Napi::Value value, Pexilane::ByteArray& out);
Napi::Buffer<uint8_t> byteArrayToBuffer(Napi::Env env, const Pexilane::ByteArray& bytes);

// The 36 characters of a UUID's canonical text, lower-case hex.
using UuidText = std::array<char, 36>;
UuidText uuidCanonical(const uint8_t* bytes);
const char* fieldTypeToString(Pexilane::FieldType type);
bool parseFieldType(const std::string& name, Pexilane::FieldType& out);

// Decoded values and descriptions are written into a ValueTree, which makes the JavaScript objects.
void fieldValueToNapi(ValueTree& out, Napi::Env env, const Pexilane::FieldValue& value, Pexilane::FieldType type,
                      bool repeated, const Pexilane::Meta* nested);
bool napiToFieldValue(Napi::Env env, Napi::Value value, Pexilane::FieldType type, bool repeated,
                      Pexilane::FieldValue& out, const Pexilane::Meta* nested);
bool napiObjectToDataMap(Napi::Env env, Napi::Object object, const Pexilane::Meta& meta, Pexilane::DataMap& out);

// Converts the usable properties of `object` into `out` field by field; on failure
// `failedField` names the property that did not convert or could not be stored.
enum class MergeFailure { None, Conversion, Insertion };
MergeFailure mergeObjectIntoDataMap(Napi::Env env, Napi::Object object, const Pexilane::Meta& meta,
                                    Pexilane::DataMap& out, std::string& failedField);

void dataMapToObject(ValueTree& out, Napi::Env env, const Pexilane::Meta& meta, const Pexilane::DataMap& values);
void metaToDTO(ValueTree& out, Napi::Env env, const Pexilane::Meta& meta);
void metaBlockToDTO(ValueTree& out, Napi::Env env, const Pexilane::Meta& meta, const Pexilane::DataMap& values,
                    const uint8_t* block, size_t length);
// The same description of a block read by readFlatBlock.
void flatBlockToDTO(ValueTree& out, Napi::Env env, const Pexilane::FlatBlock& block);

} // namespace pexilane_napi
