#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test: with
# g++, then with clang, whose build also runs each fuzz target for a short while; then builds the
# advert service's tests with ThreadSanitizer (they need only the engine layer) and runs them. Then
# it builds the web page and tests it in a browser.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWARM_SANITIZE=ON -DSWARM_BENCH=OFF >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWARM_THREAD_SANITIZE=ON -DSWARM_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$(nproc)" --target swarm_advert_tests
TSAN_OPTIONS="halt_on_error=1" build/tsan/swarm_advert_tests
# Lightly optimised, without debug information and without inlining across files: the quickest
# build that runs it all.
CXX=clang++-14 cmake -S . -B build/clang -DCMAKE_BUILD_TYPE=Check "-DCMAKE_CXX_FLAGS_CHECK=-O1 -DNDEBUG" \
  -DSWARM_SANITIZE=ON -DSWARM_FUZZ=ON -DSWARM_BENCH=OFF >/dev/null
cmake --build build/clang -j"$(nproc)"
ctest --test-dir build/clang --output-on-failure -j"$(nproc)"
# The web build, played in Debian's Chromium as a phone and checked against the native game.
tools/web/setup.sh
tools/web/build.sh build/web
node tools/web/page_test.mjs build/web/game/page build/test/spider-swarm build/web/screens
