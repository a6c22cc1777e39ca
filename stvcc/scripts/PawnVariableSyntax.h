// PawnVariableSyntax: whether scripts reach variables through accessor natives or by replaced names.
#pragma once

namespace stvcc::adapters {

// How scripts name the program's variables: through the accessor natives, or the older style in
// which every name passed to GetVar/SetVar is replaced wherever it stands. The natives file picks one.
enum class PawnVariableSyntax { Accessors = 0, Historical = 1 };

}  // namespace stvcc::adapters
