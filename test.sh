#!/usr/bin/env bash
# Sets up, then builds and runs every test twice: with g++, and with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, whose build also runs each fuzz target for a short while; then
# the advert service's and the native network's tests (they need only the engine layer) under
# ThreadSanitizer. These builds are lightly optimised (the tests' own code not at all), without
# debug information, and built a few files at a time as one (a unity build, which parses each
# header once per batch): the quickest that run it all. Last, it builds the web page and tests it in a browser. Each part
# says how long it took: the whole must stay well within what CI allows.
set -euo pipefail
cd "$(dirname "$0")"
quick=(-DCMAKE_BUILD_TYPE=Check "-DCMAKE_CXX_FLAGS_CHECK=-O1 -DNDEBUG" -DSWARM_TEST_CODE_FLAGS=-O0 -DSWARM_BENCH=OFF
  -DCMAKE_UNITY_BUILD=ON)
jobs=$(nproc)

part() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s"
}

setup() {
  # The board's tests start a PostgreSQL server of their own.
  tools/setup.sh postgresql
  tools/web/setup.sh
}
gcc_build() {
  CXX=g++ cmake -S . -B build/test "${quick[@]}" -DSWARM_SANITIZE=OFF >/dev/null
  cmake --build build/test -j"$jobs"
  ctest --test-dir build/test --output-on-failure -j"$jobs"
}
clang_build() {
  CXX=clang++-14 cmake -S . -B build/clang "${quick[@]}" -DSWARM_SANITIZE=ON -DSWARM_FUZZ=ON >/dev/null
  cmake --build build/clang -j"$jobs"
  ctest --test-dir build/clang --output-on-failure -j"$jobs"
}
tsan_build() {
  CXX=g++ cmake -S . -B build/tsan "${quick[@]}" -DSWARM_THREAD_SANITIZE=ON -DSWARM_BOARD=OFF >/dev/null
  cmake --build build/tsan -j"$jobs" --target swarm_advert_tests swarm_network_tests
  TSAN_OPTIONS="halt_on_error=1" build/tsan/swarm_advert_tests
  TSAN_OPTIONS="halt_on_error=1" build/tsan/swarm_network_tests
}
# The web build, played in Debian's Chromium as a phone and checked against the native game.
page() {
  tools/web/build.sh build/web
  node tools/web/page_test.mjs build/web/game/page build/test/spider-swarm build/web/screens
}

part "setting up" setup
part "the g++ build and its tests" gcc_build
part "the clang build and its tests" clang_build
part "the ThreadSanitizer tests" tsan_build
part "the page and its test" page
echo "test.sh: all passed in $SECONDS s"
