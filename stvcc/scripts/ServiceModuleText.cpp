// Writing the program text of a configured program's service module.
#include "stvcc/scripts/ServiceModuleText.h"

#include "stvcc/scripts/ConfigValueText.h"

namespace stvcc::config {

std::string serviceModuleText(const ast::ConfigDecl& section) {
    // 95 blanks reserve the room of the longest answer in the variable the setter writes.
    return "program \"stvcfg\"\n"
           "int stvcfg_ready = 0\n"
           "int stvcfg_stored = 0\n"
           "string stvcfg_answer = \"" + std::string(95, ' ') + "\"\n"
           "string stvcfg_arg = \"\"\n"
           "string stvcfg_arg_2 = \"\"\n"
           "const stvcfg_command = \"STVCFG_" + scriptIdHex(section) + "\"\n"
           "script stvcfg_init = \"\"\n"
           "script stvcfg_set = \"\"\n"
           "\n"
           "page \"stvcfg\" {\n"
           "    chain \"stvcfg_barrier\" on device_start {\n"
           "        stvcfg_wait: while stvcfg_ready == 0 {\n"
           "            delay(20ms)\n"
           "        }\n"
           "    }\n"
           "    chain \"stvcfg_init\" on device_start {\n"
           "        script(stvcfg_init)\n"
           "        stvcfg_ready = 1\n"
           "    }\n"
           "    chain \"stvcfg_set\" on incoming_command(stvcfg_command, stvcfg_arg, stvcfg_arg_2) {\n"
           "        script(stvcfg_set)\n"
           "        send_answer(message: \"%s\", args: stvcfg_answer)\n"
           "    }\n"
           "}\n";
}

}  // namespace stvcc::config
