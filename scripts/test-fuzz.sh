#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, preset "fuzz") and runs what was already found,
# so that the same commit always gives the same result: every target runs once over its kept
# regression inputs (fuzz/regressions/<name>/) and its committed corpus (fuzz/corpus/<name>/),
# then over a short search: a fixed number of inputs mutated from those with a fixed seed, made
# without coverage feedback, so that they do not change when unrelated code does. Nothing here
# depends on the clock: the per-input timeout only catches an input that hangs. Searches that
# learn from coverage and grow the corpus are scripts/fuzz-campaign.sh.
# Fails when any target crashes. TESSERA_FUZZ_RUNS sets the search's inputs per target (default
# 3000), TESSERA_FUZZ_SEED its seed (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${TESSERA_FUZZ_RUNS:-3000}
seed=${TESSERA_FUZZ_SEED:-1}
hang_seconds=120

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing: scripts/deps.sh installs it (Debian packages clang, libclang-rt-dev)" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
# Only the fuzz targets: the tools folder joins every build but is not needed here.
cmake --build --preset fuzz --target tessera_fuzz_targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
ran=0

# The files of a folder, sorted, one per line (none when it does not exist).
files_of() {
  [ -d "$1" ] && find "$1" -type f | LC_ALL=C sort
  return 0
}

for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  log="$work/$name.log"
  mkdir -p "$work/$name-artifacts"
  ran=$((ran + 1))

  mapfile -t kept < <(files_of "fuzz/regressions/$name"; files_of "fuzz/corpus/$name")
  if [ ${#kept[@]} -gt 0 ] &&
    ! "$target" -timeout="$hang_seconds" -artifact_prefix="$work/$name-artifacts/" "${kept[@]}" \
      >"$log" 2>&1; then
    echo "$name: a kept input crashes it"
    tail -n 40 "$log"
    failed+=("$name")
    continue
  fi
  echo "$name: ${#kept[@]} kept inputs pass"

  # The search: inputs made from the kept ones by build/fuzz/fuzz/tessera_fuzz_mutate, the same
  # for every run of the same commit, each run once (-runs=0 runs a folder's inputs and stops).
  build/fuzz/fuzz/tessera_fuzz_mutate "$seed" "$runs" "$work/$name-search" \
    "fuzz/regressions/$name" "fuzz/corpus/$name"
  if "$target" -runs=0 -timeout="$hang_seconds" -artifact_prefix="$work/$name-artifacts/" \
    "$work/$name-search" >"$log" 2>&1; then
    echo "$name: $runs search inputs from seed $seed, no crash"
  else
    echo "$name: an input of the fixed search crashes it; it is kept below" \
      "(copy it to fuzz/regressions/$name/ once fixed)"
    tail -n 40 "$log"
    kept_dir="build/fuzz/crashes/$name"
    mkdir -p "$kept_dir"
    cp "$work/$name-artifacts/"* "$kept_dir/" 2>/dev/null || true
    ls -l "$kept_dir"
    failed+=("$name")
  fi
done

if [ "$ran" -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that crashed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: $ran targets ran their kept inputs and a fixed search without a crash"
