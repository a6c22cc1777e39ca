#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh plain
build/plain/stvcc -o build/plain/tracker.bin examples/tracker.twc
