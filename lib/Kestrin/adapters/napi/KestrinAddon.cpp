// The JavaScript face of the capability decoder: nine plain functions over numbered cores.

#include <napi.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "lib/Kestrin/adapters/napi/HandleTable.h"
#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin::adapters::napi {
namespace {

// These texts are what a JavaScript caller sees when too few arguments arrive. The parameter order
// listed here is also the positional order in which the create functions read info[0], info[1] and
// so on, so the two must change together.
constexpr const char* kCreateArguments = "Expected 6 arguments: bootGen, hardGen, mainVer, mainSpec, shieldVer, shieldSpec";
constexpr const char* kCreateLegacyArguments = "Expected 4 arguments: bootGen, hardVer, mainSpec, internalName";
constexpr const char* kTraitArguments = "Expected 2 arguments: handle, trait";
constexpr const char* kHandleArgument = "Expected 1 argument: handle";

// Throws the argument-count TypeError when fewer than `count` arguments were passed.
void requireArguments(const Napi::CallbackInfo& info, std::size_t count, const char* message) {
    // Only a shortfall is refused; surplus arguments are ignored. Checking the count first gives
    // the caller this message instead of a conversion error for the undefined value that info[i]
    // yields past the end.
    if (info.Length() < count) {
        throw Napi::TypeError::New(info.Env(), message);
    }
}

// The conversions below throw a TypeError for a value of the wrong type, before anything is
// created, so a failed call never leaves a core behind.
std::int32_t toInt32(const Napi::Value& value) { return value.As<Napi::Number>().Int32Value(); }
std::uint32_t toHandle(const Napi::Value& value) { return value.As<Napi::Number>().Uint32Value(); }
std::string toText(const Napi::Value& value) { return value.As<Napi::String>().Utf8Value(); }

// Feature words arrive as a BigInt (all 64 bits) or as a Number (through the int64 conversion).
std::uint64_t toSpecWord(const Napi::Value& value) {
    if (value.IsBigInt()) {
        // The conversion requires this flag, but the result does not depend on it: a BigInt wider
        // than 64 bits keeps its low 64 bits.
        bool lossless = false;
        return value.As<Napi::BigInt>().Uint64Value(&lossless);
    }
    // A Number holds integers exactly only up to 2^53, so words using higher bits need the BigInt
    // form. Going through int64 lets a negative Number keep its two's-complement bits: -1 becomes
    // 64 set bits.
    return static_cast<std::uint64_t>(value.As<Napi::Number>().Int64Value());
}

// version | features << 12, without masking: the version is widened as a signed value.
std::uint64_t composeWord(std::int32_t version, std::uint64_t features) {
    // Version 2 with features 0x8 gives 0x8002. The top 12 feature bits are shifted out. A version
    // outside 0-4095 spills into the features: 4097 also sets feature bit 0, and -1 sets all 64
    // bits.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(version)) | (features << kVersionBits);
}

// Native faults (memory exhaustion) reach JavaScript as an Error instead of ending the process.
template <typename Body>
Napi::Value guarded(const Napi::CallbackInfo& info, Body body) {
    try {
        return body();
    } catch (const Napi::Error&) {
        // Napi::Error derives from std::exception, so this handler must come first. Rethrowing
        // keeps the original JavaScript error, including its TypeError class, which the handler
        // below would replace with a plain Error.
        throw;
    } catch (const std::exception& fault) {
        throw Napi::Error::New(info.Env(), fault.what());
    }
}

// Converts all six arguments before building the core, and publishes the core in the table last.
// The number returned is the only link JavaScript has to it, so the core stays in the table until
// destroy is called with that number.
Napi::Value createDeviceSpec(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 6, kCreateArguments);
        const std::int32_t bootGen = toInt32(info[0]);
        const std::int32_t hardGen = toInt32(info[1]);
        const std::int32_t mainVer = toInt32(info[2]);
        const std::uint64_t mainSpec = toSpecWord(info[3]);
        const std::int32_t shieldVer = toInt32(info[4]);
        const std::uint64_t shieldSpec = toSpecWord(info[5]);
        // The main word must come first and the shield word second; both have the same type, so
        // swapping them would still compile.
        const SpecV2 words{composeWord(mainVer, mainSpec), composeWord(shieldVer, shieldSpec)};
        auto core = std::make_shared<const KestrinCore>(bootGen, hardGen, words);
        return Napi::Number::New(info.Env(), processHandleTable().add(std::move(core)));
    });
}

// Here the feature word is passed on whole, without composeWord, because this form has no separate
// version argument. The SpecV1 wrapper selects the other KestrinCore constructor, which also takes
// the internal name.
Napi::Value createLegacyDeviceSpec(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 4, kCreateLegacyArguments);
        const std::int32_t bootGen = toInt32(info[0]);
        const std::int32_t hardVer = toInt32(info[1]);
        const std::uint64_t mainSpec = toSpecWord(info[2]);
        const std::string internalName = toText(info[3]);
        auto core = std::make_shared<const KestrinCore>(bootGen, hardVer, SpecV1{mainSpec}, internalName);
        return Napi::Number::New(info.Env(), processHandleTable().add(std::move(core)));
    });
}

Napi::Value checkTrait(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 2, kTraitArguments);
        const std::uint32_t handle = toHandle(info[0]);
        const std::string trait = toText(info[1]);
        // The shared pointer keeps the core alive for the rest of the call, even if another thread
        // destroys the handle in the meantime.
        const auto core = processHandleTable().find(handle);
        // An unknown or destroyed handle answers false, just like a trait the device lacks;
        // isValid has the same ambiguity.
        return Napi::Boolean::New(info.Env(), core != nullptr && core->checkTrait(trait));
    });
}

Napi::Value getTraitsList(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 1, kHandleArgument);
        const auto core = processHandleTable().find(toHandle(info[0]));
        Napi::Array list = Napi::Array::New(info.Env());
        // For an unknown handle the array stays empty rather than the call throwing. The index
        // runs from 0 in the order the core lists its traits, so the array has no holes.
        if (core != nullptr) {
            std::uint32_t index = 0;
            for (const std::string& name : core->getTraitsList()) {
                list.Set(index++, Napi::String::New(info.Env(), name));
            }
        }
        return list;
    });
}

Napi::Value isValid(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 1, kHandleArgument);
        const auto core = processHandleTable().find(toHandle(info[0]));
        return Napi::Boolean::New(info.Env(), core != nullptr && core->isValid());
    });
}

// The three text queries: the core's text, or "" for an unknown handle.
template <std::string (KestrinCore::*Text)() const>
Napi::Value textOf(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 1, kHandleArgument);
        const auto core = processHandleTable().find(toHandle(info[0]));
        // The member function is a template argument, so each query becomes its own plain function
        // with the callback signature and needs no captured data.
        return Napi::String::New(info.Env(), core != nullptr ? ((*core).*Text)() : std::string());
    });
}

Napi::Value destroy(const Napi::CallbackInfo& info) {
    return guarded(info, [&]() -> Napi::Value {
        requireArguments(info, 1, kHandleArgument);
        // Removing an unknown handle does nothing, so calling destroy twice is harmless. A query
        // already running on the core holds its own reference, and the memory is released when the
        // last reference goes.
        processHandleTable().remove(toHandle(info[0]));
        return info.Env().Undefined();
    });
}

}  // namespace

// Exports the nine functions, in the order the editor expects them.
Napi::Object Init(Napi::Env env, Napi::Object exports) {
    // The names are the public JavaScript interface, so renaming a C++ function need not change
    // them. Each entry must match the plain Callback pointer type, which is why every function
    // takes a CallbackInfo and returns a Napi::Value.
    const std::pair<const char*, Napi::Function::Callback> functions[] = {
        {"createDeviceSpec", createDeviceSpec},
        {"createLegacyDeviceSpec", createLegacyDeviceSpec},
        {"checkTrait", checkTrait},
        {"getTraitsList", getTraitsList},
        {"isValid", isValid},
        {"toString", textOf<&KestrinCore::toString>},
        {"getMainVersion", textOf<&KestrinCore::mainVersion>},
        {"getShieldVersion", textOf<&KestrinCore::shieldVersion>},
        {"destroy", destroy},
    };
    for (const auto& [name, callback] : functions) {
        exports.Set(name, Napi::Function::New(env, callback));
    }
    return exports;
}

}  // namespace kestrin::adapters::napi

namespace {
// The registration macro pastes this name into a new identifier, so it needs an unqualified name;
// the namespaced Init could not be passed directly.
Napi::Object InitKestrinAddon(Napi::Env env, Napi::Object exports) {
    return kestrin::adapters::napi::Init(env, exports);
}
}  // namespace

// Initialisation runs for each JavaScript environment that loads the add-on, while the handle
// table belongs to the process. A handle created in one worker thread therefore also works in
// another.
NODE_API_MODULE(kestrin_addon, InitKestrinAddon)
