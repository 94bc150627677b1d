"""sumprobe's rows for the reductions of libraries and threads, each against
the real one: libstdc++'s std::reduce, NumPy's einsum and nansum, pandas'
sum, Java's DoubleStream.sum sequential and parallel, Eigen's sum(), and
OpenMP's reduction as GCC and libgomp run it, and OpenBLAS's ddot. A library that is not on this machine is skipped, saying so."""

import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

from probe import ALL_PEERS, NATIVE, as_float, load_json, numpy, run, run_binary, wide_values

PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")


def value_sets():
    """Every length from 1 to 300 and a few past the libraries' blocks and
    buffers, of values whose sums part where the shapes differ."""
    rng = random.Random(36)
    lengths = list(range(1, 301)) + [4097, 65537, 1_000_000] if ALL_PEERS else [1, 3, 4, 5, 9, 17, 300]
    sets = []
    for n in lengths:
        if n % 2:
            sets.append(wide_values(rng, n))
        else:  # large values that cancel among small ones
            sets.append([rng.choice([1e17, -1e17, 3.0, -7.0, 0.1]) * rng.uniform(0.5, 1) for _ in range(n)])
    sets += [[1e20, 17.0, -10.0, 130.0, -1e20], [1e308, 1e308, -1.0], [-0.0, -0.0, -0.0, -0.0, -0.0]]
    return sets


def as_arrays(sets):
    return b"".join(struct.pack("<q", len(x)) + struct.pack(f"<{len(x)}d", *x) for x in sets)


class Libraries(unittest.TestCase):
    def check(self, sets, lines, configs):
        """Each line holds one hex result per configuration, for its set."""
        self.assertEqual(len(lines), len(sets))
        for values, line in zip(sets, lines):
            printed = line.split()
            doc = run_binary(values, configs)
            for config, text, row in zip(configs, printed, doc["rows"]):
                with self.subTest(config=config, n=len(values)):
                    self.assertEqual(as_float(row["result"]).hex(), float.fromhex(text).hex())
            # --match names the row, on a few lengths (each search runs every configuration).
            if len(values) % 97 == 5:
                with self.subTest(match=configs[0], n=len(values)):
                    data = struct.pack(f"<{len(values)}d", *values)
                    found = load_json(run(["--binary", "--json", "--match", printed[0]], data).stdout)
                    self.assertIn(configs[0], found[0]["configurations"])

    @unittest.skipUnless(NATIVE, "the compilers build for this machine")
    def test_std_reduce_is_libstdcxx(self):
        compiler = shutil.which("g++")
        if compiler is None:
            self.skipTest("g++ is not installed")
        sets = value_sets()
        with tempfile.TemporaryDirectory() as directory:
            program = os.path.join(directory, "std_reduce")
            subprocess.run([compiler, "-std=c++20", "-O2", os.path.join(PEERS, "std_reduce.cpp"), "-o", program],
                           check=True, capture_output=True)
            out = subprocess.run([program], input=as_arrays(sets), capture_output=True, check=True)
        self.check(sets, out.stdout.decode().splitlines(), ["given/xmm/std-reduce", "given/float/std-reduce"])

    @unittest.skipUnless(NATIVE, "the compilers build for this machine")
    def test_eigen_sum_is_eigen(self):
        # Built for SSE2 (x86-64's default) and, where this CPU runs it,
        # with -mavx: the vector Eigen allocates, and Maps whose first
        # aligned element is each of a packet's positions.
        compiler = shutil.which("g++")
        include = "/usr/include/eigen3"
        if compiler is None or not os.path.isdir(include):
            self.skipTest("g++ or Eigen (libeigen3-dev) is not installed")
        with open("/proc/cpuinfo") as cpuinfo:
            avx = "avx" in cpuinfo.read().split()
        builds = {"eigen-sse2": []}
        if avx:
            builds["eigen-avx"] = ["-mavx"]
        sets = value_sets()
        for method, flags in builds.items():
            with self.subTest(method=method), tempfile.TemporaryDirectory() as directory:
                program = os.path.join(directory, "eigen_sum")
                subprocess.run([compiler, "-std=c++17", "-O2", *flags, "-I", include,
                                os.path.join(PEERS, "eigen_sum.cpp"), "-o", program], check=True, capture_output=True)
                out = subprocess.run([program], input=as_arrays(sets), capture_output=True, check=True)
                lines = out.stdout.decode().splitlines()
                bytes_in_packet = 32 if method == "eigen-avx" else 16
                configs, columns = [], []
                for unit, size, first in (("xmm", 8, 0), ("float", 4, 9)):
                    lanes = bytes_in_packet // size
                    configs.append(f"given/{unit}/{method}")
                    columns.append(first)  # the vector Eigen allocates: aligned
                    for offset in range(lanes):  # a Map at `offset` elements from a boundary
                        head = (lanes - offset) % lanes
                        configs.append(f"given/{unit}/{method}" + (f":{head}" if head else ""))
                        columns.append(first + 1 + offset)
                picked = [" ".join(line.split()[c] for c in columns) for line in lines]
                self.check(sets, picked, configs)
        if not avx:
            with self.subTest(method="eigen-avx"):
                self.skipTest("this CPU does not run AVX code")

    @unittest.skipIf(numpy is None, "numpy is not installed for this Python")
    def test_einsum_is_numpy(self):
        sets = value_sets()
        lines = []
        for values in sets:
            a = numpy.array(values)
            with numpy.errstate(over="ignore", invalid="ignore"):
                lines.append(f"{float(numpy.einsum('i->', a)).hex()} "
                             f"{float(numpy.einsum('i->', a.astype(numpy.float32))).hex()}")
        self.check(sets, lines, ["given/xmm/einsum", "given/float/einsum"])

    @unittest.skipIf(numpy is None, "numpy is not installed for this Python")
    def test_nan_as_zero_is_nansum_and_pandas(self):
        # numpy.nansum and pandas' sum (skipna) sum a copy with each NaN
        # replaced by 0, pairwise: the row given/xmm/pairwise of the values
        # read with --nan-as-zero, streamed and held, binary and text.
        try:
            import pandas
        except ImportError:
            pandas = None
        rng = numpy.random.default_rng(36)
        lengths = [1, 2, 9, 300, 8193, 100_000] if ALL_PEERS else [1, 9, 300]
        for n in lengths:
            a = rng.standard_normal(n) * numpy.exp2(rng.integers(-40, 40, n))
            a[rng.random(n) < 0.2] = numpy.nan
            expected = float(numpy.nansum(a))
            if pandas is not None:
                self.assertEqual(float(pandas.Series(a).sum()).hex(), expected.hex())
            text = "\n".join(repr(float(x)) for x in a).encode()
            for data, flags in ((a.tobytes(), ["--binary"]), (text, [])):
                with self.subTest(n=n, flags=flags):
                    streamed = run(flags + ["--json", "--nan-as-zero", "--config", "given/xmm/pairwise"], data)
                    self.assertEqual(streamed.returncode, 0, streamed.stderr)
                    doc = load_json(streamed.stdout)
                    self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), expected.hex())
                    nans = int(numpy.isnan(a).sum())
                    self.assertEqual((doc["notes"]["nan"], doc["notes"]["nan_as_zero"]), (nans, nans))
                    held = load_json(run(flags + ["--json", "--nan-as-zero"], data).stdout)
                    self.assertEqual(as_float(held["exact_sum"]).hex(), math.fsum(numpy.nan_to_num(a)).hex())
        if pandas is None:
            with self.subTest(peer="pandas"):
                self.skipTest("pandas is not installed for this Python (python3-pandas)")

    @unittest.skipIf(numpy is None, "numpy is not installed for this Python")
    def test_axes_fortran_arrays_and_frames(self):
        # a.sum(axis=0) of a C array of 2 or more columns adds each column
        # down its rows, one by one; a Fortran array's sum is pairwise in
        # memory order, the order of its .npy file; a pandas DataFrame sums
        # each column one by one, but pairwise once any cell is NaN.
        import io
        try:
            import pandas
        except ImportError:
            pandas = None
        rng = numpy.random.default_rng(38)
        lengths = [2, 7, 100, 1000, 9001] if ALL_PEERS else [2, 100]
        for rows in lengths:
            a = rng.standard_normal((rows, 3)) * numpy.exp2(rng.integers(-30, 30, (rows, 3)))
            with self.subTest(rows=rows, peer="axis 0"):
                for j, expected in enumerate(a.sum(axis=0)):
                    doc = run_binary(list(a[:, j]), ["given/xmm/recursive"])
                    self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), float(expected).hex())
            with self.subTest(rows=rows, peer="Fortran order"):
                saved = io.BytesIO()
                numpy.save(saved, numpy.asfortranarray(a))
                answer = run(["--json", "--config", "given/xmm/pairwise"], saved.getvalue())
                self.assertEqual(answer.returncode, 0, answer.stderr)
                doc = load_json(answer.stdout)
                self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), float(numpy.asfortranarray(a).sum()).hex())
            if pandas is None:
                continue
            holed = a.copy()
            holed[rng.integers(0, rows), 1] = numpy.nan
            for frame, flags, config in ((a, [], "given/xmm/recursive"),
                                         (holed, ["--nan-as-zero"], "given/xmm/pairwise")):
                sums = pandas.DataFrame(frame).sum()
                for j in range(3):
                    with self.subTest(rows=rows, peer="DataFrame", nan=bool(flags), column=j):
                        data = numpy.ascontiguousarray(frame[:, j]).tobytes()
                        answer = run(["--binary", "--json", "--config", config] + flags, data)
                        self.assertEqual(answer.returncode, 0, answer.stderr)
                        doc = load_json(answer.stdout)
                        self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), float(sums[j]).hex())
        if pandas is None:
            with self.subTest(peer="pandas"):
                self.skipTest("pandas is not installed for this Python (python3-pandas)")

    @unittest.skipUnless(NATIVE, "a peer check run on a native target")
    def test_java_sum_is_openjdk(self):
        javac, java = shutil.which("javac"), shutil.which("java")
        if javac is None or java is None:
            self.skipTest("no Java compiler and runtime on this machine (default-jdk-headless)")
        sets = value_sets()
        # Taking the compensation off gives 2^56 + 64, where Kahan's sum is 2^56 + 48.
        sets += [[55.0, 2.0 ** 56], [float("inf"), 1.0], [float("inf"), float("-inf")], [1e308, 1e308, -1e308]]
        # The parallel sum's tree depends on the common pool's parallelism:
        # CPUs - 1, here set as the JVM lets one.
        parallelisms = (1, 3, 7, 15) if ALL_PEERS else (3,)
        runs = {}
        with tempfile.TemporaryDirectory() as directory:
            subprocess.run([javac, "-d", directory, os.path.join(PEERS, "JavaSums.java")],
                           check=True, capture_output=True)
            for p in parallelisms:
                out = subprocess.run([java, f"-Djava.util.concurrent.ForkJoinPool.common.parallelism={p}",
                                      "-cp", directory, "JavaSums"], input=as_arrays(sets),
                                     capture_output=True, check=True)
                runs[p] = [line.split() for line in out.stdout.decode().splitlines()]
        for fields in runs[parallelisms[0]]:  # the collector is the same sum
            self.assertEqual(fields[0], fields[1])
        for p in parallelisms:
            lines = [f"{fields[0]} {fields[2]}" for fields in runs[p]]
            self.check(sets, lines, ["given/xmm/java-sum", f"given/xmm/java-parallel:{p}"])

    def test_openblas_dot_is_openblas(self):
        # numpy.dot(a, ones) is OpenBLAS's cblas_ddot, asked here itself at
        # each thread count: above 10000 values it splits among its threads.
        import ctypes
        try:
            blas = ctypes.CDLL("libopenblas.so.0")
        except OSError:
            self.skipTest("OpenBLAS is not installed (libopenblas0-pthread)")
        blas.openblas_get_corename.restype = ctypes.c_char_p
        core = blas.openblas_get_corename().decode()
        if core.lower() not in ("haswell", "zen"):
            self.skipTest(f"OpenBLAS runs its {core} kernel on this CPU, not the Haswell and Zen one")
        blas.cblas_ddot.restype = ctypes.c_double
        blas.cblas_ddot.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        sets = value_sets()
        rng = random.Random(37)
        sets += [wide_values(rng, n) for n in (9999, 10000, 10001, 10017, 20011)]
        threads = (2, 1, 3, 4, 7, 15) if ALL_PEERS else (2, 3)  # --match searches 2
        lines = [[] for _ in sets]
        for t in threads:
            blas.openblas_set_num_threads(t)
            for line, values in zip(lines, sets):
                packed = struct.pack(f"<{len(values)}d", *values)
                ones = struct.pack(f"<{len(values)}d", *([1.0] * len(values)))
                line.append(blas.cblas_ddot(len(values), packed, 1, ones, 1).hex())
        self.check(sets, [" ".join(line) for line in lines], [f"given/xmm/openblas-dot:{t}" for t in threads])
        # NumPy reaches it where its BLAS is OpenBLAS: a copy of its own, with its own threads.
        if numpy is None:
            return
        numpy.dot(numpy.ones(2), numpy.ones(2))
        with open("/proc/self/maps") as maps:
            mapped = {line.split()[-1] for line in maps
                      if "openblas" in line and ("/libblas.so" in line or "/libcblas.so" in line)}
        if not mapped:
            with self.subTest(peer="numpy.dot"):
                self.skipTest("NumPy's BLAS here is not OpenBLAS (update-alternatives --display libblas.so.3-*)")
            return
        numpy_threads = ctypes.CDLL(sorted(mapped)[0]).openblas_get_num_threads()
        for values in sets:
            if len(values) % 37 != 1 and len(values) < 9000:
                continue
            a = numpy.array(values)
            with numpy.errstate(over="ignore", invalid="ignore"):
                expected = float(numpy.dot(a, numpy.ones(len(a))))
            doc = run_binary(values, [f"given/xmm/openblas-dot:{numpy_threads}"])
            with self.subTest(peer="numpy.dot", n=len(values), threads=numpy_threads):
                self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), expected.hex())

    @unittest.skipUnless(NATIVE, "the compilers build for this machine")
    def test_openmp_results_are_among_the_arrivals(self):
        # The threads add their partial sums in the order they finish, which
        # changes from run to run: every result of 20 runs must be one that
        # some order of arrival gives.
        compiler = shutil.which("gcc")
        if compiler is None:
            self.skipTest("gcc is not installed")
        sets = value_sets()
        runs = 20 if ALL_PEERS else 3
        with tempfile.TemporaryDirectory() as directory:
            program = os.path.join(directory, "openmp_sum")
            built = subprocess.run([compiler, "-O2", "-fopenmp", os.path.join(PEERS, "openmp_sum.c"), "-o", program],
                                   capture_output=True)
            if built.returncode != 0:
                self.skipTest("gcc -fopenmp cannot build here: " + built.stderr.decode()[:200])
            data = as_arrays(sets)
            for threads in (2, 4, 8):
                seen = [set() for _ in sets]
                environment = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_DYNAMIC="false")
                for _ in range(runs):
                    out = subprocess.run([program], input=data, capture_output=True, check=True, env=environment)
                    for k, line in enumerate(out.stdout.decode().splitlines()):
                        seen[k].update(float.fromhex(text).hex() for text in line.split())
                config = f"given/xmm/openmp:{threads}"
                for values, results in zip(sets, seen):
                    packed = struct.pack(f"<{len(values)}d", *values)
                    answer = run(["--binary", "--json", "--arrivals", config], packed)
                    self.assertEqual(answer.returncode, 0, answer.stderr)
                    doc = load_json(answer.stdout)
                    listed = {as_float(r["result"]).hex() for r in doc["results"]}
                    with self.subTest(config=config, n=len(values)):
                        self.assertLessEqual(results, listed)
                        self.assertEqual(sum(r["orders"] for r in doc["results"]), math.factorial(threads))


if __name__ == "__main__":
    unittest.main()
