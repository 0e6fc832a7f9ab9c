#!/usr/bin/env python3
"""Kills games while they save their scores into one folder, and checks that no score is lost.

    tools/kill_saving_games.py PATH/TO/spider-swarm [--kills N] [--games G]

Each round starts G headless games at once in a fresh preferences folder and kills one of them
(SIGKILL) at a random moment around the end of its game, when it saves. Every other round the
games share a seed, so they end and save at the same moment. After each round the file must read
as JSON, and its table must hold the score of every game that finished (G scores fit in the five
kept), and at most the killed game's besides. Runs until N games have been killed while running;
prints each fault and a summary, and exits 1 if there was one.
"""
import argparse
import json
import random
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def table_of(folder):
    stored = json.loads((Path(folder) / 'prefs.json').read_text())
    return [entry['score'] for entry in json.loads(stored['HighScoreTable'])['highScores']]


def start(executable, folder, seed):
    return subprocess.Popen([executable, '--headless', '--seed', str(seed), '--prefs', folder],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def round_of(executable, games, seeds, kill_after, rng):
    with tempfile.TemporaryDirectory() as folder:
        running = [start(executable, folder, seed) for seed in seeds]
        victim = rng.randrange(games)
        time.sleep(kill_after)
        killed = running[victim].poll() is None
        running[victim].kill()
        finished = []
        for i, game in enumerate(running):
            out, err = game.communicate()
            if i == victim or game.returncode != 0:
                if i != victim:
                    return killed, f'game {i} ended with status {game.returncode}: {err.strip()}'
                continue
            finished.append(round(json.loads(out)['score']))
        try:
            table = table_of(folder)
        except (OSError, ValueError, KeyError) as e:
            return killed, f'the table cannot be read: {e}'
        left = list(table)
        for score in finished:
            near = [t for t in left if abs(t - score) <= 1]
            if not near:
                return killed, f'score {score} is missing from {table} (finished: {finished})'
            left.remove(near[0])
        if len(left) > 1:
            return killed, f'{table} holds more than the finished {finished} and one killed game'
        return killed, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('executable')
    parser.add_argument('--kills', type=int, default=300)
    parser.add_argument('--games', type=int, default=4)
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    # How long a game takes here, to aim the kills at its end.
    lengths = []
    for seed in range(1, 4):
        with tempfile.TemporaryDirectory() as folder:
            began = time.monotonic()
            start(args.executable, folder, seed).communicate()
            lengths.append(time.monotonic() - began)
    length = statistics.median(lengths)

    kills = rounds = 0
    faults = []
    while kills < args.kills:
        shared = rounds % 2 == 0
        seeds = [1000 + rounds] * args.games if shared else [1000 + rounds * args.games + i for i in range(args.games)]
        killed, fault = round_of(args.executable, args.games, seeds, rng.uniform(0.6, 1.2) * length, rng)
        rounds += 1
        kills += killed
        if fault:
            faults.append(fault)
            print(f'FAULT in round {rounds}: {fault}', flush=True)
    print(f'{rounds} rounds of {args.games} games, {kills} killed while running, {len(faults)} faults')
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
