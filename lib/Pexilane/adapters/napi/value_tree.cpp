// Writes results as compact op codes and makes them JavaScript objects with one call of a builder.
#include "lib/Pexilane/adapters/napi/value_tree.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>

// Node-API calls that make a string as a property key (an internalized string), present in
// newer hosts only: referenced weakly, so the plug-in still loads where they are missing.
extern "C" {
__attribute__((weak)) napi_status node_api_create_property_key_latin1(napi_env env, const char* str, size_t length,
                                                                      napi_value* result);
__attribute__((weak)) napi_status node_api_create_property_key_utf8(napi_env env, const char* str, size_t length,
                                                                    napi_value* result);
}

namespace pexilane_napi {

namespace {

// Op codes shared with the builder below.
constexpr char OP_OBJECT = 1;
constexpr char OP_ARRAY = 2;          // inline: length
constexpr char OP_EMPTY_ARRAY = 3;
constexpr char OP_VALUE = 4;          // args: the value
constexpr char OP_NULL = 5;
constexpr char OP_TRUE = 6;
constexpr char OP_FALSE = 7;
constexpr char OP_SET_NAMED = 8;      // args: the name
constexpr char OP_SET_ELEMENT = 9;
constexpr char OP_OK_ENVELOPE = 10;
constexpr char OP_NUMBER_LIST = 11;   // args: count, Float64Array
constexpr char OP_BOOLEAN_LIST = 12;  // args: count, Uint8Array
constexpr char OP_TEXT = 13;          // inline: length, the characters
constexpr char OP_COUNT = 14;         // inline: the number
constexpr char OP_BYTES = 15;         // inline: length, the bytes
constexpr char OP_SET_TEXT = 16;      // inline: length, the name's characters
constexpr char OP_BLOCK = 17;         // inline: a block description in its compact form
constexpr char OP_BUFFER = 18;        // inline: length; args: an ArrayBuffer holding exactly the bytes
constexpr unsigned OP_SET_KEY = 0x80;   // + Key
constexpr unsigned OP_TYPE_NAME = 0xC0; // + type code, 13 for "unknown"

constexpr uint8_t UNKNOWN_TYPE = 13;

// Item tags of the compact block description.
constexpr char ITEM_COUNT = 0;   // inline: the number
constexpr char ITEM_VALUE = 1;   // args: the value
constexpr char ITEM_TEXT = 2;    // inline: length, the characters
constexpr char ITEM_TRUE = 3;
constexpr char ITEM_FALSE = 4;
constexpr char ITEM_BYTES = 5;   // inline: length, the bytes
constexpr char ITEM_BUFFER = 6;  // inline: length; args: an ArrayBuffer holding exactly the bytes
constexpr char ITEM_KNOWN = 7;   // inline: the index of a name in KNOWN_NAMES

// Names of the meta values that nearly every block carries. The builder holds them as string
// constants, already property keys, so a block that uses them need not have them made again.
constexpr std::string_view KNOWN_NAMES[] = {"__uuid", "__instance", "__uuidDescr", "descriptor_uuid"};

// The builder keeps the built-ins it found when the module loaded, so that a script that later
// replaces Array or String.prototype.charCodeAt cannot change what a call returns. The result's
// properties are set by assignment in strict code: the [[Set]] that Node-API's property setters
// perform, throwing where they would fail. Names known in advance are written out, so that each
// store is compiled for the few shapes it meets.
constexpr const char* BUILDER_SOURCE = R"JS((function () {
  'use strict';
  const ArrayConstructor = Array;
  const charCodeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
  const slice = Function.prototype.call.bind(String.prototype.slice);
  const alloc = Buffer.alloc;
  const bufferFrom = Buffer.from;
  const Uint8ArrayConstructor = Uint8Array;
  const set = Function.prototype.call.bind(Object.getPrototypeOf(Uint8Array.prototype).set);
  const KNOWN = ['__uuid', '__instance', '__uuidDescr', 'descriptor_uuid'];
  const TYPES = ['int8', 'int16', 'int32', 'int64', 'uint8', 'uint16', 'uint32', 'uint64', 'float',
    'string', 'enum', 'bool', 'datamap', 'unknown'];
  // Counts are written in the op string seven bits to a character, lowest first; `at` is left
  // just past the count read last.
  let at = 0;
  function readCount(ops, i) {
    let value = 0;
    let scale = 1;
    let c;
    do {
      c = charCodeAt(ops, i++);
      value += (c & 127) * scale;
      scale *= 128;
    } while (c >= 128);
    at = i;
    return value;
  }
  // Up to 64 bytes travel in the op string and the Buffer made here lives on the JavaScript
  // heap. A larger one needs a backing store of its own, which the plug-in allocates and fills
  // (an ArrayBuffer of exactly `length` bytes); the Buffer made here views it, which costs far
  // less than a Buffer made through Node-API (whose prototype is changed after the fact).
  function bytesOf(ops, start, length) {
    const bytes = alloc(length);
    for (let j = 0; j < length; ++j) bytes[j] = charCodeAt(ops, start + j);
    return bytes;
  }
  function bufferOver(arrayBuffer, length) {
    try {
      // Buffer.from reads the length through ArrayBuffer.prototype; should a script have
      // replaced that getter and made it fail, the bytes are copied instead.
      return bufferFrom(arrayBuffer, 0, length);
    } catch {
      const bytes = alloc(length);
      set(bytes, new Uint8ArrayConstructor(arrayBuffer));
      return bytes;
    }
  }
  // A block description is read through `r`, which holds the op string, the arguments and the
  // place reached in both: a setter run by a store may describe another block meanwhile, so
  // nothing of the reading is kept where that call would change it.
  // The common cases (a count below 128, a value argument) are kept small enough to be
  // compiled into every caller; the rest take a call.
  function count(r) {
    const c = charCodeAt(r.ops, r.at);
    if (c < 128) {
      r.at++;
      return c;
    }
    const value = readCount(r.ops, r.at);
    r.at = at;
    return value;
  }
  function code(r) {
    return charCodeAt(r.ops, r.at++);
  }
  function item(r) {
    const tag = charCodeAt(r.ops, r.at++);
    if (tag === 1) return r.args[r.arg++];
    if (tag === 0) return count(r);
    return otherItem(r, tag);
  }
  function otherItem(r, tag) {
    switch (tag) {
      case 2: {
        const length = count(r);
        const from = r.at;
        r.at = from + length;
        return slice(r.ops, from, from + length);
      }
      case 3: return true;
      case 4: return false;
      case 7: return KNOWN[code(r)];
      case 6: return bufferOver(r.args[r.arg++], count(r));
      case 5: {
        const length = count(r);
        const from = r.at;
        r.at = from + length;
        return bytesOf(r.ops, from, length);
      }
    }
  }
  // The values of a description, each named by its field: count, then field index and item.
  function namedValues(r, names) {
    const target = {};
    const n = count(r);
    for (let k = 0; k < n; ++k) {
      const name = names[count(r)];
      target[name] = item(r);
    }
    return target;
  }
  // A block description (MetaBlockDTO) of plain fields, written as one op: its objects have
  // fixed shapes, so they are made here by straight-line code rather than op by op.
  function describe(r) {
    const present = code(r);
    const block = {};
    if ((present & 1) !== 0) {
      block.uuid = item(r);
      block.uuidRawBytes = item(r);
    }
    if ((present & 2) !== 0) block.instance = item(r);
    if ((present & 4) !== 0) block.descriptorUuid = item(r);
    const meta = {};
    meta.name = item(r);
    const fieldCount = count(r);
    const fields = new ArrayConstructor(fieldCount);
    const names = new ArrayConstructor(fieldCount);
    for (let k = 0; k < fieldCount; ++k) {
      const field = {};
      const name = item(r);
      names[k] = name;
      field.name = name;
      const type = code(r);
      const flags = code(r);
      field.type = TYPES[type];
      field.repeated = (flags & 1) !== 0;
      field.isMeta = (flags & 2) !== 0;
      if ((flags & 4) !== 0) {
        const mapping = {};
        const entries = count(r);
        for (let e = 0; e < entries; ++e) {
          const entryCode = code(r);
          mapping[item(r)] = entryCode;
        }
        field.enumMapping = mapping;
      }
      fields[k] = field;
    }
    meta.fields = fields;
    block.meta = meta;
    block.values = namedValues(r, names);
    block.metaValues = namedValues(r, names);
    const raw = {};
    raw.size = item(r);
    raw.crc32 = item(r);
    block.raw = raw;
    block.rawBytes = item(r);
    return block;
  }
  // Returns the result after the last part and the state to pass on after any other part.
  function feed(state, last, ops, ...args) {
    let stack, depth, arrays, indices, open;
    if (state === undefined) {
      stack = []; depth = 0; arrays = []; indices = []; open = 0;
    } else {
      ({ stack, depth, arrays, indices, open } = state);
    }
    let next = 0;
    const count = ops.length;
    for (let i = 0; i < count; ++i) {
      const op = charCodeAt(ops, i);
      if (op >= 0xC0) {
        stack[depth++] = TYPES[op - 0xC0];
        continue;
      }
      if (op >= 0x80 || op === 8 || op === 9 || op === 16) {
        const value = stack[--depth];
        if (open > 0 && arrays[open - 1] === value) --open;   // an Array is complete once it is used
        const target = stack[depth - 1];
        switch (op) {
          case 8: target[args[next++]] = value; break;
          case 9: arrays[open - 1][indices[open - 1]++] = value; break;
          case 16: {
            const length = readCount(ops, i + 1);
            const from = at;
            i = from + length - 1;
            target[slice(ops, from, from + length)] = value;
            break;
          }
          case 0x80: target.ok = value; break;
          case 0x81: target.value = value; break;
          case 0x82: target.uuid = value; break;
          case 0x83: target.uuidRawBytes = value; break;
          case 0x84: target.instance = value; break;
          case 0x85: target.descriptorUuid = value; break;
          case 0x86: target.meta = value; break;
          case 0x87: target.values = value; break;
          case 0x88: target.metaValues = value; break;
          case 0x89: target.raw = value; break;
          case 0x8A: target.rawBytes = value; break;
          case 0x8B: target.size = value; break;
          case 0x8C: target.crc32 = value; break;
          case 0x8D: target.name = value; break;
          case 0x8E: target.fields = value; break;
          case 0x8F: target.type = value; break;
          case 0x90: target.repeated = value; break;
          case 0x91: target.isMeta = value; break;
          case 0x92: target.enumMapping = value; break;
          case 0x93: target.nested = value; break;
          case 0x94: target.version = value; break;
        }
        continue;
      }
      switch (op) {
        case 1: stack[depth++] = {}; break;
        case 2: {
          const array = new ArrayConstructor(readCount(ops, i + 1));
          i = at - 1;
          stack[depth++] = array;
          arrays[open] = array;
          indices[open++] = 0;
          break;
        }
        case 3: stack[depth++] = new ArrayConstructor(); break;
        case 4: stack[depth++] = args[next++]; break;
        case 5: stack[depth++] = null; break;
        case 6: stack[depth++] = true; break;
        case 7: stack[depth++] = false; break;
        case 10: {
          const value = stack[--depth];
          const envelope = {};
          envelope.ok = true;
          envelope.value = value;
          stack[depth++] = envelope;
          break;
        }
        case 13: {
          const length = readCount(ops, i + 1);
          stack[depth++] = slice(ops, at, at + length);
          i = at + length - 1;
          break;
        }
        case 14:
          stack[depth++] = readCount(ops, i + 1);
          i = at - 1;
          break;
        case 15: {
          const length = readCount(ops, i + 1);
          const from = at;
          stack[depth++] = bytesOf(ops, from, length);
          i = from + length - 1;
          break;
        }
        case 18:
          stack[depth++] = bufferOver(args[next++], readCount(ops, i + 1));
          i = at - 1;
          break;
        case 17: {
          const r = { ops, at: i + 1, args, arg: next };
          stack[depth++] = describe(r);
          next = r.arg;
          i = r.at - 1;
          break;
        }
        case 11:
        case 12: {
          const length = args[next++];
          const source = args[next++];
          const array = new ArrayConstructor(length);
          for (let j = 0; j < length; ++j) array[j] = op === 11 ? source[j] : source[j] !== 0;
          stack[depth++] = array;
          break;
        }
      }
    }
    return last ? stack[0] : { stack, depth, arrays, indices, open };
  }
  // The result of decoding one block of the common kind, { ok: true, value: description }, as
  // feed would make it from the description's op followed by the envelope's, in one call of
  // its own.
  function describeEnveloped(ops, ...args) {
    const block = describe({ ops, at: 1, args, arg: 0 });
    const envelope = {};
    envelope.ok = true;
    envelope.value = block;
    return envelope;
  }
  return [feed, describeEnveloped];
})())JS";

// The most arguments one call of the builder takes; longer results go in parts.
constexpr size_t ARGUMENTS_PER_CALL = 8192;
// The most arguments one block description takes: its field names, enum keys, texts, values
// and Buffers (a block read in place has at most 32 fields, 64 packet values and 256 enum
// entries: fewer than 400 arguments).
constexpr size_t ARGUMENTS_PER_BLOCK = 512;
// The builder's own arguments before the values: state, last part, ops.
constexpr size_t LEADING_ARGUMENTS = 3;

void check(napi_env env, napi_status status) {
    if (status != napi_ok) {
        throw Napi::Error::New(env);
    }
}

// Lists of this length or more go over as one typed array rather than value by value.
constexpr size_t TYPED_LIST_MINIMUM = 16;

// Texts up to this length travel in the op string. The builder slices them out, and V8 copies
// slices this short instead of keeping the whole op string alive behind them.
constexpr size_t INLINE_TEXT_MAXIMUM = 12;
// Longer texts are looked at for non-ASCII characters only up to this length.
constexpr size_t LATIN1_TEXT_MAXIMUM = 64;
// Byte strings up to this length travel in the op string and are copied out by the builder.
constexpr size_t INLINE_BYTES_MAXIMUM = 64;
// The op string of one part grows to about this length before a new part begins: long results
// go over in strings of moderate size.
constexpr size_t OPS_PER_CALL = 1 << 16;
// The largest integer that travels as a count: every integer below it is exact in a double.
constexpr double COUNT_LIMIT = 9007199254740992.0;

bool isAscii(const char* chars, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(chars[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isCount(double value) {
    return value >= 0 && value < COUNT_LIMIT && value == std::trunc(value) && !std::signbit(value);
}

bool inlineText(const char* utf8, size_t length) {
    return length <= INLINE_TEXT_MAXIMUM && isAscii(utf8, length);
}

} // namespace

ValueTree::ValueTree(Napi::Env env) : env_(env) {
    for (size_t i = 0; i < LEADING_ARGUMENTS; ++i) {
        args_.push_back(nullptr);
    }
}

void ValueTree::object() {
    op(OP_OBJECT);
}

void ValueTree::inlineChars(const char* chars, size_t length) {
    inlineCount(length);
    ops_.append(chars, length);
}

void ValueTree::array(size_t length) {
    op(OP_ARRAY);
    inlineCount(length);
}

void ValueTree::emptyArray() { op(OP_EMPTY_ARRAY); }

void ValueTree::value(napi_value value) {
    op(OP_VALUE);
    arg(value);
}

void ValueTree::null() { op(OP_NULL); }

void ValueTree::boolean(bool value) { op(value ? OP_TRUE : OP_FALSE); }

void ValueTree::numberOp(char countCode, char valueCode, double value) {
    if (isCount(value)) {
        op(countCode);
        inlineCount(static_cast<uint64_t>(value));
        return;
    }
    napi_value number;
    check(env_, napi_create_double(env_, value, &number));
    op(valueCode);
    arg(number);
}

void ValueTree::number(double value) { numberOp(OP_COUNT, OP_VALUE, value); }

napi_value ValueTree::string(const char* utf8, size_t length) {
    napi_value string;
    // An ASCII text (a UUID, say) is its own Latin-1 text, which the host copies without decoding.
    if (length <= LATIN1_TEXT_MAXIMUM && isAscii(utf8, length)) {
        check(env_, napi_create_string_latin1(env_, utf8, length, &string));
    } else {
        check(env_, napi_create_string_utf8(env_, utf8, length, &string));
    }
    return string;
}

void ValueTree::textOp(char inlineCode, char valueCode, const char* utf8, size_t length, bool inlined) {
    if (inlined) {
        op(inlineCode);
        inlineChars(utf8, length);
        return;
    }
    op(valueCode);
    arg(string(utf8, length));
}

void ValueTree::text(const char* utf8, size_t length) {
    textOp(OP_TEXT, OP_VALUE, utf8, length, inlineText(utf8, length));
}

void ValueTree::block(uint8_t present) {
    op(OP_BLOCK);
    op(static_cast<char>(present));
}

void ValueTree::numberItem(double value) { numberOp(ITEM_COUNT, ITEM_VALUE, value); }

void ValueTree::countItem(uint64_t value) {
    if (static_cast<double>(value) >= COUNT_LIMIT) {
        numberItem(static_cast<double>(value));
        return;
    }
    op(ITEM_COUNT);
    inlineCount(value);
}

void ValueTree::integerItem(int64_t value) {
    if (value < 0) {
        numberItem(static_cast<double>(value));
        return;
    }
    countItem(static_cast<uint64_t>(value));
}

void ValueTree::textItem(const char* utf8, size_t length) {
    textOp(ITEM_TEXT, ITEM_VALUE, utf8, length, inlineText(utf8, length));
}

void ValueTree::keyOp(const char* utf8, size_t length, bool keyOnly) {
    const std::string_view name(utf8, length);
    for (size_t i = 0; i < std::size(KNOWN_NAMES); ++i) {
        if (KNOWN_NAMES[i] == name) {
            op(ITEM_KNOWN);
            op(static_cast<char>(i));
            return;
        }
    }
    const bool ascii = isAscii(utf8, length);
    const auto makeKey = ascii ? node_api_create_property_key_latin1 : node_api_create_property_key_utf8;
    if (makeKey == nullptr) {
        textOp(ITEM_TEXT, ITEM_VALUE, utf8, length, ascii && (keyOnly || length <= INLINE_TEXT_MAXIMUM));
        return;
    }
    napi_value key;
    check(env_, makeKey(env_, utf8, length, &key));
    valueItem(key);
}

void ValueTree::nameItem(const char* utf8, size_t length) { keyOp(utf8, length, false); }

void ValueTree::keyItem(const char* utf8, size_t length) { keyOp(utf8, length, true); }

void ValueTree::valueItem(napi_value value) {
    op(ITEM_VALUE);
    arg(value);
}

void ValueTree::booleanItem(bool value) { op(value ? ITEM_TRUE : ITEM_FALSE); }

void ValueTree::bytesItem(const uint8_t* data, size_t length) { bytesOp(ITEM_BYTES, ITEM_BUFFER, data, length); }

void ValueTree::text(const char* utf8) {
    if (utf8 == nullptr) {
        throw std::invalid_argument("text missing");
    }
    text(utf8, std::strlen(utf8));
}

napi_value ValueTree::nameString(const char* utf8) {
    if (utf8 == nullptr) {
        throw std::invalid_argument("field name missing");
    }
    for (const auto& [text, string] : names_) {
        if (text == utf8) {
            return string;
        }
    }
    napi_value string;
    check(env_, napi_create_string_utf8(env_, utf8, NAPI_AUTO_LENGTH, &string));
    names_.emplace_back(utf8, string);
    return string;
}

void ValueTree::fieldName(const char* utf8) {
    if (utf8 != nullptr && inlineText(utf8, std::strlen(utf8))) {
        text(utf8);
        return;
    }
    value(nameString(utf8));
}

void ValueTree::setFieldName(const char* utf8) {
    if (utf8 != nullptr && inlineText(utf8, std::strlen(utf8))) {
        set(utf8);
        return;
    }
    set(nameString(utf8));
}

void ValueTree::typeName(uint8_t code) {
    op(static_cast<char>(OP_TYPE_NAME + (code < UNKNOWN_TYPE ? code : UNKNOWN_TYPE)));
}

void ValueTree::numberList(const double* values, size_t count) {
    if (count < TYPED_LIST_MINIMUM) {
        array(count);
        for (size_t i = 0; i < count; ++i) {
            number(values[i]);
            setElement();
        }
        return;
    }
    typedList(OP_NUMBER_LIST, napi_float64_array, values, sizeof(double), count);
}

void ValueTree::booleanList(const uint8_t* values, size_t count) {
    if (count < TYPED_LIST_MINIMUM) {
        array(count);
        for (size_t i = 0; i < count; ++i) {
            boolean(values[i] != 0);
            setElement();
        }
        return;
    }
    typedList(OP_BOOLEAN_LIST, napi_uint8_array, values, 1, count);
}

void ValueTree::bytesOp(char inlineCode, char bufferCode, const uint8_t* data, size_t length) {
    if (length <= INLINE_BYTES_MAXIMUM) {
        op(inlineCode);
        inlineChars(reinterpret_cast<const char*>(data), length);
        return;
    }
    void* store = nullptr;
    napi_value arrayBuffer;
    check(env_, napi_create_arraybuffer(env_, length, &store, &arrayBuffer));
    std::memcpy(store, data, length);
    op(bufferCode);
    inlineCount(length);
    arg(arrayBuffer);
}

void ValueTree::bytes(const uint8_t* data, size_t length) { bytesOp(OP_BYTES, OP_BUFFER, data, length); }

void ValueTree::typedList(char code, napi_typedarray_type type, const void* values, size_t elementSize,
                          size_t count) {
    void* data = nullptr;
    napi_value buffer;
    napi_value typed;
    napi_value length;
    check(env_, napi_create_arraybuffer(env_, count * elementSize, &data, &buffer));
    std::memcpy(data, values, count * elementSize);
    check(env_, napi_create_typedarray(env_, type, count, buffer, 0, &typed));
    check(env_, napi_create_uint32(env_, static_cast<uint32_t>(count), &length));
    op(code);
    arg(length);
    arg(typed);
}

void ValueTree::set(Key key) {
    op(static_cast<char>(OP_SET_KEY + static_cast<unsigned>(key)));
}

void ValueTree::set(const char* utf8Name) {
    if (utf8Name == nullptr) {
        throw std::invalid_argument("property name missing");
    }
    const size_t length = std::strlen(utf8Name);
    if (inlineText(utf8Name, length)) {
        op(OP_SET_TEXT);
        inlineChars(utf8Name, length);
        cutIfFull();
        return;
    }
    napi_value name;
    check(env_, napi_create_string_utf8(env_, utf8Name, NAPI_AUTO_LENGTH, &name));
    set(name);
}

void ValueTree::cutIfFull() {
    const auto [opsFrom, argsFrom] =
        cuts_.size() == 0 ? std::pair<size_t, size_t>(0, LEADING_ARGUMENTS) : cuts_.data()[cuts_.size() - 1];
    // Room is kept for a whole block description, which never spans two parts.
    if (args_.size() - argsFrom + ARGUMENTS_PER_BLOCK >= ARGUMENTS_PER_CALL || ops_.size() - opsFrom >= OPS_PER_CALL) {
        cuts_.push_back({ops_.size(), args_.size()});
    }
}

void ValueTree::set(napi_value name) {
    op(OP_SET_NAMED);
    arg(name);
    cutIfFull();
}

void ValueTree::setElement() {
    op(OP_SET_ELEMENT);
    cutIfFull();
}

void ValueTree::okEnvelope() { op(OP_OK_ENVELOPE); }

namespace {

// The builder's two entry points, compiled once per environment.
struct Builders {
    Napi::FunctionReference feed;
    Napi::FunctionReference describeEnveloped;
};

} // namespace

Napi::Value ValueTree::buildEnvelopedBlock() {
    const Napi::Env env(env_);
    const Napi::Function builder = env.GetInstanceData<Builders>()->describeEnveloped.Value();
    // One description always goes over in one call (it takes far fewer arguments than a call
    // may have): the ops, then its arguments, which follow the slots kept free for the ops.
    napi_value* argv = args_.data() + (LEADING_ARGUMENTS - 1);
    check(env_, napi_create_string_latin1(env_, ops_.data(), ops_.size(), &argv[0]));
    napi_value result;
    check(env_, napi_call_function(env_, env.Undefined(), builder, args_.size() - (LEADING_ARGUMENTS - 1), argv,
                                   &result));
    return Napi::Value(env_, result);
}

Napi::Value ValueTree::build() {
    const Napi::Env env(env_);
    const Napi::Function builder = env.GetInstanceData<Builders>()->feed.Value();
    napi_value state;
    check(env_, napi_get_undefined(env_, &state));
    if (cuts_.size() == 0 || cuts_.data()[cuts_.size() - 1].first != ops_.size()) {
        cuts_.push_back({ops_.size(), args_.size()});
    }
    size_t opsFrom = 0;
    size_t argsFrom = LEADING_ARGUMENTS;
    std::vector<napi_value> part;
    for (size_t i = 0; i < cuts_.size(); ++i) {
        const auto [opsTo, argsTo] = cuts_.data()[i];
        const bool last = i + 1 == cuts_.size();
        napi_value ops;
        napi_value lastFlag;
        check(env_, napi_create_string_latin1(env_, ops_.data() + opsFrom, opsTo - opsFrom, &ops));
        check(env_, napi_get_boolean(env_, last, &lastFlag));
        napi_value* argv;
        if (cuts_.size() == 1) {
            argv = args_.data();   // the leading slots were kept free for this
        } else {
            part.assign(LEADING_ARGUMENTS, nullptr);
            part.insert(part.end(), args_.data() + argsFrom, args_.data() + argsTo);
            argv = part.data();
        }
        argv[0] = state;
        argv[1] = lastFlag;
        argv[2] = ops;
        const size_t argc = LEADING_ARGUMENTS + (argsTo - argsFrom);
        napi_value result;
        check(env_, napi_call_function(env_, env.Undefined(), builder, argc, argv, &result));
        state = result;
        opsFrom = opsTo;
        argsFrom = argsTo;
    }
    return Napi::Value(env_, state);
}

void installValueTreeBuilder(Napi::Env env) {
    const Napi::Array entries = env.RunScript(BUILDER_SOURCE).As<Napi::Array>();
    auto* builders = new Builders{Napi::Persistent(entries.Get(0u).As<Napi::Function>()),
                                  Napi::Persistent(entries.Get(1u).As<Napi::Function>())};
    env.SetInstanceData(builders);
}

} // namespace pexilane_napi
