// Test helpers: a capability record as one line of its non-zero fields, and words built from bit fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "lib/Kestrin/core/CapabilityRecord.h"

namespace kestrin::testing {

// The non-zero fields of a record in record order, e.g. "therm=1 in=11110000000000 out=0x000F":
// one readable line to compare against the expected decoding.
inline std::string describe(const CapabilityRecord& r) {
    std::string text;
    auto add = [&text](const char* name, long long value) {
        if (value == 0) return;
        if (!text.empty()) text += ' ';
        text += name;
        text += '=';
        text += std::to_string(value);
    };
    add("therm", r.thermometer);
    add("mems", r.mems);
    add("gnss", r.gnss);
    add("gnssAnt", r.gnssAntenna);
    add("gsm", r.gsm);
    add("gsmAnt", r.gsmAntenna);
    std::string inputs;
    bool anyInput = false;
    for (int n = 0; n < kInputCount; ++n) {
        const std::int32_t kind = r.inputs[n];
        anyInput = anyInput || kind != 0;
        inputs += std::to_string(kind);
    }
    if (anyInput) text += (text.empty() ? "" : " ") + std::string("in=") + inputs;
    if (r.outputs != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "out=0x%04X", static_cast<unsigned>(r.outputs));
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    add("flash", r.flash);
    add("mem", r.internalMemory);
    add("rs485", r.rs485);
    add("rs232", r.rs232);
    if (r.can[0] != 0 || r.can[1] != 0 || r.can[2] != 0) {
        text += (text.empty() ? "" : " ") + std::string("can=") + std::to_string(r.can[0]) +
                std::to_string(r.can[1]) + std::to_string(r.can[2]);
    }
    add("battery", r.battery);
    add("oneWire", r.oneWire);
    add("sdEmmc", r.sdEmmc);
    add("voice", r.voice);
    add("autoinf", r.autoinformer);
    add("wifi", r.wifi);
    add("wifiAnt", r.wifiAntenna);
    add("ble", r.ble);
    add("bleAnt", r.bleAntenna);
    add("iridium", r.iridium);
    add("usb", r.usbPower);
    add("caps", r.caps);
    add("sim", r.sim);
    add("rf868", r.rf868);
    add("conn", r.connector);
    add("sign", r.signaling);
    add("lora", r.lora);
    add("gsmType", r.gsmModuleType);
    add("gnssType", r.gnssModuleType);
    add("bleType", r.bleModuleType);
    return text;
}

// A word from {first bit, field value} pairs, so cases read like the bit tables.
inline std::uint64_t word(std::initializer_list<std::pair<int, std::uint64_t>> fields) {
    std::uint64_t result = 0;
    for (const auto& [first, value] : fields) {
        result |= value << first;
    }
    return result;
}

}  // namespace kestrin::testing
