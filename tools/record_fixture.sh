#!/usr/bin/env bash
# Records the bot game that tests/ReplayTest.cpp replays frame for frame, with the game as built
# in BUILD (default build/test): from the splash, through the menu and its advert, to the game's
# end. A change that alters the game on purpose records it again.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
prefs="$(mktemp -d)"
trap 'rm -rf "$prefs"' EXIT
"$build/spider-swarm" --headless --scene splash --seed 11 --bot --prefs "$prefs" --record tests/data/long-bot-game.replay
