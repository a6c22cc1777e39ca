// The stvcc executable: the command line, with the editor server wired in for --server.
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "stvcc/cli/Driver.h"
#include "stvcc/server/EditorService.h"
#include "stvcc/server/JsonRpcServer.h"
#include "stvcc/server/ServerLoop.h"

namespace {

// --server: the editor's JSON-RPC server owns standard input and output from here on.
int serveEditor(const ServerLaunch& launch) {
    stvcc::server::EditorService service(std::cerr);
    service.setScriptKeyOptions(launch.keyOptions);
    service.setFlowTrace(launch.trace);
    if (!launch.localConstPath.empty()) {
        const std::string error = service.setLocalConstPath(launch.localConstPath);
        if (!error.empty()) {
            std::cerr << "Error: " << error << "\n";
            return 1;
        }
    }
    stvcc::server::JsonRpcServer server(service);
    return stvcc::server::serve(server, stvcc::server::RunOptions{}, STDIN_FILENO, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails with EFBIG, which the writers report and clean
    // up after, instead of ending the process part way through.
    std::signal(SIGXFSZ, SIG_IGN);
    return stvccMain(argc, argv, serveEditor);
}
