// A 16-byte UUID, all zero meaning none, with its text form, comparisons and random fill.
#pragma once

#include <cstdint>

#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

// A 16-byte UUID; all zero means "no UUID".
class Uuid {
public:
    Uuid() = default;
    explicit Uuid(const uint8_t* bytes);
    explicit Uuid(uint32_t number);
    explicit Uuid(const char* text);
    explicit Uuid(const SafeString& text) : Uuid(text.raw()) {}

    const uint8_t* data() const { return bytes_; }
    SafeString toString() const;
    uint32_t toU32() const;
    uint8_t operator[](unsigned index) const { return index < 16 ? bytes_[index] : bytes_[0]; }
    bool isValid() const;
    void clear();
    void random();

    bool operator==(const Uuid& other) const;
    bool operator!=(const Uuid& other) const { return !(*this == other); }
    bool operator<(const Uuid& other) const;

private:
    uint8_t bytes_[16] = {};
};

} // namespace Pexilane
