"""Whole-process cost of sumorder against a minimal C program printing the
same report with the same linking: the shipped, dynamically linked program
against the dynamic C program, and a statically linked build of it against
the static C program (the floor for a glibc program). All run without a
terminal, interleaved, in one run.

    python3 bench/process_cost.py SUMORDER MINIMAL_DYNAMIC SUMORDER_STATIC MINIMAL_STATIC [RUNS]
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
    programs = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 2000
    totals = dict.fromkeys(programs, 0.0)
    for _ in range(runs):
        for program in programs:
            totals[program] += run_once(program)
    dynamic, dynamic_floor, static, static_floor = (totals[program] / runs for program in programs)
    print(f"{runs} runs each, per run (including Python's process start): "
          f"sumorder {dynamic * 1e6:.0f} us, minimal C {dynamic_floor * 1e6:.0f} us; "
          f"static: sumorder {static * 1e6:.0f} us, minimal C {static_floor * 1e6:.0f} us")
    print(f"sumorder / minimal C, dynamic: {dynamic / dynamic_floor:.3f}")
    print(f"sumorder / minimal C, static: {static / static_floor:.3f}")


if __name__ == "__main__":
    main()
