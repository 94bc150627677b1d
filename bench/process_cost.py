"""Whole-process cost of sumorder against a minimal C program printing the
same report, linked statically (the floor for a glibc program) and
dynamically, all run without a terminal, interleaved, in one run.

    python3 bench/process_cost.py SUMORDER MINIMAL_STATIC MINIMAL_DYNAMIC [RUNS]
"""

import subprocess
import sys
import time


def run_once(program):
    start = time.perf_counter()
    subprocess.run([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   start_new_session=True, check=True)
    return time.perf_counter() - start


def main():
    programs = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
    totals = dict.fromkeys(programs, 0.0)
    for _ in range(runs):
        for program in programs:
            totals[program] += run_once(program)
    sumorder, static, dynamic = (totals[program] / runs for program in programs)
    print(f"{runs} runs each, per run (including Python's process start): "
          f"sumorder {sumorder * 1e6:.0f} us, minimal C static {static * 1e6:.0f} us, "
          f"minimal C dynamic {dynamic * 1e6:.0f} us")
    print(f"sumorder / static C: {sumorder / static:.3f}")
    print(f"sumorder / dynamic C: {sumorder / dynamic:.3f}")


if __name__ == "__main__":
    main()
