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

// A program's image held as flat bytes, for proving cheaply that two programs have the same one:
// the declarations as their image (small), each chain's image written as digest bytes in the
// image's order (block, parameters by name with their canonical values, successors by number).
// Equal digests are equal images; what differs is worded by building the two images.
struct ImageDigest {
    ProgramImage declarations;  // the pages hold their names and chains without contents
    std::vector<std::string> chains;  // page by page
};

// Whether the two digests stand for equal images.
bool sameImage(const ImageDigest& a, const ImageDigest& b);

// What a builder makes: the image, or its digest.
enum class ImageForm { Image, Digest };

// The image of a program whose chains another pass lowers anyway: a chain handed over as it is
// lowered is imaged from that lowering instead of being lowered again. Gives the image
// buildProgramImage gives; the first problem met is the error.
class ProgramImageBuilder {
public:
    ProgramImageBuilder(const ast::Program& program, const schema::Schema& schema,
                        ImageForm form = ImageForm::Image);
    ProgramImageBuilder(ast::Program&& program, const schema::Schema& schema, ImageForm form = ImageForm::Image);
    ~ProgramImageBuilder();
    ProgramImageBuilder(const ProgramImageBuilder&) = delete;
    ProgramImageBuilder& operator=(const ProgramImageBuilder&) = delete;

    // The chain at `chain` of page `page`: `original` is that chain as the builder was given it
    // and `lowered` its lowering with the same schema (the step pointers point into `original`).
    void addLoweredChain(std::size_t page, std::size_t chain, const ast::Chain& original, const LoweredChain& lowered);
    // Lowers every chain not handed over. Once only: the builder gives up what it held.
    Result<ProgramImage, std::string> finish();
    // The same for a builder made for ImageForm::Digest: the error is the one finish() gives.
    Result<ImageDigest, std::string> finishDigest();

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
// The digest of buildProgramImage's image, with its error.
Result<ImageDigest, std::string> buildImageDigest(const ast::Program& program, const schema::Schema& schema);
Result<ImageDigest, std::string> buildImageDigest(ast::Program&& program, const schema::Schema& schema);

}  // namespace stvcc::adapters::verification
