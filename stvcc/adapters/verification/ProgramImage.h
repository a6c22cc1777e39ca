// A program reduced to what reaches the device, for proving that two programs put the same thing there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/ast/SortedNameMap.h"
#include "stvcc/cfg/structure/LowerChain.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters::verification {

using adapters::LoweredChain;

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

// A node's or a trigger's parameters by name; a program's image holds many small ones.
using ImageParams = ast::SortedNameMap<ImageValue>;

struct ImageNode {
    std::string block;
    ImageParams params;
    // Per successor slot, the index of the next node or IMAGE_END.
    std::vector<std::size_t> next;
};

struct ImageChain {
    std::string name;
    std::string event;
    ImageParams triggerParams;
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

// The image of a program whose chains another pass lowers anyway: a chain handed over as it is
// lowered is imaged from that lowering instead of being lowered again. Gives the image
// buildProgramImage gives; the first problem met is the error.
class ProgramImageBuilder {
public:
    ProgramImageBuilder(const ast::Program& program, const schema::Schema& schema);
    ProgramImageBuilder(ast::Program&& program, const schema::Schema& schema);
    ~ProgramImageBuilder();
    ProgramImageBuilder(const ProgramImageBuilder&) = delete;
    ProgramImageBuilder& operator=(const ProgramImageBuilder&) = delete;

    // The chain at `chain` of page `page`: `original` is that chain as the builder was given it
    // and `lowered` its lowering with the same schema (the step pointers point into `original`).
    void addLoweredChain(std::size_t page, std::size_t chain, const ast::Chain& original, const LoweredChain& lowered);
    // Lowers every chain not handed over. Once only: the builder gives up what it held.
    Result<ProgramImage, std::string> finish();

private:
    class State;
    // Runs one part of the build unless one failed already; a failure becomes the error.
    void guarded(const std::function<void()>& step);

    std::unique_ptr<State> m_state;
    std::optional<std::string> m_error;
};

// Resolves names as a compile does and reduces the program to its image; the error is the reason
// the program has none (a declaration twice, a chain that cannot be lowered, ...).
Result<ProgramImage, std::string> buildProgramImage(const ast::Program& program, const schema::Schema& schema);
// The same for a program nobody needs afterwards: its names are resolved in place, not in a copy.
Result<ProgramImage, std::string> buildProgramImage(ast::Program&& program, const schema::Schema& schema);

}  // namespace stvcc::adapters::verification
