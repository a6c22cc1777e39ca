#!/usr/bin/env python3
"""Writes a project folder for `qorcc sync-stubs` with N endpoints and a main.p that lags behind:
every other handler's parameter list differs from its endpoint, one endpoint in ten has no
handler yet, and the project has an archive whose callback needs a stub and a start() line.
With the shape "new", main.p holds start() alone and every endpoint gets a stub.

    make-sync-project.py DIR N [lagging|new]

Beside tw_project.json, main.p and tw_natives.inc it writes manifest.json, the extract pass's
answer for that main.p, and worker.sh, a stand-in worker that answers every pass with it: the
run then measures qorcc's own work, not a compiler's.
"""
import json
import os
import stat
import sys


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    new = len(sys.argv) > 3 and sys.argv[3] == "new"
    os.makedirs(folder, exist_ok=True)
    endpoints = []
    functions = []
    lines = ['#include "project.inc"', "", "public start()", "{", "    return 0;", "}"]
    for i in range(count):
        name = "handler%d" % i
        second = {"type": "FST_STRING" if i % 2 == 0 else "FST_FLOAT", "name": "s"}
        endpoints.append({"name": name, "signature": [{"type": "FST_CELL", "name": "a"}, second]})
        if i % 10 == 0:
            endpoints.append({"name": "missing%d" % i, "signature": []})
        if new:
            continue
        lines += ["", "// handler %d (with a parenthesis in a comment)" % i]
        functions.append({"name": name, "line": len(lines) + 1, "keyword": "public",
                          "params": [{"name": "a", "type": "cell"}, {"name": "s", "type": "array"}]})
        lines += ["public %s(a, const s[] = \")\")" % name, "{", "    return a;", "}"]
    project = {
        "scriptId": "6a1f0c3e-2b7d-4e58-9a41-0d3c5b7e9f12",
        "name": "SyncBench",
        "version": "1.0.0",
        "configName": "Cfg",
        "archive": {"name": "Log", "uuid": "4e1d2c3b-5a69-4788-9aa0-b1c2d3e4f506", "fields": []},
        "api": {"uuid": "0b9e8d7c-6f5a-4b3c-8d2e-1f0a9b8c7d6e", "endpoints": endpoints},
    }
    with open(os.path.join(folder, "tw_project.json"), "w") as out:
        json.dump(project, out)
    with open(os.path.join(folder, "main.p"), "w") as out:
        out.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "tw_natives.inc"), "w") as out:
        out.write("native SetTimer(timer, const function[], period, bool:repeat);\n")
    with open(os.path.join(folder, "manifest.json"), "w") as out:
        json.dump({"publicFunctions": functions, "emitEventCalls": [], "subscribeCalls": []}, out)
    worker = os.path.join(folder, "worker.sh")
    with open(worker, "w") as out:
        out.write('#!/bin/sh\ncat >/dev/null\ncat "%s"\n' % os.path.abspath(os.path.join(folder, "manifest.json")))
    os.chmod(worker, os.stat(worker).st_mode | stat.S_IXUSR)


if __name__ == "__main__":
    main()
