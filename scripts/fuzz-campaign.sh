#!/usr/bin/env bash
# A long fuzzing campaign, apart from ./test: every libFuzzer target in fuzz/ (every
# fuzz/<name>_fuzz.cpp, found anew at each run) searches in turn for its share of the time, with
# its corpus growing in a folder outside the tree, so that the next campaign goes on from there.
# Each target's committed corpus and kept regression inputs are merged in first. A crash, hang or
# memory blow-up is kept as a finding and the search goes on. At the end a table gives each
# target's executions, coverage (edges reached), corpus size and findings, then how to keep a
# finding as a regression input.
# Usage: scripts/fuzz-campaign.sh [minutes]   (default 10, shared by all targets)
# TESSERA_FUZZ_HOME sets the folder (default ~/.cache/tessera-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
home=${TESSERA_FUZZ_HOME:-$HOME/.cache/tessera-fuzz}
hang_seconds=10

if ! [[ "$minutes" =~ ^[1-9][0-9]{0,3}$ ]]; then
  echo "usage: scripts/fuzz-campaign.sh [minutes]   (1 to 9999)" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing: scripts/deps.sh installs it (Debian packages clang, libclang-rt-dev)" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target tessera_fuzz_targets >/dev/null
mapfile -t targets < <(find build/fuzz/fuzz -maxdepth 1 -name '*_fuzz' -type f -perm -u+x | LC_ALL=C sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
seconds=$((minutes * 60 / ${#targets[@]}))
[ "$seconds" -ge 1 ] || seconds=1
echo "fuzz campaign: ${#targets[@]} targets, $seconds s each, corpora in $home"

# The value after "label:" in the last line of a log that has one.
last_figure() {
  grep -o "$1 *[0-9]*" "$2" | tail -n 1 | grep -o '[0-9]*$' || echo '?'
}

rows=()
findings_total=0
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  corpus="$home/$name/corpus"
  found="$home/$name/findings"
  log="$home/$name/last.log"
  mkdir -p "$corpus" "$found"
  for kept in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
    [ -d "$kept" ] && cp -Rn "$kept/." "$corpus/"
  done
  before=$(find "$found" -type f | wc -l)
  echo "== $name: $seconds s"
  # Fork mode with one job keeps searching after a finding; the worker's crashes land in $found.
  "$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout="$hang_seconds" -artifact_prefix="$found/" \
    "$corpus" >"$log" 2>&1 || true
  runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  coverage=$(last_figure 'cov:' "$log")
  files=$(find "$corpus" -type f | wc -l)
  new=$(($(find "$found" -type f | wc -l) - before))
  findings_total=$((findings_total + new))
  rows+=("$(printf '%-12s %12s %10s %8s %10s' "$name" "${runs:-?}" "$coverage" "$files" "$new")")
done

echo
printf '%-12s %12s %10s %8s %10s\n' target executions coverage corpus findings
printf '%s\n' "${rows[@]}"
echo
if [ "$findings_total" -eq 0 ]; then
  echo "no findings; the grown corpora stay in $home for the next campaign"
  exit 0
fi
cat <<EOF
$findings_total new findings, in $home/<target>/findings/. For each one:
  reproduce:  build/fuzz/fuzz/<target>_fuzz <finding>
  keep it:    cp <finding> fuzz/regressions/<target>/<what-it-does>
then fix the fault; scripts/test-fuzz.sh (and so ./test) replays every kept input from then on.
EOF
exit 1
