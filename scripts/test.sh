#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain build (C++ and Node.js tests)
# and an AddressSanitizer + UndefinedBehaviorSanitizer build (C++ tests). A build's own output
# goes to build/<kind>/build.log and is shown only when it fails; each build ends with one line:
# "<kind>: N tests run, N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
jobs=$(nproc)
status=0

# run_tests <kind> [VAR=value ...]: builds build/<kind> and runs its tests with those variables.
run_tests() {
  local kind=$1
  shift
  mkdir -p "build/$kind"
  local log=build/$kind/build.log
  if ! scripts/build.sh "$kind" >"$log" 2>&1; then
    cat "$log"
    echo "$kind: build failed, no tests run (log: $log)"
    status=1
    return
  fi
  local results=build/$kind/ctest.log
  (cd "build/$kind" && env "$@" ctest --output-on-failure -j "$jobs") | tee "$results"
  local summary total failed
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$results" | tail -n 1)
  if [ -z "$summary" ]; then
    echo "$kind: ctest gave no summary"
    status=1
    return
  fi
  total=${summary##* out of }
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  echo "$kind: $total tests run, $((total - failed)) passed, $failed failed"
  [ "$failed" -eq 0 ] || status=1
}

run_tests plain
run_tests asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
exit $status
