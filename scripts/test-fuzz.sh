#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, preset "fuzz") and runs each one: first once
# over its regression inputs (fuzz/regressions/<name>/: inputs that crashed it, or that crash the
# likely mistakes of its reader), then for a bounded time from its seed corpus
# (fuzz/corpus/<name>/, copied so that the committed corpus stays as it is).
# Fails when any target crashes. TESSERA_FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TESSERA_FUZZ_SECONDS:-20}

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing: scripts/deps.sh installs it (Debian packages clang, libclang-rt-14-dev)" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
# Only the fuzz targets: the tools folder joins every build but is not needed here.
cmake --build --preset fuzz --target tessera_fuzz_targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
ran=0
for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target" _fuzz)
  log="$work/$name.log"
  mkdir -p "$work/$name-corpus" "$work/$name-artifacts"
  ran=$((ran + 1))

  regressions=()
  if [ -d "fuzz/regressions/$name" ]; then
    mapfile -t regressions < <(find "fuzz/regressions/$name" -type f | sort)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    if ! "$target" -artifact_prefix="$work/$name-artifacts/" "${regressions[@]}" >"$log" 2>&1; then
      echo "$name: a regression input crashes it again"
      tail -n 40 "$log"
      failed+=("$name")
      continue
    fi
  fi
  echo "$name: ${#regressions[@]} regression inputs pass"

  seeds=0
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$work/$name-corpus/"
    seeds=$(find "fuzz/corpus/$name" -type f | wc -l)
  fi
  if "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/$name-artifacts/" "$work/$name-corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    grown=$(find "$work/$name-corpus" -type f | wc -l)
    echo "$name: ${seconds} s, $runs inputs, corpus $seeds seeds -> $grown files, no crash"
  else
    echo "$name: crashed; the input is kept below (copy it to fuzz/regressions/$name/ once fixed)"
    tail -n 40 "$log"
    kept="build/fuzz/crashes/$name"
    mkdir -p "$kept"
    cp "$work/$name-artifacts/"* "$kept/" 2>/dev/null || true
    ls -l "$kept"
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
echo "fuzzing: $ran targets ran without a crash"
