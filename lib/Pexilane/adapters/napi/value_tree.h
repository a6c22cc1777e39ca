// A result written from C++ and made into JavaScript objects by one builder call, and its small sequence.
#pragma once

#include <napi.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pexilane_napi {

// A sequence kept in place up to N elements and on the heap beyond: a block's description
// fits without allocating.
template <typename T, size_t N>
class InlineSequence {
public:
    void push_back(T value) {
        if (size_ < N) {
            local_[size_++] = value;
            return;
        }
        if (size_ == N) {
            heap_.assign(local_.begin(), local_.end());
        }
        heap_.push_back(value);
        ++size_;
    }
    void append(const T* values, size_t count) {
        if (size_ + count <= N) {
            std::copy(values, values + count, local_.begin() + size_);
            size_ += count;
            return;
        }
        if (size_ <= N) {
            heap_.assign(local_.begin(), local_.begin() + size_);
        }
        heap_.insert(heap_.end(), values, values + count);
        size_ += count;
    }
    size_t size() const { return size_; }
    T* data() { return size_ <= N ? local_.data() : heap_.data(); }

private:
    std::array<T, N> local_;
    std::vector<T> heap_;
    size_t size_ = 0;
};

// Property names of the results, known to the builder by number.
enum class Key : uint8_t {
    Ok,
    Value,
    Uuid,
    UuidRawBytes,
    Instance,
    DescriptorUuid,
    Meta,
    Values,
    MetaValues,
    Raw,
    RawBytes,
    Size,
    Crc32,
    Name,
    Fields,
    Type,
    Repeated,
    IsMeta,
    EnumMapping,
    Nested,
    Version,
};

// A result (objects, arrays and the values in them) written from C++ and made into JavaScript
// objects by one call of a small builder function. Setting properties one Node-API call at a
// time costs about 200 ns each, most of a block's decoding; the builder sets them in
// JavaScript with the same [[Set]] semantics, in the same order.
//
// Writing only creates primitive values and Buffers, which runs no JavaScript; script code
// (a setter on a prototype, say) can run only inside build(), after the writer is done with
// its inputs.
class ValueTree {
public:
    explicit ValueTree(Napi::Env env);

    // A new empty object; the properties set next go on it until it is used as a value.
    void object();
    // A new Array of the given length; elements are set in order from index 0.
    void array(size_t length);
    // A new Array of length 0 that receives no elements.
    void emptyArray();
    void value(napi_value value);
    void null();
    void boolean(bool value);
    void number(double value);
    // UTF-8 text of the given length; the C-string form ends at the first NUL.
    void text(const char* utf8, size_t length);
    void text(const char* utf8);
    // A field's name: one string serves wherever the name appears, as a value or as a property
    // name. Names are known by their address, so forgetFieldNames() must be called before the
    // meta they belong to goes away.
    void fieldName(const char* utf8);
    void forgetFieldNames() { names_.clear(); }
    // The type name of a field type code ("unknown" above 12).
    void typeName(uint8_t code);
    // An Array of Numbers (or, with `booleans`, of Booleans) from `count` values, made in one step.
    void numberList(const double* values, size_t count);
    // A Buffer holding a copy of the bytes.
    void bytes(const uint8_t* data, size_t length);
    void booleanList(const uint8_t* values, size_t count);

    // A string of the UTF-8 text, made now; for handing the same string over more than once.
    napi_value string(const char* utf8, size_t length);

    // A block description in the builder's compact form (a MetaBlockDTO of plain fields):
    // block(), then its parts as flatBlockToDTO writes them, then endBlock(). `present` tells
    // which optional properties follow.
    void block(uint8_t present);
    void code(uint8_t value) { op(static_cast<char>(value)); }
    void count(uint64_t value) { inlineCount(value); }
    void numberItem(double value);
    // An integer, as numberItem would write it, without asking whether it is one.
    void countItem(uint64_t value);
    void integerItem(int64_t value);
    void textItem(const char* utf8, size_t length);
    // A field's name, used as a property name and as a value, and a text used only as a
    // property name. Both are made as property keys where the host can, so the builder's keyed
    // stores need not look them up in V8's string table. Elsewhere a name travels as a text
    // does, and a key only in the op string at any length: the store copies it out.
    void nameItem(const char* utf8, size_t length);
    void keyItem(const char* utf8, size_t length);
    void valueItem(napi_value value);
    void booleanItem(bool value);
    void bytesItem(const uint8_t* data, size_t length);
    void endBlock() { cutIfFull(); }

    // Sets the value written last as a property of the object below it.
    void set(Key key);
    void set(const char* utf8Name);
    void set(napi_value name);
    void setFieldName(const char* utf8);
    // Sets the value written last as the next element of the Array below it.
    void setElement();
    // Wraps the value written last in the envelope { ok: true, value }.
    void okEnvelope();

    // Makes the written result; throws (as a Napi::Error) when a property cannot be set.
    Napi::Value build();
    // The same for a tree that holds exactly one block description (block() to endBlock()),
    // made into { ok: true, value: description } as okEnvelope() and build() would.
    Napi::Value buildEnvelopedBlock();

private:
    void op(char code) { ops_.push_back(code); }
    // Counts and short texts and byte strings travel in the op string itself: one string for
    // the whole result costs far less than a Node-API value for each of them.
    void inlineCount(uint64_t value) {
        while (value >= 0x80) {
            op(static_cast<char>(0x80 | (value & 0x7F)));
            value >>= 7;
        }
        op(static_cast<char>(value));
    }
    void inlineChars(const char* chars, size_t length);
    // A text in the op string under `inlineCode` when `inlined`, else as an argument under `valueCode`.
    void textOp(char inlineCode, char valueCode, const char* utf8, size_t length, bool inlined);
    // A number in the op string under `countCode` when it is a count, else as an argument under `valueCode`.
    void numberOp(char countCode, char valueCode, double value);
    void keyOp(const char* utf8, size_t length, bool keyOnly);
    // Bytes in the op string under `inlineCode` up to 64 bytes, else as an ArrayBuffer argument
    // under `bufferCode`.
    void bytesOp(char inlineCode, char bufferCode, const uint8_t* data, size_t length);
    // Starts a new part of the hand-over once the current one holds enough.
    void cutIfFull();
    void arg(napi_value value) { args_.push_back(value); }
    napi_value nameString(const char* utf8);
    // A list handed over as one typed array of `count` elements, made into an Array by `code`.
    void typedList(char code, napi_typedarray_type type, const void* values, size_t elementSize, size_t count);

    napi_env env_;
    InlineSequence<char, 1024> ops_;   // with the texts and bytes that travel in it
    InlineSequence<napi_value, 128> args_;   // the first slots are kept for the builder's own
    // Op and argument positions at which a long result is handed over in parts, so that no
    // single call takes more arguments than the host allows.
    InlineSequence<std::pair<size_t, size_t>, 8> cuts_;
    std::vector<std::pair<const char*, napi_value>> names_;
};

// Compiles the builder and keeps it with the environment; called once when the module loads.
void installValueTreeBuilder(Napi::Env env);

} // namespace pexilane_napi
