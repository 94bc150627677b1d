"""Whole-process cost of sumorder against a minimal C program printing the
same report with the same linking: the shipped, dynamically linked program
against the dynamic C program, and a statically linked build of it against
the static C program (the floor for a glibc program). All run without a
terminal, taking turns, in rounds of RUNS runs each.

    python3 bench/process_cost.py SUMORDER MINIMAL_DYNAMIC SUMORDER_STATIC MINIMAL_STATIC [ROUNDS]
"""

import subprocess
import sys
import time

from measure import print_rows, ratio_row

RUNS = 200


def run_once(program):
    start = time.perf_counter()
    subprocess.run([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   start_new_session=True, check=True)
    return time.perf_counter() - start


def rows(programs, rounds):
    times = {program: [] for program in programs}
    for _ in range(rounds):
        for program in programs:
            times[program].append(sum(run_once(program) for _ in range(RUNS)))
    dynamic, dynamic_floor, static, static_floor = (times[program] for program in programs)
    return [ratio_row("`sumorder`, a whole process", "a minimal C program with the same report, "
                      "both linked dynamically", dynamic, dynamic_floor),
            ratio_row("`sumorder`, linked statically (never shipped)",
                      "the minimal C program linked statically", static, static_floor)]


def main():
    print_rows(rows(sys.argv[1:5], int(sys.argv[5]) if len(sys.argv) > 5 else 9))


if __name__ == "__main__":
    main()
