#!/usr/bin/env bash
# Takes the README's screenshots: starts Pultaro under Xvfb (German settings) with its sample
# dashboard, fed by the device simulator over a pseudo-terminal, and saves edit mode with the
# property panel, the terminal, the "Schnittstelle" sheet while connected (tile counters, the
# serial port's settings with "Stille ab (s)", the buttons that add ports) and run mode as PNGs
# in docs/. Run it again whenever the look changes. PULTARO_BUILD_DIR chooses the build
# (build/release by default).
set -euo pipefail
source "$(dirname "$0")/gui_session.sh"
out="$root/docs"

# The device: a sine on channel 5 (the gauge and the numeric display) and a console text.
simulator --sine 5=40:8:50 --rate 10 --text "Hallo" --text-interval 2
pty="$(simulator_pty)"
cd "$work"
program

# The program starts in edit mode; clicking the gauge shows its properties.
click 100 190 1
shot "$out/edit_mode.png"

# The sample dashboard's serial port is a placeholder: its port name becomes the simulator's
# pseudo-terminal (the tile, then the "Port" field of its settings).
click $tabInterface 15
click 150 150
enter 515 211 "$pty"

# Terminal on, connect, let the frames come in.
click $tabTerminal 15
click 23 51
click 295 50 3
shot "$out/terminal.png"

# The "Schnittstelle" sheet while connected: the tile counts what came and went.
click $tabInterface 15 2
click 150 150 1
shot "$out/interface_sheet.png"

# Run mode stays connected; a manual frame gives the remote label (channel 7) a text.
click $tabRun 15
click 330 51
xdotool key ctrl+a
xdotool type --delay 20 '#7SBereit;'
xdotool key Return
sleep 2
shot "$out/run_mode.png"

echo "screenshots in $out: $(cd "$out" && ls ./*.png | tr '\n' ' ')"
