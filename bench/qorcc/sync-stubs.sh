#!/usr/bin/env bash
# `qorcc sync-stubs` as a user runs it, on projects of 1,000 and 10,000 handlers in two shapes
# (see make-sync-project.py): "lagging", half the parameter lists to rewrite and one stub in ten to
# add, and "new", a stub for every endpoint; both with an archive callback and its start() line.
# The sizes run in turn. The worker is a stand-in that answers with the extract manifest of the
# script, so the figures are qorcc's own. Prints the median wall time, user time and peak memory
# of each case and the ratio of the larger size to the smaller.
#
#   scripts/build.sh bench && bench/qorcc/sync-stubs.sh [--runs N] [--sizes "A B"] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=7
sizes="1000 10000"
build=build/bench
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

qorcc=$build/qorcc
for tool in "$qorcc" /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/build.sh bench builds qorcc)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for shape in lagging new; do
  for n in $sizes; do
    python3 bench/qorcc/make-sync-project.py "$work/$shape$n" "$n" "$shape"
    # One run to check the document before timing it.
    QORCC_PAWN_WORKER_PATH="$work/$shape$n/worker.sh" "$qorcc" sync-stubs "$work/$shape$n" >"$work/out.json"
    python3 - "$work/out.json" "$n" "$shape" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
n, shape = int(sys.argv[2]), sys.argv[3]
changes = doc["changes"]
creates = (n + (n + 9) // 10 if shape == "new" else (n + 9) // 10) + 1
assert doc["ok"] and len(changes["creates"]) == creates, (len(changes["creates"]), creates)
assert len(changes["updates"]) == (0 if shape == "new" else n // 2)
PY
  done
done

for ((r = 0; r < runs; r++)); do
  for shape in lagging new; do
    for n in $sizes; do
      QORCC_PAWN_WORKER_PATH="$work/$shape$n/worker.sh" /usr/bin/time -f "%e %U %M" -a -o "$work/time-$shape$n" \
        "$qorcc" sync-stubs "$work/$shape$n" >/dev/null
    done
  done
done

echo "qorcc sync-stubs, $runs runs per case, load: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" $sizes <<'PY'
import statistics, sys
work, sizes = sys.argv[1], sys.argv[2:]
for shape in ("lagging", "new"):
    medians = {}
    for n in sizes:
        rows = [line.split() for line in open(f"{work}/time-{shape}{n}") if line.strip()]
        wall = statistics.median(float(r[0]) for r in rows)
        user = statistics.median(float(r[1]) for r in rows)
        peak = statistics.median(int(r[2]) for r in rows)
        medians[n] = (wall, user)
        print(f"{shape:>8} {n:>7} handlers: wall {wall:.3f} s, user {user:.3f} s, peak {peak / 1024:.1f} MiB "
              f"(wall {min(float(r[0]) for r in rows):.3f} to {max(float(r[0]) for r in rows):.3f} s)")
    if len(sizes) == 2:
        small, large = medians[sizes[0]], medians[sizes[1]]
        # User times of a few hundredths of a second are too coarse for a ratio.
        print(f"{shape:>8} ratio {sizes[1]}/{sizes[0]}: wall {large[0] / small[0]:.1f}x")
PY
