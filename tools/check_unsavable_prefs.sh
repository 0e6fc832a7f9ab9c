#!/usr/bin/env bash
# Plays a game whose scores cannot be saved: a read-only preferences folder, a full file system and
# a prefs.json nobody may read. Each time the good table must be left as it was, the game must end
# with a non-zero status, and it must say why.
#
#   sudo tools/check_unsavable_prefs.sh PATH/TO/spider-swarm
#
# Needs root to mount a small tmpfs; the game itself runs as the user nobody, for whom file modes
# hold (they do not for root).
set -euo pipefail
game="$(realpath "$1")"
work="$(mktemp -d)"
chmod 755 "$work"
full="$work/full"
cleanup() {
  mountpoint -q "$full" && umount "$full"
  rm -rf "$work"
}
trap cleanup EXIT

good='{"HasLaunched":1,"HighScoreTable":"{\"highScores\":[{\"score\":900},{\"score\":700}]}"}'
faults=0

# check NAME FOLDER: plays one game as nobody with FOLDER as its preferences folder.
check() {
  local name="$1" folder="$2"
  local before status=0
  before="$(cat "$folder/prefs.json" 2>/dev/null || true)"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$game" --headless --seed 3 --prefs "$folder" >"$work/out" 2>"$work/err" || status=$?
  local after
  after="$(cat "$folder/prefs.json" 2>/dev/null || true)"
  echo "== $name: exit status $status"
  sed 's/^/   out: /' "$work/out"
  sed 's/^/   err: /' "$work/err"
  if [ "$after" != "$before" ]; then echo "   FAULT: the table changed"; faults=$((faults + 1)); fi
  if [ "$status" -eq 0 ]; then echo "   FAULT: the run ended with status 0"; faults=$((faults + 1)); fi
  if ! grep -q "could not be saved" "$work/err"; then echo "   FAULT: no word of it"; faults=$((faults + 1)); fi
}

mkdir "$work/readonly"
printf '%s' "$good" >"$work/readonly/prefs.json"
chmod 555 "$work/readonly"
check "read-only folder" "$work/readonly"

mkdir "$work/unreadable"
printf '%s' "$good" >"$work/unreadable/prefs.json"
chmod 000 "$work/unreadable/prefs.json"
chmod 777 "$work/unreadable"
check "prefs.json of mode 000" "$work/unreadable"
if [ "$(ls "$work/unreadable")" != "prefs.json" ] && ls "$work/unreadable" | grep -q unreadable-; then
  echo "   FAULT: the file was set aside as damaged"; faults=$((faults + 1))
fi

mkdir "$full"
mount -t tmpfs -o size=16k tmpfs "$full"
chmod 777 "$full"
printf '%s' "$good" >"$full/prefs.json"
chmod 666 "$full/prefs.json"
dd if=/dev/zero of="$full/filler" bs=1k count=64 2>/dev/null || true
check "full file system" "$full"

echo "$faults faults"
[ "$faults" -eq 0 ]
