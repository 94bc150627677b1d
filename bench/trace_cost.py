"""Peak memory and time of sumprobe's --trace and --diff against its plain
report on the same 10^6 values, whole processes interleaved in one run:
ratios of medians, output to /dev/null.

    python3 bench/trace_cost.py SUMPROBE [REPETITIONS]
"""

import random
import statistics
import struct
import sys
import tempfile

from measure import run_once

COUNT = 1_000_000


def main():
    program = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    generator = random.Random(20261216)
    with tempfile.NamedTemporaryFile(suffix=".bin") as data:
        for _ in range(COUNT // 100_000):
            data.write(struct.pack("<100000d", *(generator.uniform(-1, 1) * 10.0 ** generator.randint(-20, 20)
                                                 for _ in range(100_000))))
        data.flush()
        base = [program, "--binary", "-f", data.name]
        commands = {
            "report": base,
            "trace": base + ["--trace", "ascending/x87-64/recursive"],
            "diff, never parting": base + ["--diff", "given/xmm/recursive", "given/x87-53/recursive"],
            "diff, parting early": base + ["--diff", "ascending/xmm/recursive",
                                           "descending/x87-64/recursive"],
        }
        samples = {name: [] for name in commands}
        for _ in range(repetitions):
            for name, command in commands.items():
                samples[name].append(run_once(command))
    memory = {name: statistics.median(m for _, _, m in runs) for name, runs in samples.items()}
    seconds = {name: statistics.median(t for _, t, _ in runs) for name, runs in samples.items()}
    print(f"{COUNT} binary values, medians of {repetitions} interleaved runs")
    for name in commands:
        print(f"{name:22} peak memory {memory[name] / memory['report']:.2f}x the report's, "
              f"time {seconds[name] / seconds['report']:.2f}x")


if __name__ == "__main__":
    main()
