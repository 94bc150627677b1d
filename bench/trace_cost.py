"""Time of sumprobe's --trace and --diff against its plain report on the
same 10^6 values, whole processes interleaved in one run, output to
/dev/null.

    python3 bench/trace_cost.py SUMPROBE [REPETITIONS]
"""

import sys
import tempfile

from measure import interleaved, print_rows, ratio_row, write_values

COUNT = 1_000_000


def rows(program, repetitions):
    with tempfile.NamedTemporaryFile(suffix=".bin") as data:
        write_values(data, COUNT, 20)
        base = [program, "--binary", "-f", data.name]
        commands = {
            "report": base,
            "`--trace ascending/x87-64/recursive`": base + ["--trace", "ascending/x87-64/recursive"],
            "`--diff` of two sums that never part": base + ["--diff", "given/xmm/recursive",
                                                            "given/x87-53/recursive"],
            "`--diff` of two sums that part early": base + ["--diff", "ascending/xmm/recursive",
                                                            "descending/x87-64/recursive"],
        }
        samples = interleaved(commands, repetitions)
    wall = {name: [t for _, t, _ in runs] for name, runs in samples.items()}
    return [ratio_row(f"{name} of 10^6 values", "the report on them", wall[name], wall["report"])
            for name in commands if name != "report"]


def main():
    print_rows(rows(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5))


if __name__ == "__main__":
    main()
