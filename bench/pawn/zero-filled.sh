#!/usr/bin/env bash
# Processor time and peak memory of compiling zero-filled arrays, against a C compiler on the C
# twin of the same data (`int s[N] = {1};`, whose object file carries the array as this image
# does) and against the size of the image they make. The shapes: a static local array (its zeros
# written with its function's data), the same with three values in front, and a global array.
# Each compile is one process of the embedded script compiler (stvcc_pawn_compile_file); each
# script compile is paired with a C compile right after it, the pairs alternating which goes
# first, so that both sides see the same load. Processor time is user + system time from
# /usr/bin/time -v; the table gives the median and range of each side, the ratio of the medians,
# and the script compile's peak memory per image byte, whole and above the peak of compiling an
# empty script (what the process holds before any image).
#
#   scripts/build.sh bench && bench/pawn/zero-filled.sh [--runs N] [--cells "A B"] [--build DIR] [--cc CC]
#     --runs N       pairs per shape (default 7)
#     --cells "A B"  array sizes in cells (default "5000000")
#     --build DIR    build tree holding stvcc_pawn_compile_file (default build/bench)
#     --cc CC        the C compiler, run as "CC -O1 -c" (default gcc)
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=7
cells="5000000"
build=build/bench
cc=gcc
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cells) cells=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cc) cc=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

pawn=$build/stvcc_pawn_compile_file
for tool in "$pawn" /usr/bin/time "$cc"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/build.sh bench builds it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shapes="static static-values global"
for n in $cells; do
  printf 'main() {\n    static s[%s];\n    return s[1];\n}\n' "$n" >"$work/static$n.p"
  printf 'main() {\n    static s[%s] = [1, 2, 3];\n    return s[1];\n}\n' "$n" >"$work/static-values$n.p"
  printf 'new g[%s];\nmain() {\n    return g[1];\n}\n' "$n" >"$work/global$n.p"
  printf 'int s[%s] = {1};\n' "$n" >"$work/twin$n.c"
done
printf 'main() {\n    return 0;\n}\n' >"$work/empty.p"

# Appends "<processor seconds> <peak KB>" of the command's run to the record file.
measure() {
  local record=$1
  shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt"
  awk '/User time/ { user = $NF } /System time/ { sys = $NF } /Maximum resident set size/ { kb = $NF }
    END { printf "%.3f %d\n", user + sys, kb }' "$work/time.txt" >>"$record"
}

script() {
  local n=$1 shape=$2
  measure "$work/$shape$n.txt" "$pawn" "$work/$shape$n.p"
  awk '{ print $1 }' "$work/out.txt" >"$work/$shape$n.image"
}
twin() {
  local n=$1 shape=$2
  measure "$work/$shape$n.cc.txt" "$cc" -O1 -c "$work/twin$n.c" -o "$work/twin$n.o"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
measure "$work/empty.txt" "$pawn" "$work/empty.p"
base_kb=$(awk '{ print $2 }' "$work/empty.txt")
for ((r = 0; r < runs; r++)); do
  for n in $cells; do
    for shape in $shapes; do
      if ((r % 2 == 0)); then
        script "$n" "$shape"
        twin "$n" "$shape"
      else
        twin "$n" "$shape"
        script "$n" "$shape"
      fi
    done
  done
done

# "median min max" of the first column of a record.
stats() {
  awk '{ print $1 }' "$1" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}

echo "zero-filled arrays: $runs alternating pairs per shape; load before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %10s %8s %22s %22s %7s %9s %9s %9s\n' shape cells image_MB "script_cpu_s med[min-max]" \
  "$cc -O1 -c med[min-max]" ratio peak_MB peak_B/B above_B/B
for n in $cells; do
  for shape in $shapes; do
    read -r sm slo shi < <(stats "$work/$shape$n.txt")
    read -r cm clo chi < <(stats "$work/$shape$n.cc.txt")
    kb=$(awk '{ print $2 }' "$work/$shape$n.txt" | sort -g | awk '{ v[NR] = $1 } END { print v[NR] }')
    image=$(cat "$work/$shape$n.image")
    awk -v s="$shape" -v n="$n" -v image="$image" -v kb="$kb" -v sm="$sm" -v slo="$slo" -v shi="$shi" \
      -v cm="$cm" -v clo="$clo" -v chi="$chi" -v base="$base_kb" 'BEGIN {
      printf "%-14s %10d %8.1f %8.3f [%.3f-%.3f] %8.3f [%.3f-%.3f] %7.2f %9.1f %9.3f %9.3f\n", s, n, image / 1048576,
        sm, slo, shi, cm, clo, chi, (cm > 0 ? sm / cm : 0), kb / 1024, kb * 1024 / image, (kb - base) * 1024 / image }'
  done
done
echo "peak_MB: the largest of the script compile's runs; above_B/B: above the $((base_kb / 1024)) MB of an empty script's compile"
