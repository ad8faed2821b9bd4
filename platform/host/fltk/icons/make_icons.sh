#!/bin/sh
# Draws the alert icons (32 by 32 PNGs) of the FLTK host with ImageMagick.
set -e
cd "$(dirname "$0")"
convert -size 32x32 xc:none -fill '#cc1111' -stroke '#550000' \
  -draw "polygon 10,1 22,1 31,10 31,22 22,31 10,31 1,22 1,10" \
  -fill white -stroke none -draw "rectangle 7,13 25,19" -strip stop.png
convert -size 32x32 xc:none -fill '#f4c400' -stroke '#5a4600' -strokewidth 1.5 \
  -draw "polygon 16,2 31,30 1,30" -fill black -stroke none \
  -draw "rectangle 14,10 18,21" -draw "rectangle 14,24 18,27" -strip caution.png
convert -size 32x32 xc:none -fill '#2a6fdb' -stroke '#0b2d66' -draw "circle 16,16 16,1" \
  -fill white -stroke none -draw "rectangle 14,13 18,25" -draw "rectangle 14,7 18,10" -strip note.png
