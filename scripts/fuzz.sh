#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build/fuzz and runs each for SECONDS (default 60), one after the other. Installs
# what is missing first.
#
# New inputs that reach new code go to build/fuzz/corpus/<target>, so a later run goes on from
# there; the seeds in fuzz/corpus/<target> and the dictionary fuzz/<target>.dict are only read.
# A crash, a hang or a failed check keeps its input in fuzz/crashes/ next to a .sh file holding
# the command that reproduces it, and the script fails once every target has run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PULTARO_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${1:-60}"
targets=(receive formula project_file)

# libclang-rt-dev brings the libFuzzer runtime, which clang itself does not pull in.
"$root/scripts/deps.sh" clang libclang-rt-dev

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DPULTARO_FUZZ=ON -DPULTARO_BUILD_TESTS=OFF -DPULTARO_BUILD_BENCH=OFF
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
crashes="$root/fuzz/crashes"
mkdir -p "$crashes"
failed=()
for t in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$t"
  corpus="$build/corpus/$t"
  log="$build/fuzz_$t.log"
  mkdir -p "$corpus"
  echo "== fuzz_$t for ${seconds} s (log: $log)"
  rc=0
  "$binary" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 -dict="$root/fuzz/$t.dict" \
    -artifact_prefix="$crashes/$t-" "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  # The last status line holds the execution count, coverage (cov) and features (ft).
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
  if [ "$rc" -ne 0 ]; then
    failed+=("fuzz_$t")
    echo "!! fuzz_$t failed (exit $rc):"
    tail -n 60 "$log"
    for input in $(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log"); do
      [ -f "$input" ] || continue
      printf '#!/bin/sh\n# Reproduces %s (from the repository root).\nQT_QPA_PLATFORM=offscreen %s %s\n' \
        "${input#"$root"/}" "${binary#"$root"/}" "${input#"$root"/}" >"$input.sh"
      chmod +x "$input.sh"
      echo "kept: ${input#"$root"/}"
      echo "reproduce: ${input#"$root"/}.sh"
      echo "input (base64): $(base64 -w0 "$input")"
    done
  fi
done

[ ${#failed[@]} -eq 0 ] || echo "failed: ${failed[*]}"
# One summary line in the usual form: a target passes when it ran its time without a finding.
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
