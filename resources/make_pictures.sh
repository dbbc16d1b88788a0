#!/usr/bin/env bash
# Draws Pultaro's pictures into resources/pictures/ with ImageMagick. The PNGs are committed;
# run this again only after changing a picture here.
#
# Each picture is drawn at four times its size and box-filtered down, so edges are smooth while
# the background stays exactly its key colour: silver (192,192,192) for the tool row, whose
# buttons treat silver as transparent, and $DDDDDD for the two 100 x 100 simulation pictures.
set -euo pipefail
cd "$(dirname "$0")/pictures"
convert_bin="${CONVERT:-/usr/bin/convert}"

# The shared palette.
dark='#33414F'
blue='#2F6DB5'
green='#2E9E4F'
yellow='#F2C14E'
amber='#D49A1C'
red='#D0403A'
paper='#FFFFFF'
silver='#C0C0C0'
light='#DDDDDD'

# draw NAME SIZE BACKGROUND DRAW-ARGS...: draws on a 4x canvas and scales down to SIZE.
draw() {
    local name=$1 size=$2 bg=$3
    shift 3
    local big=$((size * 4))
    "$convert_bin" -size "${big}x${big}" "xc:$bg" -strokewidth 5 "$@" \
        -filter Box -resize "${size}x${size}" -strip "$opaque_or_alpha$name.png"
}

# Opaque pictures are written as 24-bit RGB, so a key colour survives exactly.
opaque_or_alpha='PNG24:'

# Tool row, 27 x 27 (the inner area of a 29 x 29 button).
draw new 27 "$silver" \
    -fill "$paper" -stroke "$dark" -draw "polygon 22,10 68,10 86,28 86,98 22,98" \
    -fill '#DCE5EF' -draw "polygon 68,10 68,28 86,28" \
    -fill "$green" -stroke "$dark" -draw "circle 80,80 80,58" \
    -fill "$paper" -stroke none -draw "rectangle 76,66 84,94" -draw "rectangle 66,76 94,84"

draw open 27 "$silver" \
    -fill "$amber" -stroke "$dark" -draw "polygon 6,24 36,24 44,34 90,34 90,90 6,90" \
    -fill "$yellow" -draw "polygon 8,90 22,48 102,48 92,90"

save_disk=(-fill "$blue" -stroke "$dark" -draw "roundrectangle 12,12 96,96 6,6"
    -fill '#E8EEF5' -draw "rectangle 30,12 78,42"
    -fill "$blue" -stroke none -draw "rectangle 62,18 72,36"
    -fill "$paper" -stroke "$dark" -draw "rectangle 24,56 84,96"
    -stroke '#9AA7B4' -strokewidth 4 -draw "line 32,68 76,68" -draw "line 32,80 76,80")
draw save 27 "$silver" "${save_disk[@]}"

draw saveas 27 "$silver" \
    -fill "$blue" -stroke "$dark" -draw "roundrectangle 6,6 80,80 6,6" \
    -fill '#E8EEF5' -draw "rectangle 22,6 64,32" \
    -fill "$blue" -stroke none -draw "rectangle 50,11 58,27" \
    -fill "$paper" -stroke "$dark" -draw "rectangle 16,46 70,80" \
    -fill "$yellow" -stroke "$dark" -draw "polygon 92,42 106,56 66,96 52,82" \
    -fill "$dark" -stroke "$dark" -draw "polygon 52,82 66,96 46,102"

draw about 27 "$silver" \
    -fill "$blue" -stroke "$dark" -draw "circle 54,54 54,10" \
    -fill "$paper" -stroke none -draw "circle 54,31 54,39" -draw "roundrectangle 46,46 62,84 3,3"

# Simulation buttons, 100 x 100 on $DDDDDD: a tray with an arrow going in (receive) or out (send).
tray=(-fill none -stroke "$dark" -strokewidth 28 -draw "polyline 70,220 70,330 330,330 330,220")
draw eingang 100 "$light" "${tray[@]}" \
    -fill "$green" -stroke "$dark" -strokewidth 8 \
    -draw "polygon 165,40 235,40 235,170 290,170 200,280 110,170 165,170"
draw ausgang4 100 "$light" "${tray[@]}" \
    -fill "$blue" -stroke "$dark" -strokewidth 8 \
    -draw "polygon 200,30 290,140 235,140 235,280 165,280 165,140 110,140"

# Pictures with real transparency.
opaque_or_alpha='PNG32:'

# The property rows' arrow button: a grey chevron pointing right, 28 x 28.
draw arrow 28 none \
    -fill '#7A7A7A' -stroke none -draw "polygon 36,18 56,18 94,56 56,94 36,94 74,56"

# The "Entfernen" buttons: a red cross, 32 x 32.
draw delete 32 none \
    -fill "$red" -stroke "$dark" -strokewidth 4 \
    -draw "polygon 28,16 64,52 100,16 112,28 76,64 112,100 100,112 64,76 28,112 16,100 52,64 16,28"

# Port tile badges, 44 x 12, drawn at their own size so the text stays sharp.
badge() {
    local name=$1 colour=$2 text=$3
    "$convert_bin" -size 44x12 xc:none -fill "$colour" -stroke none \
        -draw "roundrectangle 0,0 43,11 3,3" \
        -font DejaVu-Sans-Bold -pointsize 9 -fill "$paper" -gravity center \
        -annotate +0+0 "$text" -strip "PNG32:$name.png"
}
badge 44x12_COM "$green" COM
badge 44x12_UDP "$blue" UDP
badge 44x12_MQTT "$amber" MQTT
badge 44x12_TCP "$dark" TCP
badge 44x12_REPLAY "$dark" "▶"
