#!/usr/bin/env python3
"""Frame rate of a played game, from its recording.

A recording (`spider-swarm --record FILE`) keeps every frame's real duration, so a game played in
a window shows afterwards how steadily it kept up, span by span of game time:

    tools/frame_times.py FILE [--span SECONDS]
"""
import argparse
import json
import statistics


def frame_lengths(path):
    """(game time at the frame's end, its length in seconds) for every frame."""
    clock = 0.0
    for line in open(path, encoding="utf-8"):
        record = json.loads(line)
        if "frame" in record and "dt" in record:
            clock += record["dt"]
            yield clock, record["dt"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("recording")
    parser.add_argument("--span", type=float, default=20, help="seconds of game time per line (default 20)")
    args = parser.parse_args()
    spans = {}
    for clock, length in frame_lengths(args.recording):
        spans.setdefault(int(clock // args.span), []).append(length)
    print("from (s)  to (s)  frames/s  median (ms)  95% under (ms)  longest (ms)")
    for index in sorted(spans):
        lengths = sorted(spans[index])
        seconds = sum(lengths)
        print(f"{index * args.span:8.0f} {(index + 1) * args.span:7.0f} {len(lengths) / seconds:9.1f}"
              f" {statistics.median(lengths) * 1000:12.1f} {lengths[int(len(lengths) * 0.95)] * 1000:15.1f}"
              f" {lengths[-1] * 1000:13.1f}")


if __name__ == "__main__":
    main()
