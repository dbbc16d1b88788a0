#!/usr/bin/env bash
# Runs the port, MQTT, TCP and start-up tests again and again while stress-ng keeps every core busy,
# so that tests which race with threads, timers or sockets show up.
#
#   scripts/stress-tests.sh [repetitions]     (default 20)
#
# Prints "N failures in M repetitions" (N counts failed runs of a test program) and exits with
# status 1 if anything failed. The logs of failed runs stay in the folder it names.
# PULTARO_BUILD_DIR picks the build (default build/test); PULTARO_STRESS_TESTS replaces the list
# of test programs (names under <build>/tests).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PULTARO_BUILD_DIR:-$root/build/test}"
repetitions="${1:-20}"
if ! [[ "$repetitions" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [repetitions]" >&2
  exit 2
fi

# stress-ng is only needed here, so it is not among the packages of every build.
"$root/scripts/deps.sh" stress-ng

if [ -n "${PULTARO_STRESS_TESTS:-}" ]; then
  read -r -a tests <<<"$PULTARO_STRESS_TESTS"
else
  tests=(ports_test_mqtt_port ports_test_serial_port ports_test_udp_port ports_test_tcp_port
         ports_test_port_list ports_test_simulator app_test_startup app_test_interface_start_up)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPULTARO_WERROR=ON >/dev/null
cmake --build "$build" -j"${PULTARO_BUILD_JOBS:-2}" --target "${tests[@]}" pultaro-sim

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
logs="$(mktemp -d "${TMPDIR:-/tmp}/pultaro-stress.XXXXXX")"

# Twice as many busy workers as cores; stopped (by its process id) however the script ends.
workers=$(( 2 * $(nproc) ))
stress-ng --cpu "$workers" --timeout 0 --quiet &
stress_pid=$!
trap 'kill "$stress_pid" 2>/dev/null || true; wait "$stress_pid" 2>/dev/null || true' EXIT
echo "stress-ng: $workers CPU workers; logs in $logs"

failures=0
for ((rep = 1; rep <= repetitions; ++rep)); do
  for t in "${tests[@]}"; do
    log="$logs/$t.$rep.log"
    # A test that hangs counts as failed, it does not stop the run.
    if timeout 600 "$build/tests/$t" --gtest_shuffle --gtest_random_seed=0 >"$log" 2>&1; then
      rm -f "$log"
    else
      failures=$((failures + 1))
      echo "repetition $rep: $t failed ($log)"
      grep -E '^\[  FAILED  \]' "$log" | sort -u | sed 's/^/    /' || true
    fi
  done
  echo "repetition $rep of $repetitions done, $failures failures so far"
done

echo "$failures failures in $repetitions repetitions"
[ "$failures" -eq 0 ]
