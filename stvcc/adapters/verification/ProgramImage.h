// ProgramImage: the canonical form of what a program puts on the device, and how it is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters::verification {

// "No node": an empty successor slot, a chain without entry, a mismatch that names no chain.
inline constexpr std::size_t IMAGE_END = std::numeric_limits<std::size_t>::max();

// A parameter or declaration value reduced to what reaches the device.
struct ImageValue {
    enum Kind : int {
        Integer = 0,
        Float = 1,
        String = 2,
        Reference = 3,
        // A number, or a text written like one, where numbers are lifted: only its canonical text counts.
        Lifted = 4,
        // A name that resolves to no declaration.
        Unresolved = 5,
        List = 6,
    };

    int kind = Integer;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    int refKind = 0;  // an ast::RefKind
    std::string text;
    std::vector<ImageValue> items;

    // Floats compare by their bits, so 0.0 and -0.0 differ and a NaN equals itself.
    bool operator==(const ImageValue& other) const;
};

struct ImageGlobal {
    int type = 0;  // an ast::VarType
    std::optional<ImageValue> init;
};

struct ImageConst {
    int type = 0;  // an ast::VarType
    ImageValue value;
};

struct ImageScript {
    std::optional<std::string> file;
    std::string source;  // empty when `file` is set
};

struct ImageNode {
    std::string block;
    std::map<std::string, ImageValue> params;
    // Per successor slot, the index of the next node or IMAGE_END.
    std::vector<std::size_t> next;
};

struct ImageChain {
    std::string name;
    std::string event;
    std::map<std::string, ImageValue> triggerParams;
    std::vector<ImageNode> nodes;
    std::size_t entry = IMAGE_END;
    // Whether the chain lowers to an entry at all: one of nothing but routing steps does (its
    // entry is IMAGE_END), an empty one does not and is refused by the compiler.
    bool hasEntryNode = false;
};

struct ImagePage {
    std::string name;
    std::vector<ImageChain> chains;
};

// The canonical image of a program: declarations keyed by identity (the container name when
// the declaration has one, else its name), numbering orders, script sources, and each chain as
// numbered actions with routing steps and labels gone. Two programs with equal images put the
// same thing on the device.
struct ProgramImage {
    std::string name;
    std::vector<std::string> pawnIncludes;
    std::optional<ast::ConfigDecl> config;
    std::map<std::string, ImageGlobal> globals;
    std::vector<std::string> globalOrder;
    std::map<std::string, ImageConst> consts;
    std::map<std::string, ImageScript> scripts;
    // "const:<identity>" and "script:<identity>" in numbering order.
    std::vector<std::string> constOrder;
    std::vector<ImagePage> pages;
};

// Resolves names as a compile does and reduces the program to its image; the error is the reason
// the program has none (a declaration twice, a chain that cannot be lowered, ...).
Result<ProgramImage, std::string> buildProgramImage(const ast::Program& program, const schema::Schema& schema);
// The same for a program nobody needs afterwards: its names are resolved in place, not in a copy.
Result<ProgramImage, std::string> buildProgramImage(ast::Program&& program, const schema::Schema& schema);

}  // namespace stvcc::adapters::verification
