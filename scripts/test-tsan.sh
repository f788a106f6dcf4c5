#!/usr/bin/env bash
# The concurrency stress test under ThreadSanitizer: eight client threads create, rename, flush
# and end windows while the main loop runs. Usage: scripts/test-tsan.sh [cycles per client]
# (default 250, 2000 cycles in all; the debug and ASan builds run the same test with fewer
# cycles through ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
cycles="${1:-250}"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target stress_test -j2
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/stress/tsan.supp"
TESSERA_STRESS_CYCLES="$cycles" build/tsan/tests/stress/stress_test
