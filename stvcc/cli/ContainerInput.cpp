#include "stvcc/cli/ContainerInput.h"

#include <iostream>

// Container input arrives with the container reader; until then a .tws input is refused clearly.
std::optional<ContainerProgram> readContainerInput(const stvcc::schema::Schema& /*schema*/,
                                                   const stvcc::ScriptKeySelection& /*key*/,
                                                   const std::string& /*path*/) {
    std::cerr << "Error: .tws input is not yet supported; compile the program text (.twc) instead\n";
    return std::nullopt;
}
