#!/bin/sh
# Runs a fuzz target's replay build on one input and fails when the run leaves a folder behind,
# in $TMPDIR (where the target must keep its files) or, from a target that ignores it, in /tmp.
# Usage: LeavesNoFolder.sh <replay executable> <input>
scratch=$(mktemp -d) || exit 1
marker=$(mktemp) || exit 1
TMPDIR=$scratch "$1" "$2"
ran=$?
left="$(ls -A "$scratch")$(find /tmp -maxdepth 1 -name 'pawnfuzz*' -newer "$marker")"
rm -rf "$scratch" "$marker"
if [ -n "$left" ]; then
  echo "left behind: $left"
  exit 1
fi
exit "$ran"
