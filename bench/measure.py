"""One whole process measured: CPU time (user + system), wall time, and peak
resident memory.

The peak is the program's own: VmHWM of /proc/PID/status, read every few
milliseconds while it runs. The kernel's ru_maxrss would not do: a process
inherits the high-water mark of the (much larger) Python that starts it.
"""

import os
import platform
import random
import statistics
import struct
import subprocess
import time

POLL = 0.002


def _high_water(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run_once(command):
    """(CPU seconds, wall seconds, peak bytes); output goes to /dev/null."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    peak = 0
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        peak = max(peak, _high_water(process.pid))
        time.sleep(POLL)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"{command} failed with status {process.returncode}")
    return usage.ru_utime + usage.ru_stime, elapsed, peak


def interleaved(commands, repetitions):
    """Each command's measurements, the commands taking turns."""
    samples = {name: [] for name in commands}
    for _ in range(repetitions):
        for name, command in commands.items():
            samples[name].append(run_once(command))
    return samples


def write_values(file, count, decades, seed=20261216):
    """`count` little-endian binary64 values in (-1, 1) times 10^k, k within
    +-decades, written in pieces so that this process stays small."""
    generator = random.Random(seed)
    piece = 100_000
    for _ in range(count // piece):
        file.write(struct.pack(f"<{piece}d", *(generator.uniform(-1, 1) * 10.0 ** generator.randint(-decades, decades)
                                               for _ in range(piece))))
    file.flush()


def ratio_row(what, against, mine, theirs):
    """A row of the table: the ratio of the medians of two series measured
    in turns, and the lowest and highest ratio of one round."""
    rounds = [m / t for m, t in zip(mine, theirs)]
    return (what, against, statistics.median(mine) / statistics.median(theirs), min(rounds), max(rounds))


def shown(ratio):
    return f"{ratio:.2f}" if ratio >= 0.1 else f"{ratio:.4f}"


def print_rows(rows):
    print("| what | against | ratio | each round |")
    print("|---|---|---:|---:|")
    for what, against, ratio, low, high in rows:
        print(f"| {what} | {against} | {shown(ratio)} | {shown(low)} to {shown(high)} |")


def machine():
    model = platform.processor()
    try:
        with open("/proc/cpuinfo") as info:
            model = next(line.split(":", 1)[1].strip() for line in info if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    # The cores this run may use, of the machine's: a run pinned with taskset.
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    return f"{model}, {usable} cores" + (f" of {os.cpu_count()}" if usable != os.cpu_count() else "")


def commit():
    here = os.path.dirname(os.path.abspath(__file__))
    out = subprocess.run(["git", "-C", here, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
    return out.stdout.strip() or "unknown"
