"""Whole-process cost of sumorder against a minimal C program printing the
same report, both run without a terminal, interleaved, in one run.

    python3 bench/process_cost.py SUMORDER MINIMAL [RUNS]
"""

import os
import subprocess
import sys
import time


def run_once(program):
    start = time.perf_counter()
    subprocess.run([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   start_new_session=True, check=True)
    return time.perf_counter() - start


def main():
    sumorder, minimal = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    totals = {sumorder: 0.0, minimal: 0.0}
    for _ in range(runs):
        for program in (sumorder, minimal):
            totals[program] += run_once(program)
    ratio = totals[sumorder] / totals[minimal]
    print(f"{runs} runs each: sumorder {totals[sumorder] / runs * 1e6:.0f} us, "
          f"minimal C {totals[minimal] / runs * 1e6:.0f} us, ratio {ratio:.3f}")


if __name__ == "__main__":
    main()
