#!/usr/bin/env bash
# Times whole runs of build/maze (Release) with piped input, beside the time it takes just to
# write the same two files' bytes with head -c, and reads each run's peak memory.
#   bench/whole-pass.sh [runs] [sizes...]      defaults: 5 runs; 1001 4001 10001
# MAZE=path times that program instead, unbuilt: another build, to compare with this one.
# MAZE_OPTIONS="--png --cell-pixels 1" gives every run those options too; the floor stays the
# text files' bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift || true
sizes=("$@")
((${#sizes[@]} > 0)) || sizes=(1001 4001 10001)

if [[ ! -x /usr/bin/time ]]; then
  echo "needs GNU time: apt-get install time" >&2
  exit 1
fi
if [[ -z ${MAZE:-} ]]; then
  cmake -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j --target maze >/dev/null
  MAZE=$(pwd)/build/maze
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

nowNs() { date +%s%N; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The ratio is of the medians; the spread is the least and the most of each run's own ratio of
# its pass to the floor written right after it, which this machine's swings move together.
printf '%8s %12s %12s %8s %12s %14s\n' size pass_ms floor_ms ratio spread bytes_per_cell
for n in "${sizes[@]}"; do
  printf '%s %s\n0\n0\n' "$n" "$n" >input
  bytes=$((n * (2 * n + 1)))
  passes=()
  floors=()
  peaks=()
  # A pass after the first overwrites files of its own size, and so does every timed run here.
  # shellcheck disable=SC2086 # The options are words.
  "$MAZE" ${MAZE_OPTIONS:-} <input 2>/dev/null >/dev/null
  for ((i = 0; i < runs; i++)); do
    start=$(nowNs)
    # shellcheck disable=SC2086
    /usr/bin/time -o rss -f '%M' "$MAZE" ${MAZE_OPTIONS:-} <input 2>/dev/null >/dev/null
    end=$(nowNs)
    passes+=($(((end - start) / 1000)))
    peaks+=("$(tail -n 1 rss)")
    # The floor: the same bytes into the same two files, also overwriting the last run's.
    start=$(nowNs)
    head -c "$bytes" /dev/zero >Maze.txt
    head -c "$bytes" /dev/zero >Ans.txt
    end=$(nowNs)
    floors+=($(((end - start) / 1000)))
  done
  pass=$(printf '%s\n' "${passes[@]}" | median)
  floor=$(printf '%s\n' "${floors[@]}" | median)
  peak=$(printf '%s\n' "${peaks[@]}" | median)
  spread=$(for ((i = 0; i < runs; i++)); do echo "${passes[i]} ${floors[i]}"; done |
    awk '{r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r}
         END {printf "%.2f-%.2f", lo, hi}')
  awk -v n="$n" -v p="$pass" -v f="$floor" -v s="$spread" -v k="$peak" 'BEGIN {
    printf "%8s %12.1f %12.1f %8.2f %12s %14.2f\n", n "^2", p / 1000, f / 1000, p / f, s,
      k * 1024 / (n * n)
  }'
done
