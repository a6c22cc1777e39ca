#!/usr/bin/env bash
# Installs what this project needs and is missing (Debian packages, the npm dev dependencies).
# Idempotent: a machine that has everything returns in about a second.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang lld libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev zlib1g-dev libssl-dev libmimalloc-dev
  util-linux)  # prlimit: the memory-limit tests
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from another repository that bundles npm; only ask Debian when the commands are absent.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# node-addon-api builds the plug-ins; ajv checks the editor documents against their JSON Schemas;
# json-rpc-2.0 is the independent client that talks to the editor server in its Node test.
# npm keeps a copy of the lock file it installed from: a lock file newer than that copy (a
# dependency added since) installs again.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "setup: installing the npm dev dependencies"
  npm ci --no-audit --no-fund --silent
fi
