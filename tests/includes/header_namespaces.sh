#!/bin/sh
# Headers never say `using namespace`: a kernel or program that includes one would get every name
# of the namespace in its own scope, and a name of its own (its `kernel`, say) would become
# ambiguous. Lists the lines, file:line, and fails when there is any; the tests' own headers are
# not included by anyone else and may.
set -eu
cd "$1"
found=$(grep -rnE '^[[:space:]]*using[[:space:]]+namespace[[:space:]]' . --include='*.h' \
  --exclude-dir=tests --exclude-dir=build --exclude-dir=node_modules || true)
if [ -n "$found" ]; then
  echo "headers that say using namespace:"
  echo "$found"
  exit 1
fi
echo "headers: none says using namespace"
