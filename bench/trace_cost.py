"""Peak memory and time of sumprobe's --trace and --diff against its plain
report on the same 10^6 values, whole processes interleaved in one run:
ratios of medians, output to /dev/null.

    python3 bench/trace_cost.py SUMPROBE [REPETITIONS]
"""

import statistics
import sys
import tempfile

from measure import interleaved, write_values

COUNT = 1_000_000


def main():
    program = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.NamedTemporaryFile(suffix=".bin") as data:
        write_values(data, COUNT, 20)
        base = [program, "--binary", "-f", data.name]
        commands = {
            "report": base,
            "trace": base + ["--trace", "ascending/x87-64/recursive"],
            "diff, never parting": base + ["--diff", "given/xmm/recursive", "given/x87-53/recursive"],
            "diff, parting early": base + ["--diff", "ascending/xmm/recursive",
                                           "descending/x87-64/recursive"],
        }
        samples = interleaved(commands, repetitions)
    memory = {name: statistics.median(m for _, _, m in runs) for name, runs in samples.items()}
    seconds = {name: statistics.median(t for _, t, _ in runs) for name, runs in samples.items()}
    print(f"{COUNT} binary values, medians of {repetitions} interleaved runs")
    for name in commands:
        print(f"{name:22} peak memory {memory[name] / memory['report']:.2f}x the report's, "
              f"time {seconds[name] / seconds['report']:.2f}x")


if __name__ == "__main__":
    main()
