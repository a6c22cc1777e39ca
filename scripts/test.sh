#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain build (C++ and Node.js tests)
# and an AddressSanitizer + UndefinedBehaviorSanitizer build (C++ tests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh plain
(cd build/plain && ctest --output-on-failure -j "$jobs")

scripts/build.sh asan
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
