#!/usr/bin/env bash
# Times runs of build/maze (Release) making a worksheet set: N mazes of a size into numbered
# text files and one pair of PDFs, and gives the PDFs' sizes with their page streams compressed
# and, through qpdf, uncompressed.
#   bench/worksheets.sh [runs] [count] [width] [height]     defaults: 9 runs; 200 of 21 x 15
# MAZE=path times that program instead, unbuilt; PAGES="--per-page 4 ..." adds those options.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
count=${2:-200}
width=${3:-21}
height=${4:-15}
if [[ -z ${MAZE:-} ]]; then
  cmake -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j --target maze >/dev/null
  MAZE=$(pwd)/build/maze
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  # shellcheck disable=SC2086 # PAGES is options, split as typed.
  "$MAZE" -q --pdf --seed 1 --count "$count" ${PAGES:-} "$width" "$height"
  times+=($((($(date +%s%N) - start) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk -v n="$count" -v w="$width" -v h="$height" \
  '{v[NR] = $1} END {printf "%d mazes of %d x %d: median %d ms, least %d, most %d\n", n, w, h, v[int((NR + 1) / 2)], v[1], v[NR]}'
for pdf in Maze.pdf Ans.pdf; do
  if command -v qpdf >/dev/null; then
    qpdf --stream-data=uncompress "$pdf" plain.pdf
    echo "$pdf: $(stat -c %s "$pdf") bytes, uncompressed $(stat -c %s plain.pdf)"
  else
    echo "$pdf: $(stat -c %s "$pdf") bytes"
  fi
done
