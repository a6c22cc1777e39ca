#!/usr/bin/env bash
# Start-up under tight address-space limits: for stvcc (compiling examples/tracker.twc) and qorcc
# (building a copy of examples/qorcc/coldchain), finds the loader's floor, the lowest limit (on a
# 16 KiB grid) at which the dynamic loader no longer refuses (status 127, or SIGSEGV while the
# kernel maps the program), then runs the tool at every step from the floor to the floor plus the
# span. Every limit must give success or the tool's own out-of-memory answer (stvcc 1, qorcc its
# document); the table counts the statuses and lists each limit that ended in SIGABRT (134, as
# "terminate called"). Exits 1 when there was one.
#
#   scripts/build.sh bench && bench/cli/startup-limits.sh [--build DIR] [--span KiB] [--step KiB]
#     --build DIR   build tree holding stvcc and qorcc (default build/bench)
#     --span KiB    how far above the floor to go (default 4096)
#     --step KiB    the grid (default 16)
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/bench
span=4096
step=16
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --span) span=$2; shift 2 ;;
    --step) step=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for tool in "$build/stvcc" "$build/qorcc" /usr/bin/prlimit; do
  [ -x "$tool" ] || { echo "missing: $tool (scripts/build.sh bench builds the tools; prlimit is util-linux)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stvcc=$(realpath "$build/stvcc")
qorcc=$(realpath "$build/qorcc")
tracker=$(realpath examples/tracker.twc)
cp -r examples/qorcc/coldchain "$work/pristine"

# run <tool> <limit KiB>: the status of one run under the limit, from a fresh working folder.
run() {
  local tool=$1 kib=$2 status=0
  rm -rf "$work/run" && mkdir "$work/run"
  if [ "$tool" = stvcc ]; then
    (cd "$work/run" && prlimit --as=$((kib * 1024)) -- "$stvcc" "$tracker" -o t.bin >/dev/null 2>err) 2>/dev/null || status=$?
  else
    cp -r "$work/pristine" "$work/run/project"
    (cd "$work/run" && TMPDIR="$work/run" prlimit --as=$((kib * 1024)) -- "$qorcc" build project >/dev/null 2>err) 2>/dev/null || status=$?
  fi
  echo "$status"
}

refused() { [ "$1" = 127 ] || [ "$1" = 139 ]; }

failed=0
printf '%-6s %10s %10s  %s\n' tool "floor KiB" "runs" "statuses (status x runs); limits ending in 134"
for tool in stvcc qorcc; do
  # Up in 1 MiB strides to the first limit that loads, then back down the grid to the floor.
  kib=1024
  while refused "$(run "$tool" "$kib")"; do kib=$((kib + 1024)); [ "$kib" -le 262144 ] || { echo "$tool never loads" >&2; exit 1; }; done
  while [ "$kib" -gt "$step" ] && ! refused "$(run "$tool" $((kib - step)))"; do kib=$((kib - step)); done
  floor=$kib
  declare -A counts=()
  aborted=()
  runs=0
  for ((kib = floor; kib <= floor + span; kib += step)); do
    status=$(run "$tool" "$kib")
    counts[$status]=$((${counts[$status]:-0} + 1))
    runs=$((runs + 1))
    [ "$status" != 134 ] || aborted+=("$kib")
  done
  summary=""
  for status in $(printf '%s\n' "${!counts[@]}" | sort -n); do summary+="$status x ${counts[$status]}  "; done
  printf '%-6s %10d %10d  %s%s\n' "$tool" "$floor" "$runs" "$summary" "${aborted[*]:+; 134 at ${aborted[*]} KiB}"
  [ ${#aborted[@]} -eq 0 ] || failed=1
  unset counts
done
exit $failed
