#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: Clang, libFuzzer, ASan + UBSan) and runs them for
# SECONDS together (160 by default), an equal part each, starting from their seed corpora in
# fuzz/corpus/. What a run finds beyond the seeds stays in build/fuzz/found/; an input that fails
# is written to build/fuzz/ and named in the output, and fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(matcher_fuzz pe_cure_fuzz archive_fuzz image_fuzz)
total="${1:-160}"
seconds=$((total / ${#targets[@]}))
[ "$seconds" -ge 1 ] || seconds=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in "${targets[@]}"; do
  echo "== $target, ${seconds}s"
  found="build/fuzz/found/$target"
  mkdir -p "$found"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build/fuzz/)
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  # The first folder takes the new inputs, so the committed seeds stay as they are.
  "build/fuzz/fuzz/$target" "${options[@]}" "$found" "fuzz/corpus/$target"
done
