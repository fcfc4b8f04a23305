#!/usr/bin/env python3
"""Writes the results table: tilvex-bench's JSON and bench/startup's rows, as Markdown.

Usage: bench/report.py --load-before L --load-after L --cores N RESULTS > docs/performance.md
RESULTS holds bench-PLATFORM.json and startup-PLATFORM.tsv for each platform run,
and steps-PLATFORM.tsv where bench/profile-steps counted instructions there.
"""
import argparse
import json
import os
import platform
import random
import statistics
import subprocess
import sys
from datetime import datetime, timezone

# (measure, its floor, target ratio, what one unit of the figure is)
PAIRS = [
    ("BM_NewGame/262144", "BM_BareWalk/262144", 2.0, "a new game of 262144 steps, nothing drawn"),
    ("BM_VisibleStep/4096", "BM_RepaintFloor", 1.25, "one drawn step"),
]
# Shown beside a pair to explain its gap: (measure, the comparison it explains)
EXPLAIN = [
    ("BM_RepaintSwap", "BM_RepaintFloor",
     "two bare panels trading places: a drawn step also clears the cell it leaves"),
    ("BM_TileSwap", "BM_RepaintSwap",
     "the same trade between two tiles of the real board: the main window and the "
     "surface's sixteen panels"),
    ("BM_VisibleStep/4096", "BM_TileSwap",
     "the walk's own work per drawn step: random numbers, captions, the progress text"),
]
RECORD = ["BM_LoadSettings", "BM_SaveSettings"]
# In the order shown: (file suffix, how the platform is named)
PLATFORMS = [
    ("offscreen", "offscreen (no display server)"),
    ("xcb", "X11: a private Xvfb, no window manager"),
    ("wayland", "Wayland: a private weston, headless, pixman renderer"),
]
STARTUP_RATIO = 1.2
MEMORY_MARGIN_KIB = 4 * 1024


def cpu_model():
    with open("/proc/cpuinfo", encoding="utf-8") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def qt_version():
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                              capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def seconds(value, unit):
    return value * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[unit]


def show_time(value):
    for scale, unit in ((1.0, "s"), (1e-3, "ms"), (1e-6, "µs")):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value / 1e-9:.3g} ns"


def aggregates(path):
    """run name -> aggregate name -> row; the drawn step counts per step."""
    with open(path, encoding="utf-8") as file:
        data = json.load(file)
    runs = {}
    for row in data["benchmarks"]:
        per = 1
        if "per_step" in row:  # a whole drawn game: divide by its steps
            per = int(row["run_name"].rsplit("/", 1)[1])
        entry = runs.setdefault(row["run_name"], {})
        if row.get("run_type") != "aggregate":  # one repetition
            entry.setdefault("samples", []).append(
                seconds(row["cpu_time"], row["time_unit"]) / per)
            continue
        if row.get("aggregate_unit") == "percentage":  # a fraction, not a time
            entry[row["aggregate_name"]] = {"cpu": row["cpu_time"], "real": row["real_time"]}
            continue
        entry[row["aggregate_name"]] = {
            "cpu": seconds(row["cpu_time"], row["time_unit"]) / per,
            "real": seconds(row["real_time"], row["time_unit"]) / per,
            "repetitions": row["repetitions"],
        }
    return data["context"], runs


def ratio_interval(mine, base, resamples=2000):
    """5th and 95th percentile of the ratio of medians over bootstrap resamples of
    each benchmark's repetitions; None without the repetitions."""
    if len(mine) < 2 or len(base) < 2:
        return None
    pick = random.Random(1)  # the same table from the same results
    ratios = sorted(
        statistics.median(pick.choices(mine, k=len(mine)))
        / statistics.median(pick.choices(base, k=len(base)))
        for _ in range(resamples))
    return ratios[resamples * 5 // 100], ratios[resamples * 95 // 100 - 1]


def steps_rows(path):
    """mode -> instructions per step, as bench/profile-steps printed them."""
    counts = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            mode, count = line.split()
            counts[mode] = int(count)
    return counts


def startup_rows(path):
    rows = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            fields = line.rstrip("\n").split("\t")
            if line.startswith("#") or fields[0] == "run":
                continue
            rows.append((int(fields[0]), fields[1], float(fields[2]), int(fields[3])))
    return rows


def verdict(holds):
    return "holds" if holds else "**misses**"

NOTE = """Where a drawn step's time goes on a display server, found with xtrace, strace -c
and callgrind (Qt 6.4.2, on the code this table was made from):

- Every repaint ends in one flush. Qt's X11 backing store shares its pixels with the
  server (MIT-SHM) and, before it paints again over pixels it has just sent, waits
  for a round trip (GetInputFocus) so that the server is done reading them. A drawn
  step paints the cell the step before flushed, and the floor its one panel again,
  so each pays that round trip once per step.
- A step's two cells are neighbours: the flushed region is one 128 × 64 or 64 × 128
  rectangle, one ShmPutImage, as the floor's one.
- The gap was a second round trip per step. Each tile shown under the resting
  pointer made Qt ask the server where the pointer is (QueryPointer) to send enter
  and leave events; xtrace counted 1084 of them in 1000 steps. A drawn walk now holds
  a mouse grab on a widget that is never shown, for the walk only: Qt then skips the
  question, and with no window of its own the grab never reaches the server. The
  benchmark's window sits under the pointer, as a player's board does.
- The caption changes at most 101 times a game. On X11 each change is two
  ChangeProperty requests (the title in UTF-8 and in the older encoding) and their
  PropertyNotify events back, and about 32 000 instructions, most of them Xlib
  converting the title: some 3 million a game, under 1 000 a step of a 4096-step one.
- What is left is painting, and it is the board's, not the walk's: in the X11
  instruction counts a walk's step costs what a tile swap on the board costs, and
  both about 1.2× the floor's. The cell a step vacates is filled with the board's
  background, which the floor's panel, shown again where it was, never needs, and
  each paint walks the main window's deeper tree of widgets. A third of every
  step, the floor's included, is the panel's one-pixel bevel (`qDrawShadePanel`
  draws it as lines through the raster engine).
- Times on a display server swing with whatever else the machine runs, and with
  the machine itself: the game, Qt's X event thread and the server share two
  cores. Within one hour on a quiet machine single runs of the same code read the
  drawn step's CPU-time ratio on X11 anywhere from 1.10 to 1.37, and 1.28 at a load
  of 3. So `tools/bench` waits for the machine to settle, takes 31 repetitions,
  shows the interval a rerun may read in, and the instruction counts give the
  same comparison free of all that.
- On Wayland Qt 6.4's shared-memory backing store takes a free buffer for every
  paint, and while the compositor still holds the last one it copies the whole
  window into another before painting, and now and then it stalls until one is
  released (Qt's own log: 80 stalls in 300 steps). The bigger the window, the
  dearer the step, so the main window pays far more per step than the floor's
  64 × 64 one: in the Wayland instruction counts the board's steps cost about
  three times the floor's, against 1.2 times on X11. Weston's GL renderer (on
  llvmpipe), which gives a shared-memory buffer back as soon as it has copied it,
  left the drawn step's ratio as it was (1.79× in five repetitions)."""


# bench/profile-steps' modes, each with the benchmark it runs and its floor
STEP_MODES = [
    ("walk", "a drawn walk's step (`BM_VisibleStep`)", "floor"),
    ("tileswap", "a tile swap on the board (`BM_TileSwap`)", "floor"),
    ("floor", "the floor's bare panel (`BM_RepaintFloor`)", None),
]


def steps_section(say, counts):
    say("Instructions per step, counted by callgrind (`bench/profile-steps`) in the thread")
    say("that paints: unlike the times, no other process sways them.")
    say("")
    say("| steps of | instructions per step | against the floor |")
    say("| --- | --- | --- |")
    for mode, what, floor in STEP_MODES:
        if mode not in counts:
            continue
        against = f"{counts[mode] / counts[floor]:.2f}×" if floor in counts else "—"
        count = f"{counts[mode]:,}".replace(",", " ")
        say(f"| {what} | {count} | {against} |")
    say("")


def benchmark_section(say, name, context, runs, counts=None):
    say(f"### {name}")
    say("")
    say("| benchmark | median CPU | floor | floor median CPU | ratio | 90 % interval | "
        "wall ratio | target | |")
    say("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    for measure, floor, target, unit in PAIRS:
        if measure not in runs or floor not in runs:
            continue
        mine, base = runs[measure]["median"], runs[floor]["median"]
        ratio = mine["cpu"] / base["cpu"]
        wall = mine["real"] / base["real"]
        interval = ratio_interval(runs[measure].get("samples", []),
                                  runs[floor].get("samples", []))
        shown = f"{interval[0]:.2f}–{interval[1]:.2f}×" if interval else "—"
        say(f"| `{measure}` ({unit}) | {show_time(mine['cpu'])} | `{floor}` | "
            f"{show_time(base['cpu'])} | {ratio:.2f}× | {shown} | {wall:.2f}× | "
            f"≤ {target:g}× | {verdict(ratio <= target)} |")
    say("")
    say("The interval is where the CPU ratio fell in 90 % of 2000 resamplings of the")
    say("repetitions: a rerun on the same machine may read anywhere in it.")
    explained = [row for row in EXPLAIN if row[0] in runs and row[1] in runs]
    if explained:
        say("")
        say("Not targets, but where a gap comes from, step by step from the floor:")
        say("")
        say("| benchmark | median CPU | median wall | compared with | its median CPU | "
            "its median wall | CPU ratio | wall ratio | why |")
        say("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
        for measure, other, why in explained:
            mine, base = runs[measure]["median"], runs[other]["median"]
            say(f"| `{measure}` | {show_time(mine['cpu'])} | {show_time(mine['real'])} | "
                f"`{other}` | {show_time(base['cpu'])} | {show_time(base['real'])} | "
                f"{mine['cpu'] / base['cpu']:.2f}× | {mine['real'] / base['real']:.2f}× | {why} |")
    recorded = [measure for measure in RECORD if measure in runs]
    if recorded:
        say("")
        say("For the record, with no floor:")
        say("")
        say("| benchmark | median CPU | median wall |")
        say("| --- | --- | --- |")
        for measure in recorded:
            mine = runs[measure]["median"]
            say(f"| `{measure}` | {show_time(mine['cpu'])} | {show_time(mine['real'])} |")
    say("")
    spread = []
    repetitions = 0
    for measure, entry in sorted(runs.items()):
        if "cv" in entry:
            spread.append(f"`{measure}` {entry['cv']['cpu'] * 100:.1f} %")
        repetitions = entry["median"]["repetitions"]
    say("Spread (coefficient of variation of CPU time over the repetitions): "
        + ", ".join(spread) + f"; {repetitions} repetitions each.")
    say("")
    if counts:
        steps_section(say, counts)


def startup_section(say, name, rows):
    say(f"### {name}")
    say("")
    game = [row for row in rows if row[1] == "tilvex"]
    floor = [row for row in rows if row[1] == "tilvex-floor"]
    if not game or not floor:
        say("Not run.")
        say("")
        return
    game_ms = statistics.median(row[2] for row in game)
    floor_ms = statistics.median(row[2] for row in floor)
    game_kib = statistics.median(row[3] for row in game)
    floor_kib = statistics.median(row[3] for row in floor)
    by_run = {}
    for run, program, ms, _ in rows:
        by_run.setdefault(run, {})[program] = ms
    paired = statistics.median(
        times["tilvex"] / times["tilvex-floor"] for times in by_run.values()
        if "tilvex" in times and "tilvex-floor" in times)
    ratio = game_ms / floor_ms
    extra = game_kib - floor_kib
    say("| measure | tilvex | floor | ratio or excess | target | |")
    say("| --- | --- | --- | --- | --- | --- |")
    say(f"| exec to first frame | {game_ms:.1f} ms | {floor_ms:.1f} ms | "
        f"{ratio:.2f}× (run for run: {paired:.2f}×) | ≤ {STARTUP_RATIO:g}× | "
        f"{verdict(ratio <= STARTUP_RATIO)} |")
    say(f"| peak resident memory | {game_kib / 1024:.1f} MiB | {floor_kib / 1024:.1f} MiB | "
        f"{extra / 1024:+.2f} MiB | ≤ +4 MiB | {verdict(extra <= MEMORY_MARGIN_KIB)} |")
    say("")
    say(f"{len(game)} runs of each. Every run:")
    say("")
    say("| run | tilvex ms | floor ms | tilvex KiB | floor KiB |")
    say("| --- | --- | --- | --- | --- |")
    kib = {(run, program): value for run, program, _, value in rows}
    for run in sorted(by_run):
        times = by_run[run]
        say(f"| {run} | {times.get('tilvex', float('nan')):.1f} | "
            f"{times.get('tilvex-floor', float('nan')):.1f} | "
            f"{kib.get((run, 'tilvex'), '')} | {kib.get((run, 'tilvex-floor'), '')} |")
    say("")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--load-before", required=True)
    parser.add_argument("--load-after", required=True)
    parser.add_argument("--cores", type=int, required=True)
    parser.add_argument("results")
    args = parser.parse_args()
    benches, startups, steps = {}, {}, {}
    for key, _ in PLATFORMS:
        path = os.path.join(args.results, f"bench-{key}.json")
        if os.path.exists(path):
            benches[key] = aggregates(path)
        path = os.path.join(args.results, f"startup-{key}.tsv")
        if os.path.exists(path):
            startups[key] = startup_rows(path)
        path = os.path.join(args.results, f"steps-{key}.tsv")
        if os.path.exists(path):
            steps[key] = steps_rows(path)
    context = next(iter(benches.values()))[0] if benches else {}
    out = []
    say = out.append

    say("# Performance")
    say("")
    say("Regenerated by `tools/bench`; do not edit by hand. Every figure is a median of")
    say("repetitions, and every target a ratio to a floor measured in the same run, the")
    say("repetitions of all benchmarks interleaved in random order.")
    say("")
    say("## Machine")
    say("")
    started = context.get("date")  # when the first benchmark began, as it wrote it
    when = datetime.fromisoformat(started) if started else datetime.now(timezone.utc)
    say(f"- Run: {when.astimezone(timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}")
    say(f"- CPU: {cpu_model()}, {os.cpu_count()} cores")
    say(f"- Load average (1, 5, 15 min): {args.load_before} before, {args.load_after} after")
    if float(args.load_before.split()[0]) >= args.cores / 2:
        say("- **The machine was busy** when the run began: the times on the display servers")
        say("  swing with other work, and are less certain than usual.")
    say(f"- System: {platform.system()} {platform.release()}, Qt {qt_version()}, "
        f"Google Benchmark library built as {context.get('library_build_type', '?')}")
    say("- Platforms: " + "; ".join(name for key, name in PLATFORMS
                                    if key in benches or key in startups) + ".")
    say("")

    say("## Benchmarks")
    say("")
    say("Ratios are of CPU time, which other processes on a shared machine disturb less than")
    say("the wall clock; the wall-clock ratio is shown beside it. On a display server the")
    say("wall clock also holds the server's own work and the waits for its replies.")
    say("")
    for key, name in PLATFORMS:
        if key in benches:
            benchmark_section(say, name, *benches[key], steps.get(key))
    say(NOTE)
    say("")

    say("## Start-up and memory")
    say("")
    say("`bench/startup` starts copies of `tilvex` and of the toolkit's floor program")
    say("(`bench/floor`: a main window with a menu bar and sixteen 64 × 64 labels) in turn,")
    say("run for run, and times exec to the first frame. On X11 that is the first mapped")
    say("top-level window, which the probe is told of by the server; Esc then closes each.")
    say("On Wayland a client cannot watch another's windows, so each program runs with")
    say("`WAYLAND_DEBUG=client` and the first commit of a surface with a buffer attached")
    say("(the moment the window maps) is read from its log, by the time stamp libwayland")
    say("wrote when it sent the request; SIGTERM then ends it. The logging costs both")
    say("programs alike. The peak resident set is the kernel's count for the whole run.")
    say("")
    for key, name in PLATFORMS:
        if key in startups:
            startup_section(say, name, startups[key])
    print("\n".join(out).rstrip("\n"))


if __name__ == "__main__":
    main()
