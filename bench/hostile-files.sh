#!/usr/bin/env bash
# What a hostile JSON file costs each reader of `stvcc` and `qorcc`: wall time and peak memory
# (from /usr/bin/time -v) of the run that is given it, beside the file's size, and the first two
# lines the run reports. Shapes: a file of opening brackets (nesting without end), an array of empty
# objects and one of empty arrays (valid JSON whose document would take many times the file) and,
# for the schema, files of the wrong shape. The worker's manifest is what a stand-in worker prints in `qorcc extract`.
#
#   scripts/build.sh bench && bench/hostile-files.sh [options]
#     --runs N      runs per row (default 3); the table gives the median and the range
#     --mib N       file size in MiB (default 60; qorcc reads project files of at most 64)
#     --stvcc PATH  (default build/bench/stvcc)
#     --qorcc PATH  (default build/bench/qorcc)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
mib=60
stvcc=build/bench/stvcc
qorcc=build/bench/qorcc
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --stvcc) stvcc=$2; shift 2 ;;
    --qorcc) qorcc=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for tool in "$stvcc" "$qorcc" /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
stvcc=$(realpath "$stvcc")
qorcc=$(realpath "$qorcc")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$mib" <<'PY'
import json, sys
work, size = sys.argv[1], int(sys.argv[2]) << 20
def fill(unit, room):
    return unit * (room // len(unit))
shapes = {
    "brackets": fill("[", size),
    "empty-objects": "[" + fill("{},", size - 4) + "{}]",
    "empty-arrays": "[" + fill("[],", size - 4) + "[]]",
    # The worker's manifest is read up to 16 MiB: these show the reader itself.
    "brackets-15": fill("[", 15 << 20),
    "empty-objects-15": "[" + fill("{},", (15 << 20) - 4) + "{}]",
    "empty-arrays-15": "[" + fill("[],", (15 << 20) - 4) + "[]]",
    "an-array": "[]",
    "a-string": '"x"',
    "null": "null",
    "no-blocks": '{"binaryFormat":{"x":"y"}}',
}
for name, text in shapes.items():
    with open(f"{work}/{name}.json", "w") as out:
        out.write(text)
with open(f"{work}/hello.twc", "w") as out:
    out.write('program "hello"\nint counter = 0\nchain boot on device_start {\n  counter = 5\n}\n')
PY
cp -r examples/qorcc/coldchain "$work/project"
project_file=$(cat "$work/project/tw_project.json")

# One row: its name, the file's size in MiB, then the command, run in $work.
row() {
  local name=$1 size=$2
  shift 2
  local walls=() peaks=()
  for _ in $(seq "$runs"); do
    (cd "$work" && /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>"$work/err") || true
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$work/time")")
    peaks+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time")")
  done
  python3 - "$name" "$size" "${walls[*]}" "${peaks[*]}" "$work/out" "$work/err" <<'PY'
import json, statistics, sys
name, size, walls, peaks, out, err = sys.argv[1:7]
walls = sorted(float(w) for w in walls.split())
peaks = sorted(float(p) for p in peaks.split())
said = open(err, errors="replace").read().strip() or open(out, errors="replace").read().strip()
try:
    said = json.loads(said)["diagnostics"][0]["message"]  # qorcc's document
except (ValueError, KeyError, IndexError, TypeError):
    pass
wall = f"{statistics.median(walls):.2f} ({walls[0]:.2f}-{walls[-1]:.2f})"
peak = f"{statistics.median(peaks):.0f} ({peaks[0]:.0f}-{peaks[-1]:.0f})"
print(f"{name:<40} {size:>8} {wall:>22} {peak:>24}  {' '.join(said.splitlines()[:2])[:120]}")
PY
}

# A stand-in worker that prints its argument as the manifest of `qorcc extract`.
worker() {
  printf '#!/bin/sh\ncat >/dev/null\ncat %s\n' "$1" >"$work/worker.sh"
  chmod +x "$work/worker.sh"
}

printf '%-40s %8s %22s %24s  %s\n' reader "file MiB" "wall s: median (range)" "peak MiB: median (range)" "what the run reports"
for shape in brackets empty-objects empty-arrays; do
  size=$(( $(stat -c %s "$work/$shape.json") >> 20 ))
  row "stvcc --pawn-natives, $shape" "$size" "$stvcc" --pawn-natives "$shape.json" hello.twc
  row "stvcc --local-const, $shape" "$size" "$stvcc" --local-const "$shape.json" hello.twc
  row "stvcc --schema, $shape" "$size" "$stvcc" --schema "$shape.json" hello.twc
  cp "$work/$shape.json" "$work/$shape.tws"
  row "stvcc container (.tws), $shape" "$size" "$stvcc" "$shape.tws"
  cp "$work/$shape.json" "$work/project/tw_project.json"
  row "qorcc tw_project.json, $shape" "$size" "$qorcc" validate project
  python3 - "$work/$shape.json" "$work/project/tw_project.json" <<'PY'
import json, sys
entry = open(sys.argv[1]).read()
project = json.loads(open("examples/qorcc/coldchain/tw_project.json").read())
project["api"].pop("endpoints", None)
project["endpointSignaturesJson"] = [entry]
open(sys.argv[2], "w").write(json.dumps(project))
PY
  row "qorcc endpointSignaturesJson, $shape" "$size" "$qorcc" validate project
  printf '%s' "$project_file" >"$work/project/tw_project.json"
  worker "$work/$shape.json"
  row "qorcc worker manifest, $shape" "$size" env QORCC_PAWN_WORKER_PATH="$work/worker.sh" "$qorcc" extract project
  worker "$work/$shape-15.json"
  row "qorcc worker manifest (15 MiB), $shape" 15 env QORCC_PAWN_WORKER_PATH="$work/worker.sh" "$qorcc" extract project
done
for shape in an-array a-string null no-blocks; do
  row "stvcc --schema, $shape" 0 "$stvcc" --schema "$shape.json" hello.twc
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
