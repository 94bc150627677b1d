"""sumprobe's Python module against NumPy, math.fsum and Dask, in one run:
ratios of medians of interleaved repetitions, with the range of each
round's ratio; CPU time of this process for the in-memory sums, wall time
for the Dask cluster's.

    PYTHONPATH=build/linux-x64/src/python /usr/bin/python3 bench/python_fsum.py [REPETITIONS]

Prints a Markdown table headed by the machine, the date and the commit.
"""

import math
import sys
import time

import numpy as np

import sumprobe
from measure import commit, machine, print_rows, ratio_row

COUNT = 10_000_000


def cpu(call):
    start = time.process_time()
    call()
    return time.process_time() - start


def wall(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def compare(rows, what, ours, theirs, against, repetitions, clock=cpu):
    """Times ours and theirs taking turns; a row of the median ratio."""
    mine, peer = [], []
    for _ in range(repetitions):
        mine.append(clock(ours))
        peer.append(clock(theirs))
    rows.append(ratio_row(what, against, mine, peer))


def rows_of(repetitions):
    rng = np.random.default_rng(20261218)
    wide_exponents = rng.standard_normal(COUNT) * 10.0 ** rng.integers(-8, 9, COUNT)
    unit_interval = rng.random(COUNT)  # numpy.random.rand: most share one exponent
    prices = np.round(rng.uniform(0, 1000, COUNT), 2)
    strided = rng.standard_normal(2 * COUNT)[::2]
    square = np.asfortranarray(rng.standard_normal((3163, 3163)))
    rows_of_ten = rng.random((100_000, 10))
    as_list = wide_exponents.tolist()
    rows = []
    for what, a in [("10^7 float64, exponents over ±8 decades", wide_exponents),
                    ("10^7 float64 in [0, 1)", unit_interval),
                    ("10^7 prices with two decimals", prices),
                    ("a strided view, 10^7 of 2·10^7", strided),
                    ("a Fortran 3163×3163 array", square)]:
        compare(rows, f"`fsum` of {what}", lambda a=a: sumprobe.fsum(a), lambda a=a: np.sum(a),
                "`numpy.sum`", repetitions)
    compare(rows, "`fsum` of 10^7 float64", lambda: sumprobe.fsum(wide_exponents),
            lambda: math.fsum(as_list), "`math.fsum` of the same values as a list",
            max(3, repetitions // 2))
    rows_as_lists = rows_of_ten.tolist()
    compare(rows, "`fsum(a, axis=1)` of 10^5 rows of 10", lambda: sumprobe.fsum(rows_of_ten, axis=1),
            lambda: [math.fsum(r) for r in rows_as_lists], "`math.fsum` of each row as a list",
            max(3, repetitions // 2))
    dask_rows(rows, max(3, repetitions // 2))
    return rows


def main():
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    rows = rows_of(repetitions)
    print(f"Machine: {machine()}; date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}; "
          f"commit {commit()}; NumPy {np.__version__}; {repetitions} repetitions\n")
    print_rows(rows)


def dask_rows(rows, repetitions):
    try:
        import dask.array as da
        import distributed
        import sumprobe.dask
    except ImportError:
        print("Dask is not installed (python3-dask python3-distributed): its row is left out",
              file=sys.stderr)
        return
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster):
        x = da.random.random(10**8, chunks=10**6).persist()
        distributed.wait(x)
        compare(rows, "`sumprobe.dask.fsum` of 10^8 values in chunks of 10^6, 2 worker processes",
                lambda: sumprobe.dask.fsum(x).compute(), lambda: x.sum().compute(),
                "`x.sum().compute()` on the same cluster (wall time)", repetitions, clock=wall)


if __name__ == "__main__":
    main()
