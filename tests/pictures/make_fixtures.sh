#!/usr/bin/env bash
# Writes the picture fixtures the pictures tests read: one small pattern in
# each format that Debian's ImageMagick and netpbm write. The pattern is
# computed the same way in tests/pictures/PictureFixtures.h.
#   make_fixtures.sh OUT_DIR
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
cd "$out"

# 8 x 6 colour pattern: R = 20 + 30x, G = 15 + 40y, B = (7xy + 9) mod 256.
{
  printf 'P6\n8 6\n255\n'
  for y in 0 1 2 3 4 5; do
    for x in 0 1 2 3 4 5 6 7; do
      printf "\\x$(printf %02x $((20 + 30 * x)))\\x$(printf %02x $((15 + 40 * y)))\\x$(printf %02x $(((7 * x * y + 9) % 256)))"
    done
  done
} >pattern.ppm
# 8 x 6 grey pattern: 10 + 30x + 5y.
{
  printf 'P5\n8 6\n255\n'
  for y in 0 1 2 3 4 5; do
    for x in 0 1 2 3 4 5 6 7; do printf "\\x$(printf %02x $((10 + 30 * x + 5 * y)))"; done
  done
} >gray.pgm
# 10 x 4 bitmap: black where (3x + 5y) mod 7 < 3.
{
  printf 'P1\n10 4\n'
  for y in 0 1 2 3; do
    for x in 0 1 2 3 4 5 6 7 8 9; do printf '%d ' $(((3 * x + 5 * y) % 7 < 3 ? 1 : 0)); done
    printf '\n'
  done
} >bits_ascii.pbm

c() { convert "$@"; }
c pattern.ppm png:pattern.png
c pattern.ppm gif:pattern.gif
c pattern.ppm -interlace GIF gif:pattern_interlaced.gif
c pattern.ppm -compress none tiff:pattern_none.tif
c pattern.ppm -compress zip tiff:pattern_zip.tif
c pattern.ppm -compress jpeg -quality 95 tiff:pattern_jpeg.tif
# netpbm's Targa writer: this ImageMagick stores rows top-down under a
# bottom-up header.
ppmtotga -rgb -norle pattern.ppm >pattern_raw.tga 2>/dev/null
ppmtotga -rgb pattern.ppm >pattern_rle.tga 2>/dev/null
ppmtotga -cmap pattern.ppm >pattern_map.tga 2>/dev/null
c pattern.ppm pcx:pattern.pcx
c pattern.ppm -type Palette pcx:pattern_pal.pcx
c bits_ascii.pbm pcx:bits.pcx
c pattern.ppm -compress none sgi:pattern_raw.sgi
c pattern.ppm -compress rle sgi:pattern_rle.sgi
c pattern.ppm -depth 16 -compress rle sgi:pattern16.sgi
c pattern.ppm psd:pattern.psd
c gray.pgm -type Grayscale psd:gray.psd
c pattern.ppm -type Palette psd:pattern_pal.psd
c pattern.ppm -depth 16 psd:pattern16.psd
c pattern.ppm -colorspace cmyk psd:pattern_cmyk.psd
c pattern.ppm -compress none ppm:pattern_ascii.ppm
c gray.pgm -compress none pgm:gray_ascii.pgm
c pattern.ppm -depth 16 ppm:pattern16.ppm
pnmdepth 1000 pattern.ppm >pattern_max1000.ppm
pbmtopbm <bits_ascii.pbm >bits.pbm 2>/dev/null || pnmtopnm <bits_ascii.pbm >bits.pbm
cp pattern.png png_content.bmp
# The same 16-colour pictures run-length coded (8 bits) and plain (4 bits):
# the pattern gives runs of one and two pixels, the shapes long runs.
shapes=(-size 41x30 xc:white -fill red -draw 'rectangle 5,5 20,12' -fill blue -draw 'circle 30,20 34,24'
  -fill lime -draw 'line 0,29 40,0')
c pattern.ppm -colors 16 -type Palette -compress RLE bmp3:pattern_rle8.bmp
c pattern.ppm -colors 16 -type Palette -compress none bmp3:pattern_pal4.bmp
c "${shapes[@]}" -colors 16 -type Palette -compress RLE bmp3:shapes_rle8.bmp
c "${shapes[@]}" -colors 16 -type Palette -compress none bmp3:shapes_pal4.bmp
c -size 384x512 xc:'rgb(200,60,30)' -size 384x512 xc:'rgb(40,120,220)' +append pcd:halves.pcd
c pattern.ppm -quality 95 jpg:pattern.jpg
c -size 4000x3000 plasma:fractal -seed 7 -quality 90 jpg:photo_4000x3000.jpg 2>/dev/null ||
  c -size 4000x3000 gradient:red-blue -quality 90 jpg:photo_4000x3000.jpg
# At the pixel cap (64 megapixels), for breaking a long decode off.
c -size 8192x8192 gradient:red-blue -depth 8 png:huge.png
c -size 8192x8192 gradient:red-blue -depth 8 -compress zip tiff:huge_zip.tif
c -size 8192x8192 gradient:red-blue -depth 8 -quality 90 -interlace JPEG jpg:huge_progressive.jpg
touch stamp
