#!/usr/bin/env bash
# Draws Tolvane's images and copies its font into the repository:
#
#   images/background.png  800x600, opaque: the whole window, drawn first every frame
#   images/ball.png        30x30, transparent outside a shaded disc of diameter 30
#   images/cursor.png      pointer arrow; its tip, the hot spot, is pixel (0,0)
#   images/icon.svg        the scalable icon, a ball on a rounded square
#   images/icon-N.png      the icon rendered at N = 16, 32, 48, 64, 128 and 256 pixels
#   Fonts/IMPACT.TTF       DejaVu Sans Condensed Bold (the name is the one the game opens)
#   Fonts/LICENSE-DejaVu.txt
#
# Needs ImageMagick's `convert`, librsvg's `rsvg-convert` and Debian's
# fonts-dejavu-core. Can be run from any directory. Every output is byte-for-byte the same on each run: no time
# stamps or other varying metadata go into the PNG files.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
images_dir=$repo_root/images
fonts_dir=$repo_root/Fonts

dejavu_dir=/usr/share/fonts/truetype/dejavu
dejavu_font=$dejavu_dir/DejaVuSansCondensed-Bold.ttf
dejavu_copyright=/usr/share/doc/fonts-dejavu-core/copyright

missing=()
command -v convert >/dev/null 2>&1 || missing+=("ImageMagick's convert")
command -v rsvg-convert >/dev/null 2>&1 || missing+=("rsvg-convert")
[[ -f $dejavu_font ]] || missing+=("$dejavu_font")
[[ -f $dejavu_copyright ]] || missing+=("$dejavu_copyright")
if ((${#missing[@]} > 0)); then
    printf 'make-assets.sh: not found: %s\n' "${missing[@]}" >&2
    echo 'Install them with:  apt-get install imagemagick librsvg2-bin fonts-dejavu-core' >&2
    exit 1
fi

mkdir -p "$images_dir" "$fonts_dir"

# Options for every PNG written: no text/time chunks, no file dates.
png_out=(-strip -define 'png:exclude-chunks=date,time' +set date:create +set date:modify)

# A sphere lit from the upper left, drawn as a square image of side SIZE: a
# diffuse term on the base colour plus a soft white highlight. Alpha is 1
# inside the disc and 0 outside it; callers draw it large and scale it down,
# which averages the hard edge into an anti-aliased one. Outside the disc the
# colour continues the shading of the rim, so edge pixels average to a
# sensible colour.
#   sphere SIZE R G B OUTFILE     (R G B of the lit base colour, 0..1)
sphere() {
    local size=$1 r=$2 g=$3 b=$4 out=$5
    # Unit-disc coordinates of the pixel centre, the surface normal (clamped to
    # the rim outside the disc), the light and the Blinn half-vector.
    local geo='xx=(i+0.5)/w*2-1; yy=(j+0.5)/h*2-1; rr=max(hypot(xx,yy),1);'
    geo+=' nx=xx/rr; ny=yy/rr; nz=sqrt(max(0,1-nx*nx-ny*ny));'
    geo+=' dif=max(0,-0.45*nx-0.55*ny+0.70*nz);'
    geo+=' spc=pow(max(0,-0.244*nx-0.299*ny+0.923*nz),28);'
    geo+=' rim=0.88+0.12*nz;'
    local lit='(0.36+0.74*dif)*rim'
    convert -size "${size}x${size}" xc:black -alpha set \
        -channel R -fx "$geo $r*$lit+0.75*spc" \
        -channel G -fx "$geo $g*$lit+0.75*spc" \
        -channel B -fx "$geo $b*$lit+0.75*spc" \
        -channel A -fx 'xx=(i+0.5)/w*2-1; yy=(j+0.5)/h*2-1; xx*xx+yy*yy<=1' \
        +channel -depth 16 "$out"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Background: a calm dusk-blue to teal sky, darkening a little over the
# last rows, where balls come to rest on the floor (the window's bottom edge).
convert -size 800x600 gradient:'#28345e-#2b767c' \
    \( -size 800x560 xc:white -size 800x40 gradient:white-'#c8c8c8' -append \) \
    -compose Multiply -composite \
    -alpha off -depth 8 "${png_out[@]}" PNG24:"$images_dir/background.png"

# --- Ball: coral-orange sphere, drawn at 8x and averaged down to 30x30.
sphere 240 1.00 0.52 0.27 "$work/ball.miff"
convert "$work/ball.miff" -scale 30x30 \
    -background none -alpha background \
    -depth 8 "${png_out[@]}" PNG32:"$images_dir/ball.png"

# --- Cursor: pixel-drawn arrow. K = dark outline, W = white fill, . = clear.
# The tip is the top-left pixel, which is where the game puts the mouse position.
cursor_rows=(
    'K................'
    'KK...............'
    'KWK..............'
    'KWWK.............'
    'KWWWK............'
    'KWWWWK...........'
    'KWWWWWK..........'
    'KWWWWWWK.........'
    'KWWWWWWWK........'
    'KWWWWWWWWK.......'
    'KWWWWWWWWWK......'
    'KWWWWWWWWWWK.....'
    'KWWWWWWWWWWWK....'
    'KWWWWWWWWWWWWK...'
    'KWWWWWWWWWWWWWK..'
    'KWWWWWWWWWWWWWWK.'
    'KWWWWWWWWKKKKKKKK'
    'KWWWWKWWWK.......'
    'KWWWKKWWWK.......'
    'KWWK..KWWWK......'
    'KWK...KWWWK......'
    'KK.....KWWWK.....'
    'K......KWWWK.....'
    '........KWWWK....'
    '........KWWWK....'
    '.........KWWWK...'
    '..........KKK....'
)
for row in "${cursor_rows[@]}"; do
    if ((${#row} != ${#cursor_rows[0]})); then
        echo "make-assets.sh: cursor row '$row' has the wrong width" >&2
        exit 1
    fi
done
{
    echo '/* XPM */'
    echo 'static char *cursor[] = {'
    printf '"%d %d 3 1",\n' "${#cursor_rows[0]}" "${#cursor_rows[@]}"
    echo '". c None",'
    echo '"K c #15181e",'
    echo '"W c #ffffff",'
    for row in "${cursor_rows[@]}"; do
        printf '"%s",\n' "$row"
    done
    echo '};'
} > "$work/cursor.xpm"
convert "$work/cursor.xpm" -depth 8 "${png_out[@]}" PNG32:"$images_dir/cursor.png"

# --- Icon: the ball with a soft shadow on a rounded square of the background's
# colours. The SVG is the scalable icon; the PNGs are rendered from it at the
# sizes desktops look for, and icon-64.png is also the window's own icon.
cat > "$images_dir/icon.svg" <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <title>Tolvane</title>
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#30407a"/>
      <stop offset="1" stop-color="#2b8a8f"/>
    </linearGradient>
    <radialGradient id="ball" cx="0.5" cy="0.5" r="0.5" fx="0.34" fy="0.3">
      <stop offset="0" stop-color="#fff1e4"/>
      <stop offset="0.12" stop-color="#ffb27e"/>
      <stop offset="0.55" stop-color="#f47a3e"/>
      <stop offset="0.9" stop-color="#b9501f"/>
      <stop offset="1" stop-color="#9a4119"/>
    </radialGradient>
  </defs>
  <rect x="16" y="16" width="480" height="480" rx="96" ry="96" fill="url(#sky)"/>
  <ellipse cx="256" cy="420" rx="120" ry="26" fill="#000000" fill-opacity="0.35"/>
  <circle cx="256" cy="240" r="152" fill="url(#ball)"/>
</svg>
SVG
icon_sizes=(16 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" -o "$work/icon-$size.png" "$images_dir/icon.svg"
    convert "$work/icon-$size.png" -depth 8 "${png_out[@]}" PNG32:"$images_dir/icon-$size.png"
done

# --- Font: DejaVu Sans Condensed Bold under the file name the game opens, and
# its licence (the header and font section of Debian's copyright file).
cp "$dejavu_font" "$fonts_dir/IMPACT.TTF"
chmod 0644 "$fonts_dir/IMPACT.TTF"
sed '/^Files: debian\//,$d' "$dejavu_copyright" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' \
    > "$fonts_dir/LICENSE-DejaVu.txt"

echo "Wrote:"
icon_files=()
for size in "${icon_sizes[@]}"; do icon_files+=("$images_dir/icon-$size.png"); done
for f in "$images_dir"/background.png "$images_dir"/ball.png "$images_dir"/cursor.png \
         "$images_dir"/icon.svg "${icon_files[@]}" "$fonts_dir"/IMPACT.TTF "$fonts_dir"/LICENSE-DejaVu.txt; do
    echo "  ${f#"$repo_root"/}"
done
