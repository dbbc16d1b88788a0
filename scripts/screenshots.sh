#!/usr/bin/env bash
# Takes the README's screenshots: starts Pultaro under Xvfb with its sample dashboard, fed by the
# device simulator over a pseudo-terminal, and saves run mode, edit mode with the property
# panel, the "Schnittstelle" sheet and the terminal as PNGs in docs/. Run it again whenever the
# look changes. Installs xvfb, xdotool and imagemagick if they are missing.
#
# The program is driven with mouse clicks at fixed places of its window (the tab bar, the
# ribbon buttons, the first port tile); they follow the window's fixed layout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PULTARO_BUILD_DIR:-$root/build/release}"
out="$root/docs"

"$root/scripts/deps.sh" xvfb xdotool imagemagick

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPULTARO_BUILD_TESTS=OFF -DPULTARO_BUILD_BENCH=OFF
fi
cmake --build "$build" --target pultaro pultaro-sim

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# waitfor SECONDS COMMAND...: retries the command every 0.1 s until it succeeds.
waitfor() {
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "screenshots: gave up waiting for: $*" >&2; exit 1; }
    sleep 0.1
  done
}

# Xvfb chooses a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
waitfor 10 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

# The device: a sine on channel 5 (the gauge and the numeric display) and a console text.
"$build/tools/pultaro-sim" --sine 5=40:8:50 --rate 10 --text "Hallo" --text-interval 2 \
  >"$work/sim.log" 2>&1 &
pids+=($!)
waitfor 10 grep -q '^pty: ' "$work/sim.log"
pty="$(sed -n 's/^pty: //p' "$work/sim.log")"

env -u QT_QPA_PLATFORM "$build/src/pultaro" >"$work/pultaro.log" 2>&1 &
pids+=($!)
findwindow() { xdotool search --onlyvisible --name '^Pultaro' >"$work/window" 2>/dev/null; }
waitfor 30 findwindow
win="$(head -n 1 "$work/window")"
xdotool windowsize "$win" 1024 600
sleep 1.5

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep "${3:-0.5}"; }
shot() { import -window "$win" "$out/$1.png"; }
mkdir -p "$out"

# Tab bar: 100 pixels per tab from x 122, one pixel apart.
tabRun=172 tabEdit=273 tabTerminal=475 tabInterface=576

# The program starts in edit mode; clicking the gauge shows its properties.
click 100 190 1
shot edit_mode

# The serial port's tile, then its port name: the simulator's pseudo-terminal.
click $tabInterface 15
click 150 150
click 515 211
xdotool key ctrl+a
xdotool type --delay 20 "$pty"
xdotool key Tab
click 150 150
shot interface_sheet

# Terminal on, connect, let the frames come in.
click $tabTerminal 15
click 23 51
click 225 50 3
shot terminal

# Run mode stays connected; a manual frame gives the remote label (channel 7) a text.
click $tabRun 15
click 330 51
xdotool key ctrl+a
xdotool type --delay 20 '#7SBereit;'
xdotool key Return
sleep 2
shot run_mode

echo "screenshots in $out: $(cd "$out" && ls ./*.png | tr '\n' ' ')"
