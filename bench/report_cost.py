"""sumprobe's report and its streamed rows on 10^7 binary values, whole
processes interleaved (CPU time, user + system; peak memory):
  - the default report against a NumPy script that computes the same
    orders' sums (the six orders, each summed pairwise and one by one);
  - the rows of the given order alone, which stream the file, against a
    plain s += x loop streaming it in the same pieces (read_and_sum
    --streamed);
  - the report against reading the file and one sum_xmm, its floor;
  - the report on two threads against one, wall time and CPU time;
  - --match of the loop's result against the report, wall time.

    python3 bench/report_cost.py SUMPROBE READ_AND_SUM [REPETITIONS]
"""

import json
import statistics
import subprocess
import sys
import tempfile

from measure import interleaved, print_rows, ratio_row, write_values

COUNT = 10_000_000
NUMPY_PYTHON = "/usr/bin/python3"

# The orders of the default report, each summed pairwise (numpy.sum) and one
# value at a time (cumsum's last element).
NUMPY_ORDERS = """
import sys, numpy
a = numpy.fromfile(sys.argv[1], dtype='<f8')
s = numpy.sort(a)
m = a[numpy.argsort(numpy.abs(a), kind='stable')]
for o in (a, a[::-1], s, s[::-1], m, m[::-1]):
    print(numpy.sum(o), numpy.cumsum(o)[-1])
"""


def has_numpy():
    return subprocess.run([NUMPY_PYTHON, "-c", "import numpy"], capture_output=True).returncode == 0


def rows(sumprobe, floor, repetitions):
    out = []
    with tempfile.NamedTemporaryFile(suffix=".bin") as data:
        write_values(data, COUNT, 8)
        # A value that --match finds: the plain loop's result.
        loop = subprocess.run([sumprobe, "--binary", "-f", data.name, "--json", "--config",
                               "given/xmm/recursive"], capture_output=True, check=True)
        found = json.loads(loop.stdout)["rows"][0]["result"]["decimal"]
        commands = {
            "report": [sumprobe, "--binary", "-f", data.name],
            "one thread": [sumprobe, "--binary", "-f", data.name, "--threads", "1"],
            "two threads": [sumprobe, "--binary", "-f", data.name, "--threads", "2"],
            "match": [sumprobe, "--binary", "-f", data.name, "--match", found],
            "streamed": [sumprobe, "--binary", "-f", data.name, "--config", "given/xmm/recursive"],
            "loop streamed": [floor, data.name, "--streamed"],
            "read and sum_xmm": [floor, data.name],
        }
        if has_numpy():
            commands["numpy orders"] = [NUMPY_PYTHON, "-c", NUMPY_ORDERS, data.name]
        samples = interleaved(commands, repetitions)
    cpu = {name: [c for c, _, _ in runs] for name, runs in samples.items()}
    if "numpy orders" in cpu:
        out.append(ratio_row("the default report of 10^7 binary values",
                             "NumPy computing the same orders' sums", cpu["report"], cpu["numpy orders"]))
    out.append(ratio_row("the given order's rows, streamed (`--config given/xmm/recursive`)",
                         "a plain `s += x` loop streaming the file in 64 KiB pieces",
                         cpu["streamed"], cpu["loop streamed"]))
    out.append(ratio_row("the default report", "reading the file and one `sum_xmm`",
                         cpu["report"], cpu["read and sum_xmm"]))
    wall = {name: [w for _, w, _ in runs] for name, runs in samples.items()}
    out.append(ratio_row("the default report on two threads (`--threads 2`), wall time",
                         "the report on one (`--threads 1`)", wall["two threads"], wall["one thread"]))
    out.append(ratio_row("the default report on two threads, CPU time", "the report on one",
                         cpu["two threads"], cpu["one thread"]))
    out.append(ratio_row("`--match` of 10^7 binary values, wall time", "the report on them",
                         wall["match"], wall["report"]))
    peaks = [m / COUNT for _, _, m in samples["report"]]
    out.append(("the default report's peak memory, bytes a value", "", statistics.median(peaks),
                min(peaks), max(peaks)))
    return out


def main():
    sumprobe, floor = sys.argv[1:3]
    print_rows(rows(sumprobe, floor, int(sys.argv[3]) if len(sys.argv) > 3 else 5))


if __name__ == "__main__":
    main()
