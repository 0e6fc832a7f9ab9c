#!/usr/bin/env python3
"""Drives `spider-swarm --control` as an outside tool would.

Loads a seeded game, steps until a spider sleeps, taps it at its world position and shows the
score rising and the spider dying. Python 3 standard library only.

    tools/control_example.py [PATH/TO/spider-swarm] [--seed N]
"""
import argparse
import json
import math
import pathlib
import subprocess
import sys
import tempfile

DEFAULT_EXE = pathlib.Path(__file__).resolve().parent.parent / "build" / "release" / "spider-swarm"


class Game:
    """One --control session: a command goes out as a JSON line, its reply comes back as one."""

    def __init__(self, exe, prefs_dir):
        # A preferences folder of its own, so the tool never touches the player's records.
        self.proc = subprocess.Popen([str(exe), "--control", "--prefs", str(prefs_dir)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send_line(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        reply = self.proc.stdout.readline()
        if not reply:
            raise RuntimeError("the game closed its output")
        return json.loads(reply)

    def send(self, cmd, **fields):
        reply = self.send_line(json.dumps({"cmd": cmd, **fields}))
        if not reply["ok"]:
            raise RuntimeError(f"{cmd} failed: {reply['error']}")
        return reply

    def state(self):
        return self.send("state")

    def close(self):
        self.send("quit")
        self.proc.stdin.close()
        return self.proc.wait()


def lonely_sleeper(spiders, room=0.8):
    """A spider a tap kills (asleep, not dying) with no other spider close enough to catch the tap."""
    for s in spiders:
        if not s["isSleepOffset"] or s["IsDestroy"]:
            continue
        if all(o["id"] == s["id"] or math.dist((o["x"], o["y"]), (s["x"], s["y"])) > room for o in spiders):
            return s
    return None


def find(spiders, spider_id):
    return next((s for s in spiders if s["id"] == spider_id), None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe", nargs="?", default=DEFAULT_EXE, help=f"the game (default: {DEFAULT_EXE})")
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as prefs:
        game = Game(args.exe, prefs)
        game.send("load", scene="game", seed=args.seed)
        # A mistake costs nothing but an error reply; the session goes on.
        print("a malformed line gets:", game.send_line("step 10")["error"])

        s = game.state()
        print(f"loaded: {len(s['spiders'])} spiders, music {s['music']}")
        target = None
        while target is None:
            if s["time"] > 20:
                raise RuntimeError("no spider fell asleep in 20 s")
            game.send("step", frames=15)
            s = game.state()
            target = lonely_sleeper(s["spiders"])
        score_before = s["score"]
        print(f"t={s['time']:.2f}s score {score_before:.1f}: spider {target['id']} sleeps at "
              f"({target['x']:.2f}, {target['y']:.2f})")

        # A tap: the finger comes down for one frame and goes up in the next, at world coordinates.
        where = {"x": target["x"], "y": target["y"], "space": "world"}
        game.send("touch", id=1, phase="began", **where)
        game.send("step")
        game.send("touch", id=1, phase="ended", **where)
        game.send("step")

        s = game.state()
        hit = find(s["spiders"], target["id"])
        print(f"t={s['time']:.2f}s score {s['score']:.1f}, streak {s['inRow']}; spider {target['id']}: "
              f"IsDestroy={hit and hit['IsDestroy']} touched={hit and hit['touched']}")
        kills = [e["clip"] for e in game.send("sounds")["sounds"] if e["clip"].endswith("Kill")]
        print("kill sound:", ", ".join(kills) or "none")

        game.send("step", frames=60)
        s = game.state()
        gone = find(s["spiders"], target["id"]) is None
        print(f"t={s['time']:.2f}s spider {target['id']} {'is gone' if gone else 'is still there'}")
        code = game.close()

    # A kill is worth 2 or 4 points on top of the clock's second per second.
    ok = s["score"] >= score_before + 2 and hit and hit["IsDestroy"] and hit["touched"] and gone and code == 0
    print("tap killed the spider" if ok else "the tap did not kill the spider")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
