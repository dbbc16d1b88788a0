#!/usr/bin/env bash
# Renders the program's icon and the project file icon from their SVGs in resources/icons/ into
# the hicolor sizes under resources/icons/hicolor/ (rsvg-convert, Debian package librsvg2-bin).
# The PNGs are committed; run this again only after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps" "hicolor/${size}x${size}/mimetypes"
    rsvg-convert -w "$size" -h "$size" pultaro.svg -o "hicolor/${size}x${size}/apps/pultaro.png"
    rsvg-convert -w "$size" -h "$size" application-x-pultaro-project.svg \
        -o "hicolor/${size}x${size}/mimetypes/application-x-pultaro-project.png"
done
