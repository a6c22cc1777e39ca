#!/usr/bin/env python3
"""Two editor servers, the same requests: every answer must be the same bytes.

Sends every method over each program file of the repository (tests/, examples/), the generated
programs of the given sizes and the server's fuzz seeds to `BASE --server` and `NEW --server`, and
compares the answers line by line. The print methods and the structure check read the graphs the
base server made, so both servers read the same graphs.

  bench/server/same_answers.py BASE NEW [--chains "92 1000"] [--generator PATH]
"""
import argparse
import base64
import glob
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def line(number, method, params):
    return json.dumps({"jsonrpc": "2.0", "id": number, "method": method, "params": params},
                      separators=(",", ":")) + "\n"


def answers(stvcc, requests):
    done = subprocess.run([stvcc, "--server"], input=requests if isinstance(requests, bytes) else requests.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return done.stdout.split(b"\n")


# The source requests of one program, as {"source": …} with the format the file is in.
def source_requests(source, fmt):
    params = {"source": source}
    if fmt == "tws":
        params["format"] = "tws"
    lines = [line(1, "parseToEditorGraph", params), line(2, "parseToEditorGraph", {**params, "mode": "flat"}),
             line(3, "parseToFlowGraph", params)]
    if fmt == "twc":
        lines += [line(4, "validateTwc", params), line(5, "formatTwc", params)]
    return "".join(lines)


# The print requests on the graphs of the base server's answers to the parse requests.
def graph_requests(parsed):
    lines = []
    for index, answer in enumerate(parsed[:3]):
        try:
            graph = json.loads(answer)["result"].get("graph")
        except (ValueError, KeyError):
            graph = None
        if graph is None:
            continue
        if index < 2:
            lines.append(line(10 + index, "printFromEditorGraph", {"graph": graph}))
        else:
            lines += [line(20, "printFromFlowGraph", {"flowGraph": graph}),
                      line(21, "checkStructure", {"flowGraph": graph})]
    return "".join(lines)


def main():
    options = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    options.add_argument("base")
    options.add_argument("new")
    options.add_argument("--chains", default="92 1000")
    options.add_argument("--generator", default=os.path.join(ROOT, "build/bench/stvcc_generated_program"))
    args = options.parse_args()

    cases = []  # (name, requests text)
    programs = sorted(glob.glob(os.path.join(ROOT, "tests/**/*.twc"), recursive=True) +
                      glob.glob(os.path.join(ROOT, "examples/**/*.twc"), recursive=True))
    for path in programs:
        with open(path, encoding="utf-8", errors="surrogateescape") as file:
            cases.append((os.path.relpath(path, ROOT), "twc", file.read()))
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/**/*.tws"), recursive=True)):
        with open(path, "rb") as file:
            cases.append((os.path.relpath(path, ROOT), "tws", base64.b64encode(file.read()).decode()))
    for chains in args.chains.split():
        text = subprocess.run([args.generator, chains], stdout=subprocess.PIPE, check=True).stdout.decode()
        cases.append((f"generated program of {chains} chains", "twc", text))

    compared = 0
    differences = 0

    def compare(name, requests):
        nonlocal compared, differences
        base, new = answers(args.base, requests), answers(args.new, requests)
        compared += 1
        if base != new:
            differences += 1
            first = next((i for i, (a, b) in enumerate(zip(base, new)) if a != b), min(len(base), len(new)))
            print(f"DIFFERENT: {name}, answer {first + 1}:\n  base {base[first][:300] if first < len(base) else b''!r}"
                  f"\n  new  {new[first][:300] if first < len(new) else b''!r}")
        return base

    for name, fmt, source in cases:
        try:
            requests = source_requests(source, fmt)
        except UnicodeEncodeError:
            continue
        parsed = compare(name, requests)
        prints = graph_requests(parsed)
        if prints:
            compare(name + " (graphs)", prints)
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/fuzz/server/corpus/*"))):
        with open(path, "rb") as file:
            compare(os.path.relpath(path, ROOT), file.read())
    print(f"{compared} request sets, {differences} with different answers")
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
