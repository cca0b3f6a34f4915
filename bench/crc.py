#!/usr/bin/env python3
"""Side-by-side timing of `korvan2-cli crc` against rhash --crc32 and a python3 zlib.crc32 loop,
beside `cat > /dev/null` of the same files (the read ceiling).

Two workloads, made in a temporary folder and removed afterwards:
  large: one file of 512 MiB (pseudo-random bytes);
  tree:  5000 small files (1 to 64 KiB) in 50 folders.
The files are read once before timing, so every tool reads from the page cache; each command runs
several times and the best wall time and the best CPU time (user + system, which a busy shared
machine disturbs far less) count. Prints times, throughputs and the ratios that the
targets speak of.

Usage: bench/crc.py [path/to/korvan2-cli]   (default: the newest build*/korvan2-cli of the repo)
"""

import glob
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

LARGE_MIB = 512
TREE_FILES = 5000
TREE_FOLDERS = 50
RUNS = 7

ZLIB_LOOP = r"""
import sys, zlib
paths = sys.argv[1:] if sys.argv[1] != '-@' else open(sys.argv[2]).read().split('\0')[:-1]
out = []
for p in paths:
    crc = 0
    with open(p, 'rb', buffering=0) as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            crc = zlib.crc32(block, crc)
    out.append('%08X  %s' % (crc, p))
sys.stdout.write('\n'.join(out) + '\n')
"""


def find_cli():
    if len(sys.argv) > 1:
        return sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = [p for p in glob.glob(os.path.join(root, 'build*', 'korvan2-cli')) if os.access(p, os.X_OK)]
    if not found:
        sys.exit('korvan2-cli not found: build it or pass its path')
    return max(found, key=os.path.getmtime)


def ensure_rhash():
    if shutil.which('rhash'):
        return
    print('rhash missing: installing it with apt-get', file=sys.stderr)
    subprocess.run(['apt-get', 'install', '-y', 'rhash'], check=False, stdout=subprocess.DEVNULL)
    if not shutil.which('rhash'):
        subprocess.run(['apt-get', 'update'], check=False, stdout=subprocess.DEVNULL)
        subprocess.run(['apt-get', 'install', '-y', 'rhash'], check=True, stdout=subprocess.DEVNULL)


def make_large(folder):
    path = os.path.join(folder, 'large.bin')
    rng = random.Random(1)
    chunk = rng.randbytes(1 << 20)
    with open(path, 'wb') as f:
        for i in range(LARGE_MIB):
            # Vary every MiB a little so the file is not one block repeated.
            f.write(chunk[i:] + chunk[:i])
    return [path]


def make_tree(folder):
    rng = random.Random(2)
    pool = rng.randbytes(64 << 10)
    paths = []
    for d in range(TREE_FOLDERS):
        sub = os.path.join(folder, 'tree', 'd%02d' % d)
        os.makedirs(sub)
        for i in range(TREE_FILES // TREE_FOLDERS):
            path = os.path.join(sub, 'f%04d.mp3' % i)
            size = rng.randint(1 << 10, 64 << 10)
            with open(path, 'wb') as f:
                f.write(pool[:size])
            paths.append(path)
    return paths


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def best_times(command):
    """Best wall time and best CPU time (user + system) of several runs."""
    wall = cpu = None
    for _ in range(RUNS):
        cpu0 = child_cpu()
        start = time.perf_counter()
        subprocess.run(command, check=False, stdout=subprocess.DEVNULL)
        w = time.perf_counter() - start
        c = child_cpu() - cpu0
        wall = w if wall is None else min(wall, w)
        cpu = c if cpu is None else min(cpu, c)
    return wall, cpu


def run_workload(name, cli, paths, listfile):
    total = sum(os.path.getsize(p) for p in paths)
    with open(listfile, 'wb') as f:
        for p in paths:
            f.write(p.encode() + b'\0')
    commands = {
        'korvan2-cli crc': [cli, 'crc'] + paths,
        'rhash --crc32': ['rhash', '--crc32'] + paths,
        'python3 zlib.crc32': [sys.executable, '-c', ZLIB_LOOP, '-@', listfile],
        'cat > /dev/null': ['cat'] + paths,
    }
    # Same answers first: a fast wrong checksum is no result.
    ours = subprocess.run(commands['korvan2-cli crc'], capture_output=True, text=True).stdout.split()
    theirs = subprocess.run(commands['python3 zlib.crc32'], capture_output=True, text=True).stdout.split()
    if ours != theirs:
        sys.exit('%s: korvan2-cli and zlib disagree' % name)
    subprocess.run(['cat'] + paths, stdout=subprocess.DEVNULL)  # into the page cache
    times = {label: best_times(cmd) for label, cmd in commands.items()}

    print('\n%s: %d file(s), %.1f MiB' % (name, len(paths), total / (1 << 20)))
    print('  %-20s %9s %10s %9s' % ('', 'wall', 'wall MiB/s', 'cpu'))
    for label, (wall, cpu) in times.items():
        print('  %-20s %8.3fs %10.0f %8.3fs' % (label, wall, total / (1 << 20) / wall, cpu))
    ratios = {}
    for i, kind in enumerate(('wall', 'cpu')):
        ours = times['korvan2-cli crc'][i]
        peer = min(times['rhash --crc32'][i], times['python3 zlib.crc32'][i])
        ratios[kind] = (ours / peer, times['cat > /dev/null'][i] / ours)
        print('  %s: korvan / fastest peer %.2f, korvan throughput / cat %.2f' % (kind, *ratios[kind]))
    return ratios


def main():
    cli = find_cli()
    ensure_rhash()
    folder = tempfile.mkdtemp(prefix='korvan-crc-bench-')
    try:
        print('korvan2-cli: %s' % cli)
        print('%s, best of %d runs, files in the page cache' % (time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime()), RUNS))
        large = run_workload('large', cli, make_large(folder), os.path.join(folder, 'large.list'))
        tree = run_workload('tree', cli, make_tree(folder), os.path.join(folder, 'tree.list'))
        for kind in ('wall', 'cpu'):
            print('\ntargets (%s): large <= 0.25 of fastest peer: %s; tree <= 0.35: %s; '
                  'large >= 0.80 of cat: %s' % (
                      kind,
                      'met' if large[kind][0] <= 0.25 else 'MISSED',
                      'met' if tree[kind][0] <= 0.35 else 'MISSED',
                      'met' if large[kind][1] >= 0.80 else 'MISSED'))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
