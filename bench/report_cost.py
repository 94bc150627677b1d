"""sumprobe's default report end to end on 10^7 binary values, whole
processes interleaved in one run: CPU time (user + system) and peak memory,
as ratios of medians; beside it the rows of the given order alone, which
stream the values rather than hold them; against
  - the floor for any report: a C++ program that reads the file and sums it
    once with sum_xmm (bench/read_and_sum.cpp), and the same with the values
    sorted first as the report sorts them, the floor for a report with the
    sorted orders;
  - numpy.fromfile followed by numpy.sum, where Debian's NumPy is installed.

    python3 bench/report_cost.py SUMPROBE READ_AND_SUM [REPETITIONS]
"""

import statistics
import subprocess
import sys
import tempfile

from measure import interleaved, write_values

COUNT = 10_000_000
NUMPY_PYTHON = "/usr/bin/python3"


def has_numpy():
    return subprocess.run([NUMPY_PYTHON, "-c", "import numpy"], capture_output=True).returncode == 0


def main():
    sumprobe, floor = sys.argv[1:3]
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.NamedTemporaryFile(suffix=".bin") as data:
        write_values(data, COUNT, 8)
        commands = {
            "sumprobe report": [sumprobe, "--binary", "-f", data.name],
            "sumprobe streamed": [sumprobe, "--binary", "-f", data.name,
                                  "--config", "given/xmm/recursive,given/xmm/pairwise"],
            "read and sum_xmm": [floor, data.name],
            "read, sort, sum_xmm": [floor, data.name, "--sorted"],
        }
        if has_numpy():
            commands["numpy fromfile+sum"] = [
                NUMPY_PYTHON, "-c",
                f"import numpy; print(numpy.sum(numpy.fromfile({data.name!r}, dtype='<f8')))"]
        else:
            print("numpy: skipped, Debian's python3-numpy is not installed")
        samples = interleaved(commands, repetitions)
    cpu = {name: statistics.median(c for c, _, _ in runs) for name, runs in samples.items()}
    memory = {name: statistics.median(m for _, _, m in runs) for name, runs in samples.items()}
    spread = {name: (min(c for c, _, _ in runs), max(c for c, _, _ in runs)) for name, runs in samples.items()}
    print(f"{COUNT} binary values, medians of {repetitions} interleaved runs (CPU seconds)")
    for name in commands:
        low, high = spread[name]
        print(f"{name:20} {cpu[name]:.3f} s (spread {low:.3f} to {high:.3f}), "
              f"peak {memory[name] / COUNT:.1f} bytes a value")
    print(f"peak memory, held report: {memory['sumprobe report'] / 2**20:.1f} MiB; "
          f"streamed rows: {memory['sumprobe streamed'] / 2**20:.1f} MiB")
    report = cpu["sumprobe report"]
    print(f"report / read and sum_xmm: {report / cpu['read and sum_xmm']:.2f}")
    if "numpy fromfile+sum" in cpu:
        numpy = cpu["numpy fromfile+sum"]
        print(f"report / numpy fromfile+sum: {report / numpy:.2f}")
        print(f"read, sort, sum_xmm / numpy fromfile+sum: {cpu['read, sort, sum_xmm'] / numpy:.2f}")


if __name__ == "__main__":
    main()
