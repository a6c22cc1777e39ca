#include <iostream>

#include "stvcc/cli/Driver.h"
#include "stvcc/server/JsonRpcServer.h"

namespace {

// --server: the editor's JSON-RPC server owns standard input and output from here on.
int serveEditor(const ServerLaunch& launch) {
    stvcc::server::JsonRpcServer server;
    server.setScriptKeyOptions(launch.keyOptions);
    server.setFlowTrace(launch.trace);
    if (!launch.localConstPath.empty()) {
        const std::string error = server.setLocalConstPath(launch.localConstPath);
        if (!error.empty()) {
            std::cerr << "Error: " << error << "\n";
            return 1;
        }
    }
    return server.run(stvcc::server::RunOptions{});
}

}  // namespace

int main(int argc, char** argv) {
    return stvccMain(argc, argv, serveEditor);
}
