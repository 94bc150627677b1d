"""Every benchmark that the README, the manual and bench/README.md quote, in
one run: one table of ratios of medians of repetitions taken in turns, each
with the range of its rounds' ratios, headed by the machine (CPU, cores,
load), the date and the commit. With --write the table replaces the latest
one in bench/README.md; the figures elsewhere point there.

    /usr/bin/python3 bench/run_all.py [--write] BENCH_BUILD PYTHON_BUILD [REPETITIONS]

BENCH_BUILD is the bench preset's build (build/bench), PYTHON_BUILD the
directory of the Python module (build/linux-x64/src/python).
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import process_cost
import report_cost
import trace_cost
from measure import commit, machine, print_rows, ratio_row, shown

HERE = os.path.dirname(os.path.abspath(__file__))
BEGIN = "<!-- the latest run of bench/run_all.py: written by it -->"
END = "<!-- end of the latest run -->"


def repetitions_of(program, filters, repetitions):
    """Each benchmark's times, one per repetition, from a Google Benchmark
    program's JSON; its repetitions taken in random turns."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([program, f"--benchmark_filter={filters}",
                        f"--benchmark_repetitions={repetitions}",
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=false",
                        f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       stdout=subprocess.DEVNULL, check=True)
        report = json.load(open(out.name))
    times = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        seconds = run.get("per_element", run["real_time"])
        # A benchmark with repetitions of its own is named with them.
        name = run["run_name"].split("/repeats:")[0]
        times.setdefault(name, []).append(seconds)
    return times


def kernel_rows(build, repetitions):
    times = repetitions_of(os.path.join(build, "bench", "sumorder_bench"), ".", repetitions)
    rows = []
    for size in (5, 1000, 1000000):
        for kernel, loop, unit in (("sum_fpu", "x87_loop", "x87"), ("sum_xmm", "sse2_loop", "SSE2")):
            rows.append(ratio_row(f"`{kernel}` on {size:,} elements", f"the compiler's {unit} loop",
                                  times[f"{kernel}/{size}"], times[f"{loop}/{size}"]))
    return rows


def probe_rows(build, repetitions):
    times = repetitions_of(os.path.join(build, "bench", "sumprobe_bench"), ".", repetitions)
    forms = {"0": "shortest forms", "1": "17 significant digits", "2": "prices with two decimals"}
    rows = [ratio_row("the exact sum of 10^7 values, exponents over ±1000", "`sum_xmm` on them",
                      times["BM_exact_sum_wide"], times["BM_sum_xmm_wide"]),
            ratio_row("the exact sum of 10^7 values in [1, 2)", "`sum_xmm` on them",
                      times["BM_exact_sum_narrow"], times["BM_sum_xmm_narrow"])]
    for arg, form in forms.items():
        rows.append(ratio_row(f"reading 10^6 decimal numbers, {form}", "fast_float alone on the same text",
                              times[f"BM_read_text/{arg}"], times[f"BM_fast_float/{arg}"]))
    rows.append(ratio_row("the decimal sum of 10^6 shortest forms", "reading them",
                          times["BM_decimal_sum_wide"], times["BM_read_text/0"]))
    budget = [2.0] * len(times["BM_every_order/16"])
    for n in (8, 10, 16):
        seconds = [t / 1000 for t in times[f"BM_every_order/{n}"]]  # in milliseconds
        rows.append(ratio_row(f"every order of {n} prices on the six units", "2 seconds", seconds, budget))
    for arg, kind in (("0", "readings of one instrument"), ("1", "values in [1, 2) of 17 digits")):
        seconds = [t / 1000 for t in times[f"BM_every_order_of/{arg}"]]
        rows.append(ratio_row(f"every order of 16 {kind} on the six units", "2 seconds", seconds, budget))
    return rows


def python_rows(python_build, repetitions):
    sys.path.insert(0, python_build)
    try:
        import python_fsum
    except ImportError as missing:
        print(f"the Python module's rows are left out: {missing}", file=sys.stderr)
        return []
    return python_fsum.rows_of(repetitions)


def table(rows, repetitions, load):
    lines = [f"Machine: {machine()}, load {load:.2f} at the start; "
             f"date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}; commit {commit()}; "
             f"{repetitions} repetitions", "",
             "| what | against | ratio | each round |", "|---|---|---:|---:|"]
    lines += [f"| {what} | {against} | {shown(ratio)} | {shown(low)} to {shown(high)} |"
              for what, against, ratio, low, high in rows]
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    write = "--write" in args
    args = [a for a in args if a != "--write"]
    build, python_build = args[0], args[1]
    repetitions = int(args[2]) if len(args) > 2 else 9
    # A build just finished leaves the load average high for a minute or
    # two: the run waits for it, five minutes at most, and says what it was.
    waited = 0
    while os.getloadavg()[0] > 0.5 and waited < 300:
        time.sleep(10)
        waited += 10
    load = os.getloadavg()[0]
    sumprobe = os.path.join(build, "src", "sumprobe")
    parts = [
        lambda: process_cost.rows([os.path.join(build, "src", "sumorder"),
                                   os.path.join(build, "bench", "minimal_report"),
                                   os.path.join(build, "bench", "sumorder_static"),
                                   os.path.join(build, "bench", "minimal_report_static")], repetitions),
        lambda: kernel_rows(build, repetitions),
        lambda: report_cost.rows(sumprobe, os.path.join(build, "bench", "read_and_sum"), repetitions),
        lambda: trace_cost.rows(sumprobe, max(3, repetitions // 2)),
        lambda: probe_rows(build, repetitions),
        lambda: python_rows(python_build, repetitions),
    ]
    rows = []
    for part in parts:
        got = part()
        print_rows(got)  # as each part ends, so that a long run shows its way
        sys.stdout.flush()
        rows += got
    text = table(rows, repetitions, load)
    print(text)
    if load > 0.5:
        print(f"the load was {load:.2f} at the start: other work shared the machine", file=sys.stderr)
    if write:
        path = os.path.join(HERE, "README.md")
        with open(path, encoding="utf-8") as f:
            readme = f.read()
        start, end = readme.index(BEGIN) + len(BEGIN), readme.index(END)
        with open(path, "w", encoding="utf-8") as f:
            f.write(readme[:start] + "\n" + text + readme[end:])


if __name__ == "__main__":
    main()
