#!/usr/bin/env python3
# The editor server's answer times beside a compile of the same program without scripts.
"""The editor server as the editor waits on it, beside a compile of the same program.

One `stvcc --server` process answers every method N times on generated programs of 92, 1,000 and
10,000 chains, in two shapes: every kind of statement, and branches nested among plain steps. The
yardstick is `stvcc prog.twc -o out.bin` compiling the same program as a process, without its
script and its configuration section (the server never compiles scripts or lowers a
configuration section). Compiles and requests alternate: each run compiles once and then sends
every request once, and each request's ratio is taken to the compile of its own run. The table
gives each method's p50 and p99 and the median ratio of the pairs with their range, in wall time
and in processor time (the server's own, the compile's user and system time). Then one session of
1,000 requests on the smallest program: the p50 of the last 100 beside the first 100, and the
server's resident memory.

  scripts/build.sh bench && bench/server/server_speed.py [options]
    --runs N          pairs per program (default 7; 3 at 10,000 chains)
    --chains "A B"    program sizes in chains (default "92 1000 10000")
    --shapes "A B"    program shapes: "statements" and "branching" (default both)
    --session N       requests in the one-session run (default 1000; 0 skips it)
    --build DIR       build tree holding stvcc and stvcc_generated_program (default build/bench)
    --stvcc PATH      the compiler and server to time (default DIR/stvcc)
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The request kinds in table order: (label, method, the parse method whose graph it reads or None,
# the extra params).
KINDS = [
    ("validateTwc", "validateTwc", None, {}),
    ("formatTwc", "formatTwc", None, {}),
    ("parseToEditorGraph", "parseToEditorGraph", None, {}),
    ("parseToEditorGraph flat", "parseToEditorGraph", None, {"mode": "flat"}),
    ("parseToFlowGraph", "parseToFlowGraph", None, {}),
    ("printFromEditorGraph", "printFromEditorGraph", "parseToEditorGraph", {}),
    ("printFromFlowGraph", "printFromFlowGraph", "parseToFlowGraph", {}),
    ("checkStructure", "checkStructure", "parseToFlowGraph", {}),
]
# The program shapes, as the generator's options.
SHAPES = {"statements": [], "branching": ["--branching"]}
# The targets, as a multiple of the compile.
TARGETS = {"validateTwc": 0.5, "parseToEditorGraph": 1, "parseToEditorGraph flat": 1, "parseToFlowGraph": 1,
           "printFromEditorGraph": 1.5, "printFromFlowGraph": 1.5, "formatTwc": 3, "checkStructure": 3}


class Server:
    def __init__(self, stvcc):
        self.process = subprocess.Popen([stvcc, "--server"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.next_id = 0

    def line(self, method, params):
        self.next_id += 1
        return (json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params},
                           separators=(",", ":")) + "\n").encode()

    # Seconds the server has run on a processor (single-threaded: its main thread's figure).
    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/schedstat") as stat:
            return int(stat.read().split()[0]) / 1e9

    # Sends one request line and waits for its answer; returns (wall seconds, processor seconds,
    # answer bytes).
    def timed(self, line):
        cpu = self.cpu_seconds()
        started = time.perf_counter()
        self.process.stdin.write(line)
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        return time.perf_counter() - started, self.cpu_seconds() - cpu, answer

    def resident_kb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
        return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


# The compile as a process: (wall seconds, processor seconds, user and system).
def compile_seconds(stvcc, source, output):
    started = time.perf_counter()
    child = subprocess.Popen([stvcc, source, "-o", output], cwd=os.path.dirname(source), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - started
    child.returncode = 0
    if status != 0:
        sys.exit(f"the compile of {source} failed ({status})")
    return seconds, usage.ru_utime + usage.ru_stime


# The request line of every kind for one program text.
def request_lines(server, text):
    graphs = {}
    for method in ("parseToEditorGraph", "parseToFlowGraph"):
        _, _, answer = server.timed(server.line(method, {"source": text}))
        result = json.loads(answer)["result"]
        if not result.get("editable"):
            sys.exit(f"{method} refused the generated program: {result['diagnostics'][:3]}")
        graphs[method] = result["graph"]
    lines = {}
    for label, method, reads, extra in KINDS:
        if reads is None:
            params = {"source": text, **extra}
        else:
            params = {("graph" if method == "printFromEditorGraph" else "flowGraph"): graphs[reads]}
        lines[label] = server.line(method, params)
    return lines


def main():
    options = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    options.add_argument("--runs", type=int, default=7)
    options.add_argument("--chains", default="92 1000 10000")
    options.add_argument("--shapes", default="statements branching")
    options.add_argument("--session", type=int, default=1000)
    options.add_argument("--build", default="build/bench")
    options.add_argument("--stvcc")
    args = options.parse_args()
    stvcc = args.stvcc or os.path.join(args.build, "stvcc")
    generator = os.path.join(args.build, "stvcc_generated_program")
    for tool in (stvcc, generator):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing: {tool} (scripts/build.sh bench builds it)")

    work = tempfile.mkdtemp(prefix="stvcc-server-speed-")
    stvcc = os.path.abspath(stvcc)
    print(f"load before: {os.getloadavg()}")
    server = Server(stvcc)
    sizes = [int(chains) for chains in args.chains.split()]
    shapes = args.shapes.split()
    for shape in shapes:
        if shape not in SHAPES:
            sys.exit(f"unknown shape: {shape} (known: {' '.join(SHAPES)})")
    # Wall time is what the editor waits; processor time is the steadier figure on a busy machine.
    print(f"{'shape':<10} {'chains':>7} {'method':<24} {'p50_ms':>8} {'p99_ms':>8} {'compile':>8} {'x':>6} "
          f"{'x_range':>11} {'cpu_x':>6} {'cpu_range':>11} {'target':>6}")
    for shape in shapes:
        for chains in sizes:
            source = os.path.join(work, f"{shape}-{chains}.twc")
            plain = os.path.join(work, f"{shape}-{chains}-plain.twc")
            for path, extra in ((source, []), (plain, ["--without-scripts"])):
                with open(path, "w") as out:
                    subprocess.run([generator, str(chains), *SHAPES[shape], *extra], stdout=out, check=True)
            with open(source) as file:
                text = file.read()
            runs = args.runs if chains < 10000 else min(args.runs, 3)
            lines = request_lines(server, text)
            # Each run: one compile, then every request once; a request's ratio is to its own run's compile.
            compiles = []
            times = {label: [] for label in lines}
            # A graph request of the largest programs may exceed what the server agrees to read; that
            # refusal is its answer, so the row says so instead of ending the run.
            refused = set()
            for _ in range(runs):
                compiled = compile_seconds(stvcc, plain, os.path.join(work, "out.bin"))
                compiles.append(compiled)
                for label, line in lines.items():
                    if label in refused:
                        continue
                    wall, cpu, answer = server.timed(line)
                    if b'"error"' in answer[:40]:
                        if b"memory to read" not in answer:
                            sys.exit(f"{label} answered an error: {answer[:200]!r}")
                        refused.add(label)
                        continue
                    times[label].append((wall, cpu, wall / compiled[0], cpu / compiled[1]))
            compile_wall = statistics.median(wall for wall, _ in compiles) * 1000
            for label, rows in times.items():
                if label in refused:
                    print(f"{shape:<10} {chains:>7} {label:<24} refused: the request is over the server's reading limit")
                    continue
                p50 = percentile([row[0] for row in rows], 0.5) * 1000
                p99 = percentile([row[0] for row in rows], 0.99) * 1000
                ratios = [row[2] for row in rows]
                cpu_ratios = [row[3] for row in rows]
                ratio = statistics.median(ratios)
                met = "ok" if ratio <= TARGETS[label] else "MISS"
                print(f"{shape:<10} {chains:>7} {label:<24} {p50:>8.1f} {p99:>8.1f} {compile_wall:>8.1f} {ratio:>6.2f} "
                      f"{min(ratios):>5.2f}-{max(ratios):<5.2f} {statistics.median(cpu_ratios):>6.2f} "
                      f"{min(cpu_ratios):>5.2f}-{max(cpu_ratios):<5.2f} {TARGETS[label]:>5}x {met}")
            sys.stdout.flush()

    if args.session > 0:
        # The method kinds in turn, ten of them so the first and last hundred hold the same mix.
        source = os.path.join(work, f"{shapes[0]}-{sizes[0]}.twc")
        with open(source) as file:
            text = file.read()
        lines = list(request_lines(server, text).values())
        lines += [server.line("getServerInfo", {}), server.line("getEditorProfile", {})]
        times = []
        memory = []
        for index in range(args.session):
            wall, cpu, _ = server.timed(lines[index % len(lines)])
            times.append((wall, cpu))
            if index + 1 in (100, args.session):
                memory.append(server.resident_kb())

        def p50(pairs, which):
            return statistics.median(pair[which] for pair in pairs) * 1000

        first, last = times[:100], times[-100:]
        print(f"session of {args.session} requests ({sizes[0]} chains, {len(lines)} kinds in turn): "
              f"p50 first 100 {p50(first, 0):.2f} ms, last 100 {p50(last, 0):.2f} ms "
              f"({(p50(last, 0) / p50(first, 0) - 1) * 100:+.1f}%); processor time "
              f"{p50(first, 1):.2f} ms, {p50(last, 1):.2f} ms ({(p50(last, 1) / p50(first, 1) - 1) * 100:+.1f}%); "
              f"resident after 100 {memory[0][0] / 1024:.1f} MB, after {args.session} "
              f"{memory[-1][0] / 1024:.1f} MB (peak {memory[-1][1] / 1024:.1f} MB)")
        # With fast and slow kinds half and half, the mixed p50 falls in the gap between them and
        # moves with its edges; each kind's own p50 shows whether the server slows down.
        kinds = len(lines)
        drifts = []
        for kind in range(kinds):
            own_first = [pair for index, pair in enumerate(first) if index % kinds == kind]
            own_last = [pair for index, pair in enumerate(last) if (args.session - 100 + index) % kinds == kind]
            drifts.append((p50(own_last, 1) / max(p50(own_first, 1), 1e-6) - 1) * 100)
        print(f"per kind, processor-time p50 of the last 100 against the first 100: "
              f"{' '.join(f'{drift:+.1f}%' for drift in drifts)}")
    server.close()
    shutil.rmtree(work)
    print(f"load after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
