#!/usr/bin/env python3
"""Instructions each editor-server method takes beside a compile of the same program.

Instruction counts (callgrind, the whole process on both sides) are steady where timings on a
busy machine are not. For each program shape ("statements": every kind of statement;
"branching": branches nested among plain steps) and size, the program is generated without its
scripts, and each method's request line is made as bench/server/server_speed.py makes it (the print
methods read the graph the server's own parse gave). Then `stvcc --server` answers that one line
under callgrind, and `stvcc prog.twc -o prog.bin` compiles the same program under callgrind. The
table gives both counts, their ratio and the target ratio.

  scripts/build.sh bench && bench/server/instruction_counts.py [options]
    --chains "A B"    program sizes in chains (default "1000 10000")
    --shapes "A B"    program shapes (default "statements branching")
    --methods "A,B"   method labels as server_speed.py names them (default every one)
    --build DIR       build tree holding stvcc and stvcc_generated_program (default build/bench)
    --stvcc PATH      the compiler and server to count (default DIR/stvcc)
    --keep DIR        keep the callgrind profiles and request lines in DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_speed import KINDS, SHAPES, Server, request_lines  # noqa: E402

# The targets, as a multiple of the compile's instructions.
TARGETS = {"printFromEditorGraph": 2.2, "printFromFlowGraph": 2.4, "parseToEditorGraph": 1.5,
           "parseToFlowGraph": 1.4, "parseToEditorGraph flat": 1.0}


# Instructions of one whole process under callgrind; its profile goes to `profile`.
def instructions(command, profile, stdin=None):
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as given:
        done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", *command],
                              stdin=given, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed under callgrind ({done.returncode}): {done.stderr[-400:]!r}")
    with open(profile) as text:
        for line in text:
            match = re.match(r"(?:summary|totals):\s+(\d+)", line)
            if match:
                return int(match.group(1)), done.stdout
    sys.exit(f"no instruction total in {profile}")


def main():
    options = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    options.add_argument("--chains", default="1000 10000")
    options.add_argument("--shapes", default="statements branching")
    options.add_argument("--methods", default=",".join(label for label, *_ in KINDS))
    options.add_argument("--build", default="build/bench")
    options.add_argument("--stvcc")
    options.add_argument("--keep")
    args = options.parse_args()
    stvcc = os.path.abspath(args.stvcc or os.path.join(args.build, "stvcc"))
    generator = os.path.join(args.build, "stvcc_generated_program")
    for tool in (stvcc, generator):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing: {tool} (scripts/build.sh bench builds it)")
    if shutil.which("valgrind") is None:
        sys.exit("missing: valgrind")
    methods = [label.strip() for label in args.methods.split(",") if label.strip()]
    for label in methods:
        if label not in (known for known, *_ in KINDS):
            sys.exit(f"unknown method: {label}")

    work = args.keep or tempfile.mkdtemp(prefix="stvcc-instructions-")
    os.makedirs(work, exist_ok=True)
    print(f"stvcc: {stvcc}")
    print(f"{'shape':<10} {'chains':>7} {'method':<24} {'method_M':>10} {'compile_M':>10} {'x':>6} {'target':>7}")
    for shape in args.shapes.split():
        if shape not in SHAPES:
            sys.exit(f"unknown shape: {shape} (known: {' '.join(SHAPES)})")
        for chains in (int(chains) for chains in args.chains.split()):
            name = f"{shape}-{chains}"
            program = os.path.join(work, f"{name}.twc")
            with open(program, "w") as out:
                subprocess.run([generator, str(chains), *SHAPES[shape], "--without-scripts"], stdout=out, check=True)
            with open(program) as text:
                source = text.read()
            server = Server(stvcc)
            lines = request_lines(server, source)
            server.close()
            compiled, _ = instructions([stvcc, program, "-o", os.path.join(work, f"{name}.bin")],
                                       os.path.join(work, f"{name}.compile.callgrind"))
            for label in methods:
                slug = label.replace(" ", "-")
                request = os.path.join(work, f"{name}.{slug}.jsonl")
                with open(request, "wb") as out:
                    out.write(lines[label])
                counted, answer = instructions([stvcc, "--server"], os.path.join(work, f"{name}.{slug}.callgrind"),
                                               stdin=request)
                if b'"error"' in answer[:40]:
                    sys.exit(f"{label} answered an error: {answer[:200]!r}")
                target = f"{TARGETS[label]}x" if label in TARGETS else "-"
                print(f"{shape:<10} {chains:>7} {label:<24} {counted / 1e6:>10.1f} {compiled / 1e6:>10.1f} "
                      f"{counted / compiled:>6.2f} {target:>7}")
                sys.stdout.flush()
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
