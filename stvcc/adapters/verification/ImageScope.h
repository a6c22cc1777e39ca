// The name and literal rules of program images: visible names, canonical numbers, ImageError.
#pragma once

// The name and literal rules of program images: which names a value may resolve to, and how
// numbers written in different ways reduce to one canonical text. Internal to the image builder.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "stvcc/adapters/verification/ProgramImage.h"
#include "stvcc/ast/Value.h"

namespace stvcc::adapters::verification::detail {

// Why a program has no image; the builder turns it into the error of its result.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a parameter's values are read, by the field that holds them.
struct ParamContext {
    bool liftsNumbers = false;       // numbers and number texts become lifted literals
    bool splitsLists = false;        // "[a, b]" becomes a list of names
    bool resolvesNames = false;      // a text naming a global or constant becomes a reference
    bool stringGlobalsOnly = false;  // of the globals, only string ones resolve
};

inline constexpr ParamContext DECLARED_VALUE{};

// The names visible while one chain (or the declarations) is canonicalized.
struct Scope {
    std::map<std::string, std::string> globals;  // program name to identity
    std::map<std::string, std::string> consts;
    std::map<std::string, std::string> scripts;
    std::set<std::string> stringGlobals;
    std::set<std::string> mandatoryConsts;
    std::set<std::string> localConsts;
    // The local constants the current chain's trigger adds; set for one chain at a time, so the
    // tables above (which grow with the program) are never copied per chain.
    std::vector<std::string> chainLocalConsts;

    std::optional<std::string> identity(ast::RefKind kind, const std::string& name) const;
    // The same without a copy: the identity where the tables hold it (`name` itself for a local
    // constant), or null.
    const std::string* identityView(ast::RefKind kind, const std::string& name) const;
    ImageValue ref(const ast::Ref& ref) const;
    ImageValue name(const std::string& name) const;
    // A lifted literal may not take the internal name of a global: the two would be one cell.
    void refuseLiftedCollision(const std::string& text) const;
};

// The canonical text of a number written as `text`; none when it is not one.
std::optional<std::string> liftedName(const std::string& text);

ImageValue canonical(const ast::Value& value, const Scope& scope, const ParamContext& context);
ImageValue canonicalScalar(const ast::ScalarValue& value, const Scope& scope, const ParamContext& context);

}  // namespace stvcc::adapters::verification::detail
