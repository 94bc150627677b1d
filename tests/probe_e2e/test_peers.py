"""sumprobe against the peers people already use: math.fsum, Python's sum
in each version, numpy.sum, fractions and decimal, and the loops GCC and
Clang build. The environment is read by probe.py."""

import math
import os
import random
import struct
import subprocess
import tempfile
import unittest

from probe import ALL_PEERS, NATIVE, as_float, load_json, numpy, run, run_binary, wide_values


class Peers(unittest.TestCase):
    def test_exact_sum_is_math_fsum(self):
        rng = random.Random(1)
        sets = [wide_values(rng, n) for n in (1, 2, 10, 1000)]
        sets.append([1e308, 1e308, -1e308, -1e308, 1.0])  # fsum raises on this one
        sets.append([rng.uniform(-1, 1) * 2.0 ** rng.randint(-1074, -1000) for _ in range(500)])
        big = [rng.uniform(-1, 1) * 2.0 ** rng.randint(-200, 200) for _ in range(10_000)]
        sets.append(big + [-x for x in big] + [3.0])
        if ALL_PEERS:
            sets.append(wide_values(rng, 1_000_000))
        for values in sets:
            doc = run_binary(values, ["given/xmm/recursive"])
            try:
                expected = math.fsum(values)
            except OverflowError:
                self.assertEqual(as_float(doc["exact_sum"]), 1.0)
                continue
            self.assertEqual(as_float(doc["exact_sum"]).hex(), expected.hex(), len(values))

    def test_rounded_count_is_pythons_exact_decimal(self):
        from decimal import Decimal
        rng = random.Random(4)
        tokens = []
        for _ in range(3000):
            x = rng.uniform(-1, 1) * 2.0 ** rng.randint(-1074, 1000)
            exact = format(Decimal(x), "f") if abs(x) > 1e-30 and abs(x) < 1e30 else str(Decimal(x))
            choice = rng.randrange(5)
            if choice == 0:
                tokens.append(exact)  # every digit of a binary64: exact
            elif choice == 1:
                tokens.append(exact[:-1] + ("1" if exact[-1] != "1" else "3"))  # one digit off
            elif choice == 2:
                tokens.append(repr(x))  # shortest: rarely exact
            elif choice == 3:
                tokens.append(str(rng.randint(-10**25, 10**25)) + rng.choice(["", "0000", "e3", "e-7"]))
            else:
                tokens.append(x.hex())
        result = run(["--json", "--config", "given/xmm/recursive"], "\n".join(tokens).encode())
        self.assertEqual(result.returncode, 0, result.stderr)
        doc = load_json(result.stdout)

        def rounded(token):
            value = float.fromhex(token) if "0x" in token else float(token)
            written = Decimal(float.fromhex(token)) if "0x" in token else Decimal(token)
            return Decimal(value) != written

        self.assertEqual(doc["notes"]["rounded"], sum(rounded(t) for t in tokens))

    def test_decimal_sum_is_fractions_sum_of_the_text(self):
        from fractions import Fraction
        rng = random.Random(5)
        forms = [lambda x: repr(x), lambda x: f"{x:.2f}", lambda x: f"{x:.25e}",
                 lambda x: f"{x:.17g}", lambda x: str(rng.randint(-10**30, 10**30)),
                 lambda x: f"{rng.randint(-999, 999)}.{rng.randint(0, 10**40)}e{rng.randint(-40, 40)}",
                 lambda x: f"{rng.randint(1, 9)}.{rng.randint(0, 10**20)}e{rng.randint(-320, 300)}"]
        for count in (1, 3, 100, 2000):
            tokens = [rng.choice(forms)(rng.uniform(-1, 1) * 10.0 ** rng.randint(-20, 20))
                      for _ in range(count)]
            with self.subTest(count=count):
                result = run(["--json", "--config", "given/xmm/recursive,given/xmm/neumaier"],
                             "\n".join(tokens).encode())
                self.assertEqual(result.returncode, 0, result.stderr)
                doc = load_json(result.stdout)
                exact = sum(Fraction(t) for t in tokens)
                self.assertEqual(Fraction(doc["decimal_sum"]["decimal"]), exact)
                rounded = float(exact)  # correctly rounded
                self.assertEqual(as_float(doc["decimal_sum"]["rounded"]).hex(), rounded.hex())
                for row in doc["rows"]:
                    self.assertEqual(row["rounds_decimal_sum"], as_float(row["result"]) == rounded)
        # Past 2000 decimal places the sum is not written out, and the report says why.
        wide = run(["1e300", "0.1", "1e-3000"]).stdout.decode()
        self.assertIn("decimal sum  not computed: the numbers span more than 2000 decimal places", wide)
        self.assertNotIn("decimal_sum", load_json(run(["--json", "1e300", "0.1", "1e-3000"]).stdout))

    def test_given_xmm_recursive_is_python_sum(self):
        rng = random.Random(2)
        for n in (1, 5, 100, 10_000):
            values = wide_values(rng, n)
            doc = run_binary(values, ["given/xmm/recursive"])
            self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), sum(values).hex(), n)

    @unittest.skipUnless(NATIVE and ALL_PEERS, "a peer check run on one native target")
    def test_python_sum_by_version(self):
        # Python's sum of floats: a plain loop up to 3.11, Neumaier's from
        # 3.12 on. Each interpreter that pyenv has here is asked itself.
        root = os.path.expanduser(os.environ.get("PYENV_ROOT", "~/.pyenv"))
        rows = {"3.11": "given/xmm/recursive", "3.12": "given/xmm/neumaier",
                "3.13": "given/xmm/neumaier"}
        rng = random.Random(9)
        sets = [[1e20, 17.0, -10.0, 130.0, -1e20], [1e308, 1e308, -1e308], [1e308, 1e308, 1.0],
                [-0.0, -0.0], [5e-324, -1e-310, 3.0]]
        sets += [wide_values(rng, n) for n in (1, 2, 3, 10, 100, 1000)]
        found = 0
        for version, config in rows.items():
            versions = os.path.join(root, "versions")
            names = sorted(os.listdir(versions)) if os.path.isdir(versions) else []
            matching = [n for n in names if n == version or n.startswith(version + ".")]
            if not matching:
                continue
            found += 1
            python = os.path.join(versions, matching[-1], "bin", "python3")
            for values in sets:
                with self.subTest(python=version, n=len(values)):
                    script = "import sys; print(sum(float.fromhex(t) for t in sys.stdin.read().split()).hex())"
                    peer = subprocess.run([python, "-c", script], input=" ".join(x.hex() for x in values).encode(),
                                          capture_output=True, check=True)
                    doc = run_binary(values, [config])
                    self.assertEqual(as_float(doc["rows"][0]["result"]).hex(),
                                     float.fromhex(peer.stdout.decode().strip()).hex())
        if found == 0:
            self.skipTest("no pyenv Python 3.11, 3.12 or 3.13 on this machine")

    @unittest.skipUnless(NATIVE and ALL_PEERS, "a peer check run on one native target")
    def test_vectorised_loops_of_gcc_and_clang(self):
        # The plain loop at -O3 -ffast-math, built by the compilers on this
        # machine for each target this CPU runs; -ffast-math's start-up code
        # sets flush-to-zero, so each is the row on xmm-ftz.
        import shutil
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "plain_loop.c")
        with open("/proc/cpuinfo") as cpuinfo:
            flags = set(cpuinfo.read().split())
        targets = {"sse2": [], "avx2": ["-mavx2"], "avx512": ["-mavx512f"]}
        cpu_runs = {"sse2": True, "avx2": "avx2" in flags, "avx512": "avx512f" in flags}
        rng = random.Random(21)
        sets = [wide_values(rng, n) for n in range(1, 301)]
        sets += [wide_values(rng, n) for n in (1000, 4099, 65536)]
        sets += [[1e20, 17.0, -10.0, 130.0, -1e20], [1e-310, 2e-310, 3e-310, 4e-310],
                 [609074132473, 36280, 802768455753, 9676413441835646, 0, 13261265361, -6605,
                  74107, -4597743863, 552, -30455]]
        sets += [[rng.uniform(-1, 1) * 2.0 ** rng.randint(-1074, -1015) for _ in range(n)] for n in (9, 40)]
        built = []
        with tempfile.TemporaryDirectory() as directory:
            for compiler in ("gcc", "clang"):
                if shutil.which(compiler) is None:
                    with self.subTest(compiler=compiler):
                        self.skipTest(f"{compiler} is not installed")
                    continue
                for target, target_flags in targets.items():
                    if not cpu_runs[target]:
                        with self.subTest(compiler=compiler, target=target):
                            self.skipTest(f"this CPU does not run {target} code")
                        continue
                    method = f"{compiler}-{target}"
                    program = os.path.join(directory, method)
                    subprocess.run([compiler, "-O3", "-ffast-math", *target_flags, source, "-o", program],
                                   check=True, capture_output=True)
                    built.append((program, "given/xmm-ftz/" + method))
                    # Clang's SSE2 loop over an array whose alignment it knows is another.
                    if method == "clang-sse2":
                        subprocess.run([compiler, "-O3", "-ffast-math", "-DSTATIC_ARRAY", source, "-o",
                                        program + "-aligned"], check=True, capture_output=True)
                        built.append((program + "-aligned", "given/xmm-ftz/clang-sse2-aligned"))
            if not built:
                self.skipTest("neither gcc nor clang is installed")
            for values in sets:
                doc = run_binary(values, [config for _, config in built])
                data = struct.pack(f"<{len(values)}d", *values)
                for (program, config), row in zip(built, doc["rows"]):
                    with self.subTest(config=config, n=len(values)):
                        peer = subprocess.run([program], input=data, capture_output=True, check=True)
                        printed = peer.stdout.decode().strip()
                        self.assertEqual(as_float(row["result"]).hex(), float.fromhex(printed).hex())
                        # --match names it, on a few lengths (each search runs every configuration).
                        if len(values) % 50 == 7:
                            found = load_json(run(["--binary", "--json", "--match", printed], data).stdout)
                            self.assertIn(config, found[0]["configurations"])

    @unittest.skipUnless(NATIVE and ALL_PEERS, "a peer check run on one native target")
    def test_gcc_loops_by_target_dialect_and_optimisation(self):
        # A 32-bit x87 loop keeps its sum in a register in GNU C; ISO C's
        # excess-precision rule and -O0 store it to a double at every step;
        # x86-64 adds in SSE2.
        import shutil
        qemu = shutil.which("qemu-i386")
        if shutil.which("gcc") is None or qemu is None:
            self.skipTest("gcc or qemu-i386 is not installed")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "plain_loop.c")
        rows = {("-m32", "-O2"): "given/x87-64/recursive",
                ("-m32", "-O2", "-std=c11"): "given/x87-64-spill/recursive",
                ("-m32", "-O0"): "given/x87-64-spill/recursive",
                ("-O2",): "given/xmm/recursive",
                ("-O2", "-DFLUSH_TO_ZERO"): "given/xmm-ftz/recursive"}
        rng = random.Random(12)
        sets = [[1e20, 17.0, -10.0, 130.0, -1e20], [1e-310, 2e-310, 3e-310, 4e-310],
                [3e-308, -2.9e-308, 1e-309, 5e-324]]
        sets += [wide_values(rng, n) for n in range(1, 60)]
        sets += [[rng.uniform(-1, 1) * 2.0 ** rng.randint(-1074, -1015) for _ in range(n)] for n in (5, 50)]
        with tempfile.TemporaryDirectory() as directory:
            for flags, config in rows.items():
                program = os.path.join(directory, "loop" + "".join(flags))
                built = subprocess.run(["gcc", *flags, source, "-o", program], capture_output=True)
                if built.returncode != 0:
                    self.skipTest("gcc -m32 cannot build here: " + built.stderr.decode()[:200])
                for values in sets:
                    with self.subTest(flags=flags, n=len(values)):
                        data = struct.pack(f"<{len(values)}d", *values)
                        runner = [qemu] if "-m32" in flags else []
                        peer = subprocess.run(runner + [program], input=data, capture_output=True, check=True)
                        doc = run_binary(values, [config])
                        self.assertEqual(as_float(doc["rows"][0]["result"]).hex(),
                                         float.fromhex(peer.stdout.decode().strip()).hex())

    @unittest.skipIf(numpy is None, "numpy is not installed for this Python")
    def test_given_xmm_pairwise_is_numpy_sum(self):
        rng = numpy.random.default_rng(3)
        if ALL_PEERS:
            lengths = list(range(1, 1101)) + [99_991, 100_000, 100_003, 999_983, 1_000_000]
        else:
            lengths = [1, 7, 8, 9, 127, 128, 129, 1000, 1100]
        configs = ["given/xmm/pairwise", "given/float/pairwise"]
        for n in lengths:
            values = rng.standard_normal(n) * numpy.exp2(rng.integers(-40, 40, n))
            doc = run_binary(values.tolist(), configs)
            got = [as_float(row["result"]) for row in doc["rows"]]
            self.assertEqual(got[0].hex(), float(numpy.sum(values)).hex(), n)
            self.assertEqual(got[1].hex(), float(numpy.sum(values.astype(numpy.float32))).hex(), n)


    def test_column_is_pythons_csv(self):
        # Files whose records end in LF, CRLF or a lone CR, with quoted
        # fields that hold delimiters, quotes and line ends of either kind,
        # and empty lines: each column is what csv.DictReader reads.
        import csv
        import io
        rng = random.Random(31)
        words = ["a", "b c", "x,y", 'say "hi"', "one\ntwo", "cr\rhere", "crlf\r\nin", "", "7"]

        def cell(text):
            if text and not any(c in text for c in ',"\r\n') and rng.random() < 0.5:
                return text
            return '"' + text.replace('"', '""') + '"'

        with tempfile.TemporaryDirectory(dir=os.environ.get("SUMORDER_SCRATCH")) as directory:
            for k in range(120 if ALL_PEERS else 12 if NATIVE else 4):
                ends = rng.choice([["\n"], ["\r\n"], ["\r"], ["\n", "\r\n", "\r"]])
                names = ["name", "price", "note"]
                rng.shuffle(names)
                lines = [",".join(names)]
                for _ in range(rng.randint(1, 40)):
                    row = {"name": cell(rng.choice(words)), "note": cell(rng.choice(words)),
                           "price": repr(rng.uniform(-1, 1) * 10.0 ** rng.randint(-5, 5))}
                    if rng.random() < 0.3:
                        row["price"] = '"' + row["price"] + '"'
                    lines.append(",".join(row[n] for n in names))
                    if rng.random() < 0.1:
                        lines.append("")  # an empty line, which both pass over
                text = "".join(line + rng.choice(ends) for line in lines)
                path = os.path.join(directory, f"table{k}.csv")
                with open(path, "w", newline="") as f:
                    f.write(text)
                with open(path, newline="") as f:
                    prices = [float(row["price"]) for row in csv.DictReader(f)]
                with self.subTest(file=k, ends=ends):
                    result = run(["--json", "--config", "given/xmm/recursive", "--column", "price", "-f", path])
                    self.assertEqual(result.returncode, 0, result.stderr.decode() + repr(text))
                    doc = load_json(result.stdout)
                    self.assertEqual(doc["count"], len(prices), repr(text))
                    self.assertEqual(as_float(doc["exact_sum"]).hex(), math.fsum(prices).hex())
                    total = 0.0
                    for x in prices:
                        total += x
                    self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), total.hex())
                    position = names.index("price") + 1
                    by_number = run(["--json", "--config", "given/xmm/recursive", "--header", "--column",
                                     str(position), "-f", path])
                    self.assertEqual(load_json(by_number.stdout)["rows"], doc["rows"])

    @unittest.skipIf(numpy is None, "numpy is not installed for this Python")
    def test_npy_headers_as_numpy_load_reads_them(self):
        # Headers varied in every part numpy.load checks: what it refuses is
        # refused; what it reads as a float array is read, to the same values.
        rng = random.Random(32)
        shapes = {"()": 1, "(3,)": 3, "(2, 3)": 6, "(2,3,)": 6, "( 2 , 3 )": 6, "(0,)": 0, "(00, 4)": 0,
                  "(3)": None, "(2 3)": None, "(,)": None, "(2,,3)": None, "(06,)": None, "6": None,
                  "[6]": None, "(3L,)": None, "(+3,)": None}
        # Each part is one NumPy writes or reads most of the time, else a variant.
        choices = {
            "shape": ([t for t, n in shapes.items() if n is not None], [t for t, n in shapes.items() if n is None]),
            "descr": (["'<f8'", "'>f8'", "'<f4'", "'>f4'", "'|f8'", "'=f4'", '"<f8"'],
                      ["'<i8'", "'<f2'", "'f8'"]),
            "fortran": (["False", "True"], ["1", "false"]),
            "blank": ([" ", "", "\t", "\n", "\r", "\f", "  "], ["\v"]),
            "tail": ([""], [" x", "}", "\v"]),
            "version": ([(1, 0), (2, 0), (3, 0)], [(1, 1), (2, 7), (4, 0)]),
        }

        def pick(part, usual=0.85):
            common, rare = choices[part]
            return rng.choice(common if rng.random() < usual else rare)

        agreed = 0
        with tempfile.TemporaryDirectory(dir=os.environ.get("SUMORDER_SCRATCH")) as directory:
            for k in range(400 if ALL_PEERS else 40 if NATIVE else 16):
                shape, descr, fortran = pick("shape"), pick("descr"), pick("fortran")
                b = lambda: pick("blank", 0.97)
                entries = [f"'descr':{b()}{descr}", f"'fortran_order':{b()}{fortran}", f"'shape':{b()}{shape}"]
                rng.shuffle(entries)
                separator = "," if rng.random() < 0.97 else " "
                dict_text = ("{" + b() + (separator + b()).join(entries) + (rng.choice([",", ""]) + b()) + "}"
                             + pick("tail"))
                major, minor = pick("version")
                body = dict_text.encode("latin1")
                fixed = 10 if major == 1 else 12
                body += b" " * (-(fixed + len(body) + 1) % 64) + b"\n"
                count = shapes[shape] if shapes[shape] is not None else 6
                dtype = numpy.dtype(descr.strip("'\"")) if descr not in ("'<f2'",) else numpy.float16
                values = (numpy.arange(count) * 0.1 - 0.3).astype(dtype)
                length = struct.pack("<H" if major == 1 else "<I", len(body))
                path = os.path.join(directory, f"h{k}.npy")
                with open(path, "wb") as f:
                    f.write(b"\x93NUMPY" + bytes([major, minor]) + length + body + values.tobytes())
                try:
                    loaded = numpy.load(path)
                    numpy_reads = loaded.dtype.kind == "f" and loaded.dtype.itemsize in (4, 8)
                except Exception:  # numpy.load's own refusals: ValueError, SyntaxError and others
                    loaded, numpy_reads = None, False
                result = run(["--json", "--config", "given/xmm/recursive", "-f", path])
                with self.subTest(header=dict_text, version=(major, minor)):
                    if not numpy_reads:
                        self.assertEqual(result.returncode, 2, "numpy.load refuses it, sumprobe read it")
                        continue
                    # Forms NumPy also takes that sumprobe refuses: Python 2's 3L, +3, and
                    # a dtype without its byte order.
                    if "L" in shape or "+" in shape or descr in ("'f8'",):
                        continue
                    if loaded.size == 0:
                        self.assertIn(b"no values to sum", result.stderr)
                        continue
                    self.assertEqual(result.returncode, 0, result.stderr)
                    doc = load_json(result.stdout)
                    flat = loaded.ravel(order="K").astype(numpy.float64).tolist()
                    self.assertEqual(doc["count"], len(flat))
                    self.assertEqual(as_float(doc["exact_sum"]).hex(), math.fsum(flat).hex())
                    agreed += 1
        self.assertGreater(agreed, 0)


if __name__ == "__main__":
    unittest.main()
