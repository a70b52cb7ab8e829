#!/usr/bin/env bash
# Makes the sample server's media from FFmpeg's built-in test sources: one short
# looping H.264/AAC clip and one JPEG thumbnail per sample post, the users'
# avatars and the channels' icons. Every clip differs (source, colour, caption
# text, tone), so a test can tell which post's video it got.
# Usage: make-media.sh OUT_DIR CLIPS USERS CHANNELS
set -euo pipefail
out=$1 clips=$2 users=$3 channels=$4
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$out/clips" "$out/thumbs" "$out/avatars" "$out/channels"

text() { # drawtext filter for a caption in the lower part of the frame
  printf "drawtext=fontfile=%s:text='%s':fontsize=%s:fontcolor=white:borderw=3:x=(w-tw)/2:y=h-th-%s" \
    "$font" "$1" "$2" "$3"
}

clip() {
  local i=$1 n src dur hue freq
  n=$(printf '%02d' "$i")
  case $((i % 6)) in
    0) src="testsrc2=s=480x480:rate=30" ;;
    1) src="mandelbrot=s=480x480:rate=30:start_scale=$((2 + i % 4))" ;;
    2) src="life=s=480x480:rate=30:mold=10:ratio=0.$((1 + i % 8)):seed=$i:death_color=#$(printf '%02x' $((i * 37 % 256)))2040:life_color=#f0c0$(printf '%02x' $((i * 53 % 256)))" ;;
    3) src="cellauto=s=480x480:rate=30:rule=$((18 + i * 7 % 200)):seed=$i" ;;
    4) src="smptebars=s=480x480:rate=30" ;;
    5) src="testsrc2=s=480x480:rate=30,rotate=PI/6*t:fillcolor=#203040" ;;
  esac
  dur=$((2 + i % 5))
  hue=$((i * 47 % 360))
  freq=$((220 + i * 23))
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "$src" -f lavfi -i "sine=frequency=$freq:sample_rate=44100" -t "$dur" \
    -vf "format=yuv420p,hue=h=$hue,$(text "Zupo sample $n" 40 36)" \
    -c:v libx264 -preset veryfast -crf 30 -pix_fmt yuv420p -g 30 \
    -c:a aac -b:a 64k -ac 1 -movflags +faststart -shortest "$out/clips/clip-$n.mp4"
  ffmpeg -nostdin -hide_banner -loglevel error -y -ss 1 -i "$out/clips/clip-$n.mp4" \
    -frames:v 1 -q:v 5 "$out/thumbs/thumb-$n.jpg"
}

still() { # folder prefix index size background
  local n
  n=$(printf '%02d' "$2")
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=#$4:s=$3x$3" -frames:v 1 \
    -vf "$(text "$2" $(($3 / 3)) $(($3 / 3)))" -q:v 5 "$out/$1s/$1-$n.jpg"
}

export -f clip still text
export out font
seq 0 $((clips - 1)) | xargs -P "$(nproc)" -I{} bash -c 'clip {}'
for i in $(seq 0 $((users - 1))); do
  echo "avatar $i 160 $(printf '%02x%02x%02x' $((40 + i * 71 % 200)) $((40 + i * 113 % 200)) $((40 + i * 29 % 200)))"
done | xargs -P "$(nproc)" -L1 bash -c 'still "$@"' _
for i in $(seq 0 $((channels - 1))); do
  echo "channel $i 240 $(printf '%02x%02x%02x' $((30 + i * 97 % 180)) $((30 + i * 61 % 180)) $((30 + i * 151 % 180)))"
done | xargs -P "$(nproc)" -L1 bash -c 'still "$@"' _
