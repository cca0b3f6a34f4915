#!/usr/bin/env python3
"""Every speed target of the command line in one run, ours beside its reference tool.

Each row runs ours and the reference in pairs (ours, reference, ours, reference ...) after one
warm-up pair, every output read through a pipe (a tool writing to /dev/null may stop early: GNU grep
does), and reports medians of CPU time (user + system, of the tool alone, from wait4) and of wall
time, the peak memory where a row is about memory, and the load average before and after. Ratios
are ours / reference; a row is met when its CPU ratio is within its target.

Usage: bench/speed.py KORVAN2_CLI DATA_FOLDER     (bench/speed.sh makes the data and builds the tool)
Environment: KORVAN_BENCH_RUNS (pairs after the warm-up, default 5).
"""

import os
import shutil
import statistics
import subprocess
import sys
import time


def run_once(argv, stdout_to_null=False, before=None):
    """Runs argv once; returns (wall s, cpu s, peak KiB). Output goes through a pipe unless told."""
    if before:
        before()
    start = time.monotonic()
    if stdout_to_null:
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        while proc.stdout.read(1 << 16):
            pass
        proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


class Tool:
    def __init__(self, name, argv, stdout_to_null=False, before=None):
        self.name, self.argv, self.null, self.before = name, argv, stdout_to_null, before
        self.samples = []

    def run(self):
        self.samples.append(run_once(self.argv, self.null, self.before))

    def wall(self):
        return statistics.median(s[0] for s in self.samples)

    def cpu(self):
        return statistics.median(s[1] for s in self.samples)

    def peak_mib(self):
        return max(s[2] for s in self.samples) / 1024


def paired(tools, runs):
    for tool in tools:  # warm the page cache and the tools
        run_once(tool.argv, tool.null, tool.before)
    for _ in range(runs):
        for tool in tools:
            tool.run()


rows = []


def row(task, ours, ref, target, runs, note=""):
    paired([ours, ref], runs)
    cpu = ours.cpu() / max(ref.cpu(), 1e-6)
    wall = ours.wall() / max(ref.wall(), 1e-6)
    rows.append((task, ours, ref, cpu, wall, target, cpu <= target, note))
    print(f"  measured: {task}", file=sys.stderr, flush=True)


def mem_row(task, small, large, target, what):
    small.run()
    large.run()
    ratio = large.peak_mib() / small.peak_mib()
    rows.append((task, large, small, ratio, None, target, ratio <= target, what))
    print(f"  measured: {task}", file=sys.stderr, flush=True)


def load():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


def main():
    cli, data = sys.argv[1], sys.argv[2]
    runs = int(os.environ.get("KORVAN_BENCH_RUNS", "5"))
    tree = os.path.join(data, "dupes-tree")
    big = os.path.join(data, "large-files")
    links10, links100 = os.path.join(data, "links-10000"), os.path.join(data, "links-100000")
    cat100k, cat1m = os.path.join(data, "catalog-100000.kvk"), os.path.join(data, "catalog-1000000.kvk")
    work = os.path.join(data, "work")
    os.makedirs(work, exist_ok=True)
    run_kvk = os.path.join(work, "run.kvk")

    def fresh_catalog():
        if os.path.exists(run_kvk):
            os.remove(run_kvk)

    tree_files = sorted(os.path.join(d, f) for d, _, fs in os.walk(tree) for f in fs if f.endswith(".mp3"))
    big_files = sorted(os.path.join(big, f) for f in os.listdir(big))
    load_before = load()
    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())

    add = [cli, "catalog", "add", run_kvk, tree, "--label", "bench"]
    row("`catalog add` of 5,000 files vs `crc` of the same files",
        Tool("catalog add", add, before=fresh_catalog), Tool("crc", [cli, "crc"] + tree_files), 1.1, runs)
    row("`catalog add --no-crc` vs `catalog add` (5,000 files)",
        Tool("catalog add --no-crc", add + ["--no-crc"], before=fresh_catalog),
        Tool("catalog add", add, before=fresh_catalog), 0.2, runs, "at least 5x faster")
    add10 = Tool("add, 10,000 files", [cli, "catalog", "add", run_kvk, links10, "--label", "b"],
                 before=fresh_catalog)
    add100 = Tool("add, 100,000 files", [cli, "catalog", "add", run_kvk, links100, "--label", "b"],
                  before=fresh_catalog)
    mem_row("`catalog add` peak memory, 100,000 vs 10,000 files", add10, add100, 2.0, "peak RSS ratio")
    row("`dupes -r` 5,000 files vs `jdupes -r`", Tool("dupes -r", [cli, "dupes", "-r", tree]),
        Tool("jdupes -r", ["jdupes", "-r", "-q", tree]), 0.45, runs)
    row("`catalog stats` 100,000 records vs `wc -l`", Tool("catalog stats", [cli, "catalog", "stats", cat100k]),
        Tool("wc -l", ["wc", "-l", cat100k]), 2.0, runs)
    row("`catalog find` 100,000 records vs `grep -c -i`",
        Tool("catalog find", [cli, "catalog", "find", cat100k, "láska"]),
        Tool("grep -c -i", ["grep", "-c", "-i", "láska".encode("cp1250"), cat100k]), 3.0, runs)
    row("`crc` of 5,000 small files vs `rhash --crc32`", Tool("crc", [cli, "crc"] + tree_files),
        Tool("rhash --crc32", ["rhash", "--crc32"] + tree_files), 0.33, runs)
    row("`crc` of large files vs `cat > /dev/null`", Tool("crc", [cli, "crc"] + big_files),
        Tool("cat > /dev/null", ["cat"] + big_files, stdout_to_null=True), 1.05, runs,
        f"{sum(os.path.getsize(f) for f in big_files) / 1e9:.1f} GB")
    row("`catalog show` 100,000 records vs `cat`", Tool("catalog show", [cli, "catalog", "show", cat100k]),
        Tool("cat", ["cat", cat100k]), 8.0, runs)
    row("`catalog show --json` 100,000 records vs `cat`",
        Tool("catalog show --json", [cli, "catalog", "show", "--json", cat100k]), Tool("cat", ["cat", cat100k]),
        15.0, runs)
    # A catalog ten times as large: the time grows tenfold, the memory stays within twice the file.
    size1m = os.path.getsize(cat1m) / 1048576
    for args in (["stats"], ["find"], ["show"], ["show", "--json"]):
        extra = ["láska"] if args == ["find"] else []
        name = "catalog " + " ".join(args)
        small = Tool(name + " 100,000", [cli, "catalog"] + args + [cat100k] + extra)
        large = Tool(name + " 1,000,000", [cli, "catalog"] + args + [cat1m] + extra)
        row(f"`{name}` 1,000,000 vs 100,000 records (time)", large, small, 11.0, max(1, runs // 2))
        # Met only when the memory stays within twice the file as well.
        note = f"peak {large.peak_mib():.0f} MiB for a {size1m:.0f} MiB file"
        rows[-1] = rows[-1][:6] + (rows[-1][6] and large.peak_mib() <= 2 * size1m, note)

    print(f"Speed targets, {started}, {os.cpu_count()} cores, {runs} pairs after a warm-up, medians;"
          f" load average {load_before} before, {load()} after")
    print()
    print("| task | ours | reference | CPU ratio | wall ratio | target | met |")
    print("|---|---|---|---|---|---|---|")
    for task, ours, ref, cpu, wall, target, met, note in rows:
        if wall is None:
            print(f"| {task} | {ours.peak_mib():.1f} MiB | {ref.peak_mib():.1f} MiB | {cpu:.2f} | | <= {target} |"
                  f" {'yes' if met else 'NO'} ({note}) |")
            continue
        extra = f" ({note})" if note else ""
        print(f"| {task} | {ours.name} {ours.cpu():.3f} s CPU, {ours.wall():.3f} s | "
              f"{ref.name} {ref.cpu():.3f} s CPU, {ref.wall():.3f} s | {cpu:.2f} | {wall:.2f} | <= {target} |"
              f" {'yes' if met else 'NO'}{extra} |")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
