#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests.
#
#   scripts/test.sh        the everyday build (dev) and its whole suite: what a change needs
#   scripts/test.sh --all  the full matrix that CI runs (.ci/run): the everyday build; the whole
#                          suite again under AddressSanitizer and UndefinedBehaviorSanitizer; the
#                          everyday build's test programs again, each in random orders; the
#                          package's own Release build (-O3, Debian's flags) with the whole suite,
#                          then both packages checked in a throwaway root and the Debian source
#                          package built twice; a Clang build with the whole suite; the
#                          core's tests and every window test under ThreadSanitizer; the fuzz
#                          targets for two minutes together.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") all=false ;;
  --all) all=true ;;
  *) echo "usage: scripts/test.sh [--all]" >&2; exit 2 ;;
esac

scripts/install-deps.sh
scripts/check-format.sh
presets=(dev)
$all && presets+=(asan)
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
$all || exit 0

echo "== shuffled"
# ctest runs each test in a process of its own; here each test program runs all its tests in
# one process, in a random order, twenty times over, so a test that leans on what another left
# behind fails. The printed seed repeats the same twenty orders (--gtest_random_seed=N). The
# walk to the bottom of a 5,000-level tree is left out: at half a minute a run, twenty runs
# would take longer than all the rest. A program still running after half an hour has hung.
for program in build/dev/tests/*/*_tests; do
  seed=$((RANDOM % 99999 + 1))
  echo "$program --gtest_random_seed=$seed"
  QT_QPA_PLATFORM=offscreen timeout --signal=ABRT 1800 \
    "$program" --gtest_shuffle --gtest_repeat=20 --gtest_brief=1 \
    --gtest_random_seed="$seed" \
    --gtest_filter='-DeepTreeTest.IsWalkedToTheBottomInOrderUnderTheCommonOpenFileLimit'
done

echo "== package"
# Both packages (the command line's and the window's) into a throwaway root, never onto this
# machine; then the Debian source package, built twice and compared.
debs=$(scripts/package.sh -DTALMORO_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
ctest --preset package -j2
# shellcheck disable=SC2086 # one path a line, none with blanks
scripts/check-package.sh $debs
scripts/check-source-package.sh

echo "== clang"
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang -j2

echo "== tsan"
# The window tests run whole: the worker, the hand-over and the window share data across
# threads there. The suppressions name only Qt's and the C library's own frames.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
# Tests fork the threaded test process (a child that reads as another user, one that runs the
# disk-image tools); ThreadSanitizer would stop the run at such a fork unless told otherwise
# (die_after_fork=0).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan-suppressions.txt"
# Each test's name is printed as it starts, and a program that runs on for half an hour is
# stopped: a test that hangs fails the run, named, instead of holding CI to its time limit.
for area in engine scan cure ui; do
  QT_QPA_PLATFORM=offscreen timeout --signal=ABRT 1800 "build/tsan/tests/$area/${area}_tests"
done

echo "== fuzz"
scripts/fuzz.sh 160
