#!/bin/sh
# Lists the symbols that a freestanding library (the core, the assets) leaves undefined (used by
# one of its objects, defined by none) and fails when any is not one of memcpy, memset, memmove,
# memcmp.
set -eu
library=$1
defined=$(mktemp)
undefined=$(mktemp)
trap 'rm -f "$defined" "$undefined"' EXIT
nm --defined-only --format=just-symbols "$library" | sort -u >"$defined"
nm -u --format=just-symbols "$library" | sort -u >"$undefined"
outside=$(comm -23 "$undefined" "$defined" | grep -vxE 'memcpy|memset|memmove|memcmp' || true)
if [ -n "$outside" ]; then
  echo "the library needs symbols from outside (only memcpy, memset, memmove, memcmp may stay):"
  echo "$outside" | c++filt
  exit 1
fi
echo "freestanding: no undefined symbols beyond memcpy, memset, memmove, memcmp"
