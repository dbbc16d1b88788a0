# Shared by scripts/screenshots.sh and scripts/walkthrough.sh (sourced, not run): builds the
# program and the device simulator, starts Xvfb on a free display, starts and drives Pultaro
# with xdotool and saves pictures of its window. Installs xvfb, xdotool and imagemagick if they
# are missing.
#
# The program is driven with mouse clicks at fixed places of its window (1024 × 600): the tab
# bar, the ribbon buttons, the port tiles and the rows of the property panel. They follow the
# window's layout; when the layout changes, change the places here and in the scripts.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PULTARO_BUILD_DIR:-$root/build/release}"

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
    [ "$tries" -gt 0 ] || { echo "gave up waiting for: $*" >&2; exit 1; }
    sleep 0.1
  done
}

# Xvfb chooses a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
waitfor 10 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"


# simulator ARGS...: starts the device simulator; its output goes to $work/sim.log.
simulator() {
  "$build/tools/pultaro-sim" "$@" >"$work/sim.log" 2>&1 &
  pids+=($!)
  waitfor 10 grep -qE '^(pty|udp|mqtt|device): ' "$work/sim.log"
}
simulator_pty() { sed -n 's/^pty: //p' "$work/sim.log"; }

# program ARGS...: starts Pultaro in the current folder with German settings, as its users have
# them (decimal commas; Qt takes them from LANG also where the C library has no German locale),
# and sizes its window to 1024 × 600. xdotool keeps the script's own locale, which must be able
# to type "°". The window's place is kept in a configuration folder of the session's own, not
# in the user's. The title ends with the program's name ("Messplatz.pulx – Pultaro").
program() {
  env -u QT_QPA_PLATFORM -u LC_ALL -u LC_NUMERIC LANG=de_DE.UTF-8 \
    XDG_CONFIG_HOME="$work/config" "$build/src/pultaro" "$@" >"$work/pultaro.log" 2>&1 &
  pids+=($!)
  findwindow() { xdotool search --onlyvisible --name 'Pultaro\*?$' >"$work/window" 2>/dev/null; }
  waitfor 60 findwindow
  win="$(head -n 1 "$work/window")"
  xdotool windowsize "$win" 1024 600
  sleep 1.5
}

# click X Y [SECONDS]: a click at a place of the window, then a pause for the program to answer.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep "${3:-0.5}"; }
# enter X Y TEXT: clicks a field, replaces its text and leaves it with Tab, which applies it.
enter() {
  click "$1" "$2" 0.2
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
  xdotool key Tab
  sleep 0.3
}
# drag X1 Y1 X2 Y2: presses the mouse at one place of the window and lets go at another.
drag() {
  xdotool mousemove --window "$win" "$1" "$2" mousedown 1
  local i
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$win" $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.5
}
# shot FILE: saves the program's window (and a dialog over it) as a PNG.
shot() {
  mkdir -p "$(dirname "$1")"
  import -window root -crop 1024x600+0+0 +repage "$1"
}

# Tab bar: 100 pixels per tab from x 122, one pixel apart.
tabRun=172 tabEdit=273 tabTerminal=475 tabInterface=576
# Tool row: new, open, save as, save.
toolNew=15 toolOpen=44 toolSaveAs=74 toolSave=104 toolY=14
