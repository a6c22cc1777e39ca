// Model names that tell apart the module fit of hardware 155, 156 and 158.
#pragma once

#include <array>
#include <string_view>

namespace kestrin::legacy_models {

// Model names that tell apart the module fit of hardware 155, 156 and 158.

inline constexpr std::string_view kHw155GnssType4Model = "Tessarwind K4Q.1.22";

// Entries are matched as whole names, not as bare prefixes: "Tessarwind K4Q.0.8" does not cover
// "Tessarwind K4Q.0.82", so both have to be listed.
inline constexpr std::array<std::string_view, 3> kHw156EarlyModels = {
    "Tessarwind K4Q.0.12", "Tessarwind K4Q.0.8", "Tessarwind K4Q.0.82"};
inline constexpr std::array<std::string_view, 4> kHw156LaterModels = {
    "Tessarwind K4Q.3", "Tessarwind K4Q.3.1", "Tessarwind K4Q.4", "Tessarwind K4Q.4.1"};
// K4Q.0.83 stands here alone and not in kHw156EarlyModels, although its neighbour K4Q.0.82 is
// listed there.
inline constexpr std::array<std::string_view, 1> kHw156GnssType4Models = {"Tessarwind K4Q.0.83"};

inline constexpr std::array<std::string_view, 7> kHw158GnssType4Models = {
    "Tessarwind K4Q.1.52", "Tessarwind K4Q.1.53", "Tessarwind K4Q.1.54", "Tessarwind K4Q.1.8",
    "Tessarwind K4Q.1.81", "Tessarwind K4Q.1.82", "Tessarwind K4Q.1.83"};
// K4Q.1.52 to K4Q.1.54 are also in kHw158GnssType4Models, so one name can match two lists.
inline constexpr std::array<std::string_view, 4> kHw158CatMModels = {
    "Tessarwind K4Q.1.52", "Tessarwind K4Q.1.53", "Tessarwind K4Q.1.54", "Tessarwind K4Q.1.5"};
// No name here is also in kHw158CatMModels; K4Q.1.6 is the one entry missing from
// kHw158GnssType4Models.
inline constexpr std::array<std::string_view, 5> kHw158LteModels = {
    "Tessarwind K4Q.1.8", "Tessarwind K4Q.1.81", "Tessarwind K4Q.1.82", "Tessarwind K4Q.1.83",
    "Tessarwind K4Q.1.6"};

}  // namespace kestrin::legacy_models
