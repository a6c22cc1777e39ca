#!/usr/bin/env bash
# Time and peak memory of compiling zero-filled arrays, against the size of the image they make:
# a static local array (its zeros written with its function's data), the same with three values
# in front, and a global array, the yardstick. Each compile is one process of the embedded script
# compiler (stvcc_pawn_compile_file); the cases run in turn, and the table gives the median wall
# time and peak memory (from /usr/bin/time -v) and the peak bytes per image byte.
#
#   scripts/build.sh bench && bench/pawn/zero-filled.sh [--runs N] [--cells "A B"] [--build DIR]
#     --runs N       runs per case (default 5)
#     --cells "A B"  array sizes in cells (default "1000000 10000000 50000000")
#     --build DIR    build tree holding stvcc_pawn_compile_file (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=5
cells="1000000 10000000 50000000"
build=build/bench
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

pawn=$build/stvcc_pawn_compile_file
for tool in "$pawn" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/build.sh bench builds it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shapes="static static-values global"
for n in $cells; do
  printf 'main() {\n    static s[%s];\n    return s[1];\n}\n' "$n" >"$work/static$n.p"
  printf 'main() {\n    static s[%s] = [1, 2, 3];\n    return s[1];\n}\n' "$n" >"$work/static-values$n.p"
  printf 'new g[%s];\nmain() {\n    return g[1];\n}\n' "$n" >"$work/global$n.p"
done

# Runs one compile; appends "<seconds> <peak KB> <image bytes>" to the case's file.
measure() {
  local input=$1 record=$2 start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$pawn" "$input" >"$work/out.txt"
  end=$(date +%s%N)
  awk -v ns="$((end - start))" -v image="$(awk '{ print $1 }' "$work/out.txt")" '
    /Maximum resident set size/ { kb = $NF }
    END { printf "%.4f %d %d\n", ns / 1e9, kb, image }' "$work/time.txt" >>"$record"
}

for ((r = 0; r < runs; r++)); do
  for n in $cells; do
    for shape in $shapes; do
      measure "$work/$shape$n.p" "$work/$shape$n.txt"
    done
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "zero-filled arrays, $runs runs per case, load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %12s %10s %10s %10s %10s\n' shape cells image_MB time_s peak_MB peak_B/B
for n in $cells; do
  for shape in $shapes; do
    record=$work/$shape$n.txt
    t=$(awk '{ print $1 }' "$record" | median)
    kb=$(awk '{ print $2 }' "$record" | median)
    image=$(awk 'NR == 1 { print $3 }' "$record")
    awk -v s="$shape" -v n="$n" -v t="$t" -v kb="$kb" -v image="$image" 'BEGIN {
      printf "%-14s %12d %10.1f %10.3f %10.1f %10.2f\n", s, n, image / 1048576, t, kb / 1024, kb * 1024 / image }'
  done
done
