#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [plain|asan|bench|fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-plain}
jobs=$(nproc)
case "$kind" in
  # Both test builds use clang: it compiles the large table-driven tests in about half the time of g++.
  plain) CC=clang CXX=clang++ cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Debug \
           "-DCMAKE_CXX_FLAGS_DEBUG=-O0" "-DCMAKE_C_FLAGS_DEBUG=-O0" >/dev/null ;;
  # Line tables are all a sanitizer report needs.
  asan)  CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
           "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O0 -gline-tables-only" \
           -DSTV_SANITIZE=ON -DSTV_BUILD_ADDONS=OFF >/dev/null ;;
  bench) cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTV_BUILD_TESTS=OFF -DSTV_BUILD_BENCH=ON >/dev/null ;;
  fuzz)  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           -DSTV_BUILD_TESTS=OFF -DSTV_BUILD_ADDONS=OFF -DSTV_BUILD_FUZZ=ON -DSTV_SANITIZE=ON >/dev/null ;;
  *) echo "usage: scripts/build.sh [plain|asan|bench|fuzz]" >&2; exit 2 ;;
esac
cmake --build "build/$kind" -j "$jobs"
