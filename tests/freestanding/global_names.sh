#!/bin/sh
# Lists the global functions and data that the core library defines outside its namespace and
# fails on any: a kernel that embeds the core keeps every plain name (kernel, cursor,
# screen_width, ...) for itself.
set -eu
library=$1
# Mangled names of namespace tessera begin _ZN7tessera (with qualifiers such as K or GV between).
outside=$(nm --defined-only --extern-only "$library" | awk 'NF >= 3 && $2 ~ /^[TDBRVWu]$/ {print $3}' |
  grep -vE '^_Z[A-Z]*N7tessera' | c++filt || true)
if [ -n "$outside" ]; then
  echo "the core defines global names outside namespace tessera:"
  echo "$outside"
  exit 1
fi
echo "global names: every function and datum of the core is in namespace tessera"
