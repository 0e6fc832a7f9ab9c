#!/usr/bin/env python3
"""Feeds mutated command lines to `spider-swarm --control` and checks every reply.

    tools/fuzz_control_lines.py PATH/TO/spider-swarm [--lines N] [--processes P] [--seed S]

Each process drives one game with N/P lines: valid commands and, four times in five, commands
mutated (bytes dropped and inserted, numbers out of range, deep nesting, long texts, broken UTF-8). Every line must get exactly
one reply line, a JSON object with a boolean "ok", within a second (the first, which waits for
the game to start, within 30 s). Prints how many lines were
sent, how many were refused, and the slowest reply; exits 1 at the first fault. Build the game
with -DSWARM_SANITIZE=ON to run it under the sanitizers.
"""
import argparse
import json
import multiprocessing
import os
import random
import select
import subprocess
import sys
import tempfile
import time

VALID = [
    '{"cmd":"load","scene":"game"}',
    '{"cmd":"load","scene":"highscores","seed":7}',
    '{"cmd":"step"}',
    '{"cmd":"step","frames":30}',
    '{"cmd":"step","frames":5,"dt":0.02}',
    '{"cmd":"touch","id":1,"phase":"began","x":540,"y":960}',
    '{"cmd":"touch","id":1,"phase":"moved","x":0.5,"y":-1,"space":"world"}',
    '{"cmd":"touch","id":1,"phase":"stationary"}',
    '{"cmd":"touch","id":1,"phase":"ended","x":540,"y":960}',
    '{"cmd":"touch","id":2,"phase":"cancelled"}',
    '{"cmd":"state"}',
    '{"cmd":"sounds"}',
    '{"cmd":"prefs"}',
    '{"cmd":"press","button":"pause"}',
    '{"cmd":"press","button":"resume"}',
    '{"cmd":"press","button":"close"}',
    '{"cmd":"press","button":"playAgain"}',
    '{"cmd":"settings"}',
    '{"cmd":"notify","title":"Spiders","body":"They are back"}',
]
FRAGMENTS = [
    '1e309', '-1e309', '5e-324', '-0', '18446744073709551616', '-9223372036854775809', '1e-400', 'NaN',
    'null', 'true', '"\\u0000"', '"\\ud800"', '[]', '{}', '"', '\\', ',', ':', '}', ']', '\udcff', '\udcc3',
    '600', '601', '0.001', '0.1', '0.1000001', '1e6', '1000001', '1000', '1001',
]


def byte(value):
    # Bytes above 127 go out as they are, not as UTF-8 (see the surrogateescape below).
    return chr(value) if value < 128 else chr(0xdc00 + value)


def mutate(rng):
    line = rng.choice(VALID)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(8)
        at = rng.randint(0, len(line))
        if kind == 0:
            line = line[:at] + rng.choice(FRAGMENTS) + line[at:]
        elif kind == 1 and line:
            line = line[:at] + line[at + 1:]
        elif kind == 2:
            line = line[:at] + byte(rng.randrange(0, 256)) + line[at:]
        elif kind == 3:
            depth = rng.choice([9, 100, 5000, 60000])
            line = line[:at] + '[' * depth + ']' * rng.choice([depth, 0]) + line[at:]
        elif kind == 4:
            line = line[:at] + 'x' * rng.choice([100, 10000, 200000]) + line[at:]
        elif kind == 5:
            # A number in place of another.
            digits = [i for i, c in enumerate(line) if c.isdigit()]
            if digits:
                i = rng.choice(digits)
                line = line[:i] + rng.choice(FRAGMENTS) + line[i + 1:]
        elif kind == 6:
            line = line[:at] + ',"' + rng.choice(['frames', 'dt', 'x', 'y', 'id', 'scene', 'seed', 'button',
                                                 'phase', 'space', 'cmd']) + '":' + rng.choice(FRAGMENTS) + line[at:]
        else:
            line = line[:at] + rng.choice(VALID) + line[at:]
    return line.replace('\n', ' ').replace('\r', ' ')


def drive(task):
    executable, lines, seed = task
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as prefs:
        game = subprocess.Popen([executable, '--control', '--prefs', prefs], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = game.stdout.fileno()
        pending = b''
        refused = 0
        slowest = (0.0, '')
        try:
            for n in range(lines):
                # Now and then a fresh game, and a fifth of the lines as a tool would send them.
                line = VALID[0] if n % 500 == 0 else rng.choice(VALID) if rng.random() < 0.2 else mutate(rng)
                started = time.monotonic()
                game.stdin.write(line.encode('utf-8', 'surrogateescape') + b'\n')
                game.stdin.flush()
                # The first reply waits for the game to start as well.
                limit = 30.0 if n == 0 else 1.0
                while b'\n' not in pending:
                    left = limit - (time.monotonic() - started)
                    ready = select.select([out], [], [], max(left, 0))[0]
                    if not ready:
                        return f'no reply within {limit:.0f} s to: {line[:200]!r}'
                    chunk = os.read(out, 1 << 20)
                    if not chunk:
                        return f'the game ended (status {game.wait()}) on: {line[:200]!r}'
                    pending += chunk
                reply, pending = pending.split(b'\n', 1)
                if pending:
                    return f'more than one reply line to: {line[:200]!r}'
                took = time.monotonic() - started
                if took > slowest[0] and n > 0:
                    slowest = (took, line[:80])
                try:
                    parsed = json.loads(reply)
                except ValueError:
                    return f'a reply that is not JSON: {reply[:200]!r} to {line[:200]!r}'
                if not isinstance(parsed, dict) or not isinstance(parsed.get('ok'), bool):
                    return f'a reply without "ok": {reply[:200]!r}'
                refused += not parsed['ok']
        finally:
            game.kill()
            game.wait()
    return (lines, refused, slowest)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('executable')
    parser.add_argument('--lines', type=int, default=100000)
    parser.add_argument('--processes', type=int, default=4)
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args()
    share = args.lines // args.processes
    tasks = [(args.executable, share, args.seed * 1000 + p) for p in range(args.processes)]
    with multiprocessing.Pool(args.processes) as pool:
        results = pool.map(drive, tasks)
    faults = [r for r in results if isinstance(r, str)]
    for fault in faults:
        print('FAULT:', fault)
    done = [r for r in results if not isinstance(r, str)]
    if done:
        slowest = max(r[2] for r in done)
        print(f'{sum(r[0] for r in done)} lines, {sum(r[1] for r in done)} refused, '
              f'slowest reply {slowest[0] * 1000:.0f} ms ({slowest[1]!r})')
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
