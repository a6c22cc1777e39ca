#!/usr/bin/env bash
# What reading one request line costs `stvcc --server`: wall time and peak memory (from
# /usr/bin/time -v) of a server that reads one line and then the end of its input, beside the
# line's size, and the reading's own share: the peak less that of a server that reads no line.
# Hostile shapes of about 60 MiB: a line of opening brackets (nesting without end), an
# array of empty arrays (valid JSON that is no request), a request whose parameters are empty
# arrays and one whose parameters are empty objects (valid requests whose document would take many
# times the line), and an ordinary request of the same size holding one long source string. With
# --chains, the server's own three graphs of a generated program of that many chains, each sent
# back under a method the server does not know, so that the figure is the reading alone.
#
#   scripts/build.sh bench && bench/server/hostile-lines.sh [options]
#     --runs N      runs per shape (default 3); the table gives the median and the range
#     --mib N       line size in MiB (default 60; the server refuses lines over 512)
#     --chains N    also the graphs of a generated program of N chains (default none)
#     --stvcc PATH  the executable (default build/bench/stvcc)
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=3
mib=60
chains=0
stvcc=build/bench/stvcc
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --chains) chains=$2; shift 2 ;;
    --stvcc) stvcc=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for tool in "$stvcc" /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$mib" <<'PY'
import sys
work, size = sys.argv[1], int(sys.argv[2]) << 20
head = '{"jsonrpc":"2.0","id":1,"method":"validateTwc","params":'
def fill(unit, room):
    return unit * (room // len(unit))
shapes = {
    "open-brackets": fill("[", size),
    "empty-arrays": "[" + fill("[],", size - 4) + "[]]",
    "request-of-empty-arrays": head + "{\"x\":[" + fill("[],", size - len(head) - 12) + "[]]}}",
    "request-of-empty-objects": head + "{\"x\":[" + fill("{},", size - len(head) - 12) + "{}]}}",
    "request-of-one-string": head + "{\"source\":\"" + fill("x", size - len(head) - 16) + "\"}}",
}
for name, line in shapes.items():
    with open(f"{work}/{name}", "w") as out:
        out.write(line + "\n")
PY
shape_names="open-brackets empty-arrays request-of-empty-arrays request-of-empty-objects request-of-one-string"
if [ "$chains" -gt 0 ]; then
  "$(dirname "$stvcc")/stvcc_generated_program" "$chains" >"$work/program.twc"
  python3 - "$work" "$stvcc" <<'PY'
import json, subprocess, sys
work, stvcc = sys.argv[1], sys.argv[2]
source = open(f"{work}/program.twc").read()
asks = {"structured": ("parseToEditorGraph", {}), "flat": ("parseToEditorGraph", {"mode": "flat"}),
        "flow": ("parseToFlowGraph", {})}
server = subprocess.Popen([stvcc, "--server"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for name, (method, extra) in asks.items():
    server.stdin.write((json.dumps({"jsonrpc": "2.0", "id": 1, "method": method,
                                    "params": {"source": source, **extra}}) + "\n").encode())
    server.stdin.flush()
    answer = server.stdout.readline()
    # The graph's text as the server wrote it, cut from the answer: "graph" is followed by
    # "graphKind", the result's last member.
    start = answer.index(b'"graph":') + len(b'"graph":')
    end = answer.rindex(b',"graphKind":')
    with open(f"{work}/graph-{name}", "wb") as out:
        out.write(b'{"jsonrpc":"2.0","id":1,"method":"readOnly","params":{"graph":' + answer[start:end] + b"}}\n")
server.stdin.close()
server.wait()
PY
  shape_names="$shape_names graph-structured graph-flat graph-flow"
fi

# The peak of a server that reads nothing: what every run costs before its line.
base_peaks=()
for _ in $(seq "$runs"); do
  /usr/bin/time -v -o "$work/time" "$stvcc" --server </dev/null >/dev/null 2>&1 || true
  base_peaks+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$work/time")")
done
base=$(printf '%s\n' "${base_peaks[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "peak of a server that reads no line: $base MiB"
printf '%-26s %10s %22s %22s %12s %15s\n' shape "line MiB" "wall s: median (range)" "peak MiB: median (range)" "peak / line" "reading / line"
for shape in $shape_names; do
  line="$work/$shape"
  walls=()
  peaks=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -v -o "$work/time" "$stvcc" --server <"$line" >"$work/answer" 2>/dev/null || true
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$work/time")")
    peaks+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$work/time")")
  done
  python3 - "$line" "$work/answer" "${walls[*]}" "${peaks[*]}" "$base" <<'PY'
import os, statistics, sys
line, answer, walls, peaks, base = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4].split(), float(sys.argv[5])
walls = sorted(float(w) for w in walls)
peaks = sorted(float(p) for p in peaks)
line_mib = os.path.getsize(line) / (1 << 20)
name = os.path.basename(line)
wall = f"{statistics.median(walls):.2f} ({walls[0]:.2f}-{walls[-1]:.2f})"
peak = f"{statistics.median(peaks):.0f} ({peaks[0]:.0f}-{peaks[-1]:.0f})"
median = statistics.median(peaks)
print(f"{name:<26} {line_mib:10.1f} {wall:>22} {peak:>22} {median / line_mib:12.2f} {(median - base) / line_mib:15.2f}")
with open(answer) as text:
    print(f"  answer: {text.read(160).strip()}")
PY
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
