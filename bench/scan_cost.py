#!/usr/bin/env python3
"""Scan cost: runs scan-dump of two or more builds on the same backup folders, in turn, and tells what
a whole scan costs each build (CPU and wall time) and how that compares with the first build.

    python3 bench/scan_cost.py --build NAME=DIR --build NAME=DIR [--build ...] [--rounds 8]
                               [--tz-unset] FOLDER [FOLDER ...]

DIR is a build folder (its tools/scan-dump/scan-dump runs). Per folder, every build first scans once
untimed (a warm-up that fills the page cache); that run's records (its lines that start with {"kind")
are counted and hashed (MD5 of the lines sorted, the run's temporary folder named alike), and a build
whose records differ from the first build's is told: a result, not an error. Then --rounds rounds run
every build once each, the order turned by one a round (A B, B A, A B, ... for two builds; A B C,
B C A, C A B, ... for three) so that none always runs first. A timed run writes its records to
/dev/null; its cost is the child's user and system CPU (what wait4 tells) and its wall time. Every
run has an empty temporary folder (TMPDIR) of its own, removed after it. TZ stays as the environment
has it; --tz-unset runs scan-dump without it.

Per folder it prints each build's median CPU (user + system, and the medians of each), median wall
time and, for every build after the first, its ratio to the first: the median of the ratios of the
runs of one round (pairs, with their range) and the ratio of the sums, of CPU and of wall time. The
load average is printed before and after each folder: run nothing heavy meanwhile. A build whose
scan-dump is replaced during a folder's runs (a rebuild) is told.
"""
import argparse
import hashlib
import os
import re
import shutil
import statistics
import sys
import tempfile
import time


def scan(binary, folder, env, out=os.devnull):
    """One run of scan-dump on the folder, its stdout to `out`, with an empty TMPDIR of its own:
    (user CPU, system CPU, wall seconds, the TMPDIR it had)."""
    temp = tempfile.mkdtemp(prefix="scan-cost-")
    actions = [(os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    started = time.perf_counter()
    pid = os.posix_spawn(binary, [binary, folder], dict(env, TMPDIR=temp), file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - started
    shutil.rmtree(temp)
    code = os.waitstatus_to_exitcode(status)
    if code:
        sys.exit(f"{binary} {folder}: exit status {code} (run it by hand to see its messages)")
    return usage.ru_utime, usage.ru_stime, wall, temp


def records(binary, folder, env):
    """The warm-up run: (how many records it gave, MD5 of its record lines sorted). The scan's own
    folder below TMPDIR (a random name) is named alike, so that runs can be held together."""
    with tempfile.NamedTemporaryFile(prefix="scan-cost-out-") as out:
        temp = scan(binary, folder, env, out.name)[3]
        data = out.read()
    own_folder = re.compile(re.escape(temp.encode()) + rb'/[^/"]*')
    lines = sorted(own_folder.sub(b"TMPDIR/scan", line) for line in data.splitlines()
                   if line.startswith(b'{"kind"'))
    return len(lines), hashlib.md5(b"\n".join(lines)).hexdigest()


def ratios(runs, first):
    """The median and the range of the per-round ratios, and the ratio of the sums."""
    pairs = [x / a for x, a in zip(runs, first)]
    return statistics.median(pairs), min(pairs), max(pairs), sum(runs) / sum(first)


def load():
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def stamp(binary):
    """What tells that a binary was rebuilt: its inode, size and time of change."""
    info = os.stat(binary)
    return info.st_ino, info.st_size, info.st_mtime_ns


def measure(builds, folder, rounds, env):
    print(f"{folder} (load average {load()})", flush=True)
    stamps = {name: stamp(binary) for name, binary in builds}
    digests = {name: records(binary, folder, env) for name, binary in builds}
    runs = {name: [] for name, _ in builds}  # (user, system, wall) a round, in round order
    for r in range(rounds):
        turn = r % len(builds)
        for name, binary in builds[turn:] + builds[:turn]:
            runs[name].append(scan(binary, folder, env)[:3])

    first_name = builds[0][0]
    count, digest = digests[first_name]
    differing = [n for n, _ in builds if digests[n] != digests[first_name]]
    if differing:
        print("  records differ: " + ", ".join(f"{n} {c} (md5 {d})" for n, (c, d) in digests.items()))
    else:
        print(f"  {count} records, the same for every build (md5 {digest})")
    cpu = {n: [u + s for u, s, _ in v] for n, v in runs.items()}
    wall = {n: [w for _, _, w in v] for n, v in runs.items()}
    row = "  {:8} {:26} {:>7}   {:34}   {}"
    print(row.format("build", "CPU s (user / sys)", "wall s", "CPU ratio: pairs [range], sums",
                     "wall ratio: pairs [range], sums"))
    for name, _ in builds:
        user = statistics.median(u for u, _, _ in runs[name])
        system = statistics.median(s for _, s, _ in runs[name])
        cells = [f"{statistics.median(cpu[name]):.3f} ({user:.3f} / {system:.3f})", f"{statistics.median(wall[name]):.3f}"]
        for values in (cpu, wall):
            if name != first_name:
                mid, low, high, sums = ratios(values[name], values[first_name])
                cells.append(f"{mid:.3f} [{low:.3f}-{high:.3f}], {sums:.3f}")
            else:
                cells.append("")
        print(row.format(name, *cells).rstrip(), flush=True)
    changed = [name for name, binary in builds if stamp(binary) != stamps[name]]
    if changed:
        print(f"  rebuilt during these runs (their numbers mix two programs): {', '.join(changed)}")
    print(f"  load average after: {load()}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", default=[], metavar="NAME=DIR",
                        help="a build folder and the name it is shown by (two or more; the first is the reference)")
    parser.add_argument("--rounds", type=int, default=8, help="timed runs of each build on each folder")
    parser.add_argument("--tz-unset", action="store_true", help="run scan-dump with TZ removed from its environment")
    parser.add_argument("folders", nargs="+", metavar="FOLDER", help="a backup folder")
    args = parser.parse_args()
    builds = []
    for given in args.build:
        name, _, folder = given.partition("=")
        binary = os.path.join(folder, "tools", "scan-dump", "scan-dump")
        if not name or not os.access(binary, os.X_OK):
            parser.error(f"--build {given}: want NAME=DIR with DIR/tools/scan-dump/scan-dump")
        builds.append((name, os.path.abspath(binary)))
    if len(builds) < 2 or args.rounds < 1:
        parser.error("two or more --build and one round or more")
    env = dict(os.environ)
    if args.tz_unset:
        env.pop("TZ", None)
    print(f"TZ {'unset' if 'TZ' not in env else repr(env['TZ'])}; builds: "
          + ", ".join(f"{n}={b}" for n, b in builds), flush=True)
    for folder in args.folders:
        measure(builds, folder, args.rounds, env)
    return 0


if __name__ == "__main__":
    sys.exit(main())
