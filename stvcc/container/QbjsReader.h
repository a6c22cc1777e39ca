// The reader of Qt Binary JSON (version 1) into a JSON value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace stvcc::adapters {

// Reads Qt Binary JSON (version 1) into a JSON value. Damage inside the data reads as null values,
// empty strings or shorter containers; only a bad header, nesting that is too deep, a base that
// points back at itself, or a structure that decodes to more than its bytes can hold fails the
// whole parse.
class QbjsReader {
public:
    // Crafted data can nest bases without end; real documents stay far below this.
    static constexpr int MAX_DEPTH = 128;

    static bool isQbjs(const std::uint8_t* data, std::size_t length);
    // The bytes the data says it holds (its header and root base); nothing when no root base
    // header can be read. Reading cuts a base to the bytes that are there, so only this tells a
    // file cut short from a small one.
    static std::optional<std::uint64_t> declaredSize(const std::uint8_t* data, std::size_t length);
    // The root value, or null with lastError() set.
    static nlohmann::json parse(const std::uint8_t* data, std::size_t length);
    // The message of the last failed parse() on this thread; empty after a success.
    static const std::string& lastError();

    static std::uint32_t readU32(const std::uint8_t* at);
    static std::uint16_t readU16(const std::uint8_t* at);
    static double readF64(const std::uint8_t* at);

private:
    struct Walk;

    static nlohmann::json parseBase(Walk& walk, const std::uint8_t* base, std::size_t extent, int depth);
    static nlohmann::json parseValue(Walk& walk, const std::uint8_t* base, std::size_t extent,
                                     std::uint32_t valueWord, int depth);
    static std::string readString(Walk& walk, const std::uint8_t* base, std::size_t extent, std::size_t offset,
                                  bool latin1);

    static thread_local std::string s_lastError;
};

}  // namespace stvcc::adapters
