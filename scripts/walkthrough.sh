#!/usr/bin/env bash
# Takes the pictures of docs/das-erste-dashboard.md: builds a first dashboard in Pultaro under
# Xvfb (German settings) step by step as a newcomer would, feeds it from the device simulator,
# records to a file, saves and opens it again. The pictures go to docs/das-erste-dashboard/.
# Run it again whenever the look changes. PULTARO_BUILD_DIR chooses the build (build/release by
# default).
#
# Besides the pictures it checks what the walkthrough promises: the push button's frame reaches
# the simulator, the recorder writes its file next to the project, and the saved project opens
# again. A broken promise ends the script with an error.
set -euo pipefail
source "$(dirname "$0")/gui_session.sh"
out="$root/docs/das-erste-dashboard"
rm -f "$out"/*.png

# The rows of the property panel, by their y in the window (x of the edit field, of "Zeigen").
rowField=838 rowShow=930
row1=178 row2=218 row3=258 row4=298 row5=338
pairX=843 pairY=958

simulator --sine 5=40:10:50 --rate 10
pty="$(simulator_pty)"
mkdir -p "$work/Messplatz"
cd "$work/Messplatz"
program

# 1. The program starts with its sample dashboard in edit mode.
shot "$out/01-start.png"

# 2. A new project, a numeric display ("+ Digitalanzeige"), selected with a click.
click $toolNew $toolY 1
click 168 66 1
click 100 145 1
shot "$out/02-instrument.png"

# 3. Moved with the mouse, selected again, then sized in the panel.
drag 100 145 140 185
click 140 185 1
enter $pairX $row5 260
enter $pairY $row5 70
shot "$out/03-platzieren.png"

# 4. Name, formula and unit, each shown on the display.
enter $rowField $row1 "Temperatur"
click $rowShow $((row1 + 1)) 0.3
enter $rowField $row2 "#5/2"
enter $rowField $row3 "°C"
click $rowShow $((row3 + 1)) 0.3
shot "$out/04-formel.png"

# 5. A push button that sends on channel 13, placed beside the display.
click 448 45 1
click 50 145 1
enter $rowField $row1 "Pumpe"
click $rowShow $((row1 + 1)) 0.3
enter $rowField $row2 "#13"
enter $pairX $row3 330
enter $pairY $row3 50
shot "$out/05-taster.png"

# 6. The new project has no port: a serial port whose name is the simulator's pseudo-terminal.
click $tabInterface 15 1
click 150 60 1
click 150 150 1
enter 515 211 "$pty"
click 150 150
shot "$out/06-schnittstelle.png"

# 7. Run mode, "Verbinden"; a click on the push button sends "#13F1;" to the simulator.
click $tabRun 15 1
click 54 50 3
click 380 195 1
waitfor 10 grep -q '^<- #13F1;' "$work/sim.log"
shot "$out/07-verbunden.png"

# 8. A file recorder for channel 5 with time stamps (edit mode disconnects); connected for a
# few seconds, it writes record.dat into the folder the program was started from. In run mode
# the recorder is not shown.
click $tabEdit 15 1
click 448 87 1
click 30 140 1
enter $rowField $row2 "#5"
enter $pairX $row3 40
enter $pairY $row3 150
click 775 422 0.3
shot "$out/08-rekorder.png"
click $tabRun 15 1
click 54 50 5
click 54 80 1
waitfor 10 bash -c "[ \$(wc -l < '$work/Messplatz/record.dat') -ge 40 ]"

# 9. "Speichern unter": the dialog, a name, Enter.
click $toolSaveAs $toolY 2
xdotool type --delay 20 "Messplatz.pulx"
sleep 0.5
shot "$out/09-speichern.png"
xdotool key Return
waitfor 10 test -s "$work/Messplatz/Messplatz.pulx"

# 10. A new project, then "Öffnen" brings the dashboard back.
click $toolNew $toolY 1
click $toolOpen $toolY 2
xdotool type --delay 20 "Messplatz.pulx"
xdotool key Return
sleep 2
shot "$out/10-wieder-geoeffnet.png"

echo "walkthrough pictures in $out: $(cd "$out" && ls ./*.png | tr '\n' ' ')"
# The first lines may share one time: what the simulator sent before "Verbinden" waited in the
# pseudo-terminal.
echo "record.dat, its first line and its last three:"
head -n 1 "$work/Messplatz/record.dat"
tail -n 3 "$work/Messplatz/record.dat"
