#!/usr/bin/env bash
# Makes the bundles the packaging tests start, from programs this build made:
#   make_test_appimages.sh <source> <build> <folder> <version> [<version> <program>]...
# gives <folder>/Lumora-<version>-x86_64.AppImage of the build's own program and
# <folder>/keyed/Lumora-<version>-x86_64.AppImage of each further program.
set -euo pipefail
source=$1 build=$2 folder=$3 version=$4
shift 4
rm -rf "$folder"
mkdir -p "$folder/keyed"
make_bundle() {
  "$source/scripts/build-appimage" --fast --allow-loopback "$@" "$build" >/dev/null
}
make_bundle --output "$folder/Lumora-$version-x86_64.AppImage" &
pids=($!)
while [ $# -gt 0 ]; do
  make_bundle --program "$2" --version "$1" --output "$folder/keyed/Lumora-$1-x86_64.AppImage" &
  pids+=($!)
  shift 2
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
ls -l "$folder" "$folder/keyed"
