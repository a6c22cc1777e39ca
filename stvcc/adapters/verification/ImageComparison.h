// compareImages: every difference between two program images, with the kinds and texts it reports.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "stvcc/adapters/verification/ProgramImage.h"

namespace stvcc::adapters::verification {

// What a difference between two program images concerns; from PageLayout on, a chain.
enum class MismatchKind : int {
    ProgramName = 0,
    PawnIncludes = 1,
    Config = 2,
    Global = 3,
    Const = 4,
    Script = 5,
    DeclarationOrder = 6,
    PageLayout = 7,
    ChainName = 8,
    Trigger = 9,
    ActionCount = 10,
    ActionBlock = 11,
    ActionParams = 12,
    ControlFlow = 13,
};

struct ImageMismatch {
    MismatchKind kind = MismatchKind::ProgramName;
    // The chain's position, or IMAGE_END in both when the difference concerns no chain.
    std::size_t page = IMAGE_END;
    std::size_t chain = IMAGE_END;
    std::string text;
};

// Every difference between the reference image `a` and the image `b`, in a fixed order; empty
// when they are equal. A difference in the page layout ends the walk before the chains.
std::vector<ImageMismatch> compareImages(const ProgramImage& a, const ProgramImage& b);

// The display text of a value in a mismatch: 5, 1.5f, "text", global:speed, lifted:7, ?name, [..].
std::string describe(const ImageValue& value);

}  // namespace stvcc::adapters::verification
