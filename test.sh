#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test; then
# builds the advert service's tests with ThreadSanitizer (they need only the engine layer) and runs them.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWARM_SANITIZE=ON -DSWARM_BENCH=OFF >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWARM_THREAD_SANITIZE=ON -DSWARM_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$(nproc)" --target swarm_advert_tests
TSAN_OPTIONS="halt_on_error=1" build/tsan/swarm_advert_tests
