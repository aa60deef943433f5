#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the everyday build; the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer; the package's own Release build
# (-O3, Debian's flags) with the whole suite, then the package checked, installed and removed;
# a Clang build with the whole suite; the core's and the hand-over's tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh
for preset in dev asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done

echo "== package"
deb=$(scripts/package.sh -DTALMORO_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON | tail -n 1)
ctest --preset package -j2
scripts/check-package.sh "$deb"

echo "== clang"
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang -j2

echo "== tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-suppressions.txt"
for area in engine scan cure; do
  "build/tsan/tests/$area/${area}_tests" --gtest_brief=1
done
QT_QPA_PLATFORM=offscreen build/tsan/tests/ui/ui_tests --gtest_brief=1 --gtest_filter='*Handover*'
