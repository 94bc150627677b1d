"""One whole process measured: CPU time (user + system), wall time, and peak
resident memory.

The peak is the program's own: VmHWM of /proc/PID/status, read every few
milliseconds while it runs. The kernel's ru_maxrss would not do: a process
inherits the high-water mark of the (much larger) Python that starts it.
"""

import os
import random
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
