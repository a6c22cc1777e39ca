#!/usr/bin/env bash
# Installs what is missing, builds the four deliverables in Release under build/release (so that
# the README's quick start and `cmake --install build/release` find them) and compiles the shipped
# examples, with a line on each. The build's own output goes to build/release/build.log and is
# shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build/release
mkdir -p "$build"
log=$build/build.log
echo "run-example: building stvcc, qorcc and the plug-ins in $build (log: $log)"
# clang compiles this code base in about half the time of g++, and at -O2 in about three quarters
# of the time -O3 takes.
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
         -DSTV_BUILD_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)" --target stvcc qorcc pexilane kestrin_addon; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-example: the build failed; its output is above and in $log" >&2
  exit 1
fi

out=$build/examples
mkdir -p "$out"
printf '%-24s %-40s %8s %7s %8s  %s\n' input output bytes chains scripts configuration
for input in examples/tracker.twc examples/odometer.twc examples/speed-limit.twc examples/alarm.tws; do
  name=$(basename "${input%.*}")
  output=$out/$name.bin
  # -v says how many chains and scripts went in; no option names the natives file: stvcc finds
  # the one the build put beside it.
  if ! progress=$("$build/stvcc" -v -o "$output" "$input"); then
    echo "run-example: stvcc failed on $input" >&2
    exit 1
  fi
  chains=$(sed -n 's/^  Chains: //p' <<<"$progress")
  scripts=$(sed -n 's/^  Compiled \([0-9]*\) script.*/\1/p' <<<"$progress")
  bytes=$(stat -c %s "$output")
  # A configured program's image ends with the parameter descriptor's 64-byte "SVDF" footer.
  configuration=no
  if [ "$bytes" -ge 64 ] && [ "$(tail -c 64 "$output" | head -c 4 | tr -d '\0')" = SVDF ]; then
    configuration=yes
  fi
  printf '%-24s %-40s %8s %7s %8s  %s\n' "$input" "$output" "$bytes" "${chains:-0}" "${scripts:-0}" "$configuration"
done
echo "run-example: done; README.md's quick start goes on from here"
