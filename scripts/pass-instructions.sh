#!/usr/bin/env bash
# The instructions of the ball pass on one thread, counted by valgrind's
# callgrind, for the benchmark's scenes, in this tree and in an older one
# (a commit, default where this branch left main) built the same way, side by side.
#
#   scripts/pass-instructions.sh [BASE] [SCENE/N ...]
#
# Default scenes: pile/5000 dense/5000 drop/5000 rain/2000 rain/5000
# rain/10000, 60 frames each from the scene's start. Both trees are built
# with the default preset; the older one from `git archive` under
# $TMPDIR, with bench/pass_instructions.cpp copied in. Each scene is made
# once, outside valgrind, and read back by both. The two builds' states
# after the passes must agree, or the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-$(git merge-base HEAD main)}
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(pile/5000 dense/5000 drop/5000 rain/2000 rain/5000 rain/10000)
frames=${FRAMES:-60}
work=${TMPDIR:-/tmp}/pass-instructions
mkdir -p "$work"

cmake --preset default >/dev/null
cmake --build --preset default --target pass_instructions >/dev/null

rev=$(git rev-parse --short "$base")
old=$work/tree-$rev
if [ ! -x "$old/build/bench/pass_instructions" ]; then
  rm -rf "$old"
  mkdir -p "$old"
  git archive "$rev" | tar -x -C "$old"
  cp bench/pass_instructions.cpp "$old/bench/"
  grep -q pass_instructions "$old/bench/CMakeLists.txt" ||
    printf '\nadd_executable(pass_instructions pass_instructions.cpp)\ntarget_link_libraries(pass_instructions PRIVATE tolvane_core tolvane_shared)\n' \
      >>"$old/bench/CMakeLists.txt"
  (cd "$old" && cmake --preset default >/dev/null && cmake --build --preset default --target pass_instructions >/dev/null)
fi

count() {  # tree scene n file: the instructions of the measured function
  local out=$work/callgrind.$$
  (cd "$1" && valgrind --tool=callgrind --callgrind-out-file="$out" \
    --toggle-collect=pass_instructions_measured ./build/bench/pass_instructions "$2" "$3" "$4" "$frames" \
    2>/dev/null) >"$work/state.$$"
  local ir
  ir=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  rm -f "$out"
  echo "$ir $(cat "$work/state.$$")"
}

printf '%-12s %16s %16s %7s\n' scene "$rev" this ratio
for s in "${scenes[@]}"; do
  scene=${s%/*}
  n=${s#*/}
  file=$work/scene-$scene-$n.bin
  [ -s "$file" ] || ./build/bench/pass_instructions "$scene" "$n" "$file"
  read -r a astate < <(count "$old" "$scene" "$n" "$file")
  read -r b bstate < <(count . "$scene" "$n" "$file")
  if [ "$astate" != "$bstate" ]; then
    echo "pass-instructions: $s: the two builds disagree: $astate / $bstate" >&2
    exit 1
  fi
  awk -v s="$s" -v a="$a" -v b="$b" 'BEGIN { printf "%-12s %16.0f %16.0f %7.3f\n", s, a, b, a / b }'
done
