"""sumprobe's questions as people ask them: which configuration printed a
number (--match), every order of a few values (--order all), what threads
give as they arrive (--arrivals), the steps of one sum (--trace) and where
two sums part (--diff). The environment is read
by probe.py."""

import random
import re
import struct
import unittest

from probe import SUMORDER_VALUES, as_float, exact_hex, load_json, run, run_binary, wide_values


class Questions(unittest.TestCase):
    def test_words_read_once(self):
        # An order shown as an example, a value by its position, and a share
        # past 100% said as what it is.
        cases = [
            (["--order", "all"], "48 orders  such as positions 1 2 3 4 5\n"),
            # Units with the same answer share one block (under QEMU, whose x87
            # keeps 53 bits at 24-bit precision, x87-24 among them).
            (["--order", "all"],
             re.compile(r"\nxmm, x87-53, (x87-24, )?x87-64-spill, float, xmm-ftz, float-ftz: 8 distinct results\n")),
            (["--match", "136"], "56 of the 120 orders on x87-64, such as positions 1 2 3 4 5\n"),
            (["--diff", "given/xmm/recursive", "reversed/xmm/recursive"],
             "the largest error at step 2, adding 130, value 4: -130, exactly -0x1.04p+7\n"),
            (["--trace", "given/xmm/recursive", "--worst", "2"],
             "they carry 107% of the whole error, and the other steps' errors take back 7.3%\n"),
        ]
        for args, words in cases:
            with self.subTest(args=args[0]):
                text = run(args + SUMORDER_VALUES).stdout.decode().replace("\r\n", "\n")
                if isinstance(words, str):
                    self.assertIn(words, text)
                else:
                    self.assertRegex(text, words)

    def test_match_names_configurations_and_exits_like_grep(self):
        found = run(["--match", "136", "--match", "0"] + SUMORDER_VALUES)
        self.assertEqual(found.returncode, 0, found.stderr)
        text = found.stdout.decode()
        self.assertIn("136 = 0x1.1p+7: given by 5 configurations\n  given/x87-64/recursive", text.replace("\r\n", "\n"))
        # The rows of tools first, the most used first, with the tools named.
        self.assertRegex(text.replace("\r\n", "\n"),
                         r"0 = 0x0p\+0: given by \d+ configurations\n  given/xmm/pairwise +NumPy's sum, float64;.*\n"
                         r"  given/float/pairwise +NumPy's sum, float32\n"
                         r"(  .*\n)*  given/xmm/recursive +Python's sum, to 3.11;")
        named = load_json(run(["--json", "--match", "0"] + SUMORDER_VALUES).stdout)[0]["tools"][0]
        self.assertEqual(named["configuration"], "given/xmm/pairwise")
        self.assertIn("numpy.nansum (--nan-as-zero)", named["tools"])
        missed = run(["--json", "--match", "1000", "--match", "137"] + SUMORDER_VALUES)
        self.assertEqual(missed.returncode, 1)
        doc = load_json(missed.stdout)
        self.assertFalse(doc[0]["matched"])
        self.assertEqual(len(doc[0]["nearest"]), 3)
        self.assertTrue(doc[1]["matched"])

    def test_match_fits_a_screen_and_all_lists_everything(self):
        # A screen of 24 lines and 80 columns: the rows of tools first,
        # configurations that differ only in their threads on one line, then
        # how many more on each unit, and the orders and threads grouped.
        text = run(["--match", "0"] + SUMORDER_VALUES).stdout.decode().replace("\r\n", "\n")
        lines = text.splitlines()
        self.assertLessEqual(len(lines), 24, text)
        self.assertLessEqual(max(map(len, lines)), 80, text)
        # 2, 4 and 8 threads, and the machine's count where it is another.
        self.assertRegex(text, r"\n  given/xmm/openmp:2,4,8(,\d+)? +OpenMP reduction\(\+:s\), T threads\n")
        doc = load_json(run(["--json", "--match", "0"] + SUMORDER_VALUES).stdout)[0]
        shown = [line.split()[0] for line in lines[1:] if line.startswith("  ") and "/" in line.split()[0]]
        more = re.search(r"\n  and (\d+) more: ", text)
        merged = sum(line.split("/")[-1].count(",") for line in shown)
        self.assertEqual(len(shown) + merged + int(more.group(1)), len(doc["configurations"]))
        self.assertRegex(text.replace("\n    ", " "),
                         r"\n  48 of the 120 orders on xmm, x87-53, (x87-24, )?x87-64-spill, float, xmm-ftz and "
                         r"float-ftz, such as positions 1 2 3 4 5\n")
        self.assertTrue(text.endswith("\n--all lists every configuration, order and tool\n"))
        # --all: every configuration by name, every unit's orders, no hint.
        every = run(["--match", "0", "--all"] + SUMORDER_VALUES).stdout.decode().replace("\r\n", "\n")
        for config in doc["configurations"]:
            family, _, threads = config.rpartition(":")
            self.assertTrue(re.search(r"\n  " + re.escape(config) + r"\s", every) or
                            re.search(r"\n  " + re.escape(family) + r":[\d,]*\b" + threads + r"\b", every), config)
        self.assertIn("\n  48 of the 120 orders on float-ftz, such as positions 1 2 3 4 5\n", every)
        self.assertNotIn("--all lists", every)
        # A value nothing gives says so on a screen as before.
        self.assertIn("no configuration gives it", run(["--match", "1000"] + SUMORDER_VALUES).stdout.decode())

    def test_match_answers_nan_and_values_beyond_binary64(self):
        # Every row of the report is a NaN, so a NaN is matched: exit 0.
        nan = run(["--json", "--match", "nan", "1", "inf", "-inf", "2"])
        self.assertEqual(nan.returncode, 0, nan.stderr)
        doc = load_json(nan.stdout)[0]
        self.assertIn("given/xmm/recursive", doc["configurations"])
        self.assertEqual(len(doc["nan_bits"]), len(doc["configurations"]))
        # NumPy's long double sum printed past binary64: matched by the
        # sums that overflowed, and the other value still answered.
        values = ["1e308", "1e308", "1e308", "1e308", "1.0"]
        both = run(["--match", "4.2312480531132476438e+310", "--match", "4e308", "--match", "1"] + values)
        text = both.stdout.decode().replace("\r\n", "\n")
        self.assertIn("'4.2312480531132476438e+310' is beyond the binary64 range.\n", text)
        self.assertRegex(text, r"Overflowed to inf = inf by \d+ configurations\n  given/xmm/pairwise ")
        self.assertIn("'4e308' is beyond the binary64 range.\n", text)
        self.assertIn("1 = 0x1p+0: no configuration gives it", text)
        self.assertEqual(both.returncode, 1)  # nothing gives 1
        doc = load_json(run(["--json", "--match", "-1e400", "1", "2"]).stdout)[0]
        self.assertEqual(doc["beyond"], "-1e400")
        self.assertFalse(doc["matched"])

    def test_match_as_a_loop_printed_it(self):
        rng = random.Random(13)
        values = [round(rng.uniform(0, 47), 3) for _ in range(5000)]
        total = 0.0
        for x in values:
            total += x
        for printed in ("%f" % total, "%.2f" % total, "%g" % total, "%.6e" % total):
            with self.subTest(printed=printed):
                result = run(["--json", "--match", printed, "-f", "-"], "\n".join(map(repr, values)).encode())
                doc = load_json(result.stdout)[0]
                names = [c["configuration"] for c in doc["printed_configurations"]]
                if as_float(doc["value"]) != total:
                    self.assertIn("given/xmm/recursive", names)
                self.assertIsNotNone(doc["printed"])
        exact = load_json(run(["--json", "--match", repr(total), "-f", "-"],
                              "\n".join(map(repr, values)).encode()).stdout)[0]
        self.assertIn("given/xmm/recursive", exact["configurations"])

    def test_every_order(self):
        doc = load_json(run(["--json", "--order", "all"] + SUMORDER_VALUES).stdout)
        units = {u["unit"]: u for u in doc["units"]}
        self.assertEqual(set(units), {"xmm", "x87-64", "x87-53", "x87-24", "x87-64-spill", "float",
                                      "xmm-ftz", "float-ftz"})
        x87 = {float.fromhex(r["result"]["hex"]) for r in units["x87-64"]["results"]}
        self.assertTrue({136.0, 139.0, 134.0} <= x87)
        self.assertEqual(sum(r["orders"] for r in units["xmm"]["results"]), 120)
        # 16 values of 17 digits over twelve decades: their running sums
        # rarely coincide, and the search stops at its limit, saying by which
        # addition, rather than run for minutes.
        spread = ["-35.233447033367526", "-0.21035300715365302", "-85512742.66649145",
                  "-811739916.1206349", "-88400215.04505864", "-5.706036383286765",
                  "-1.3270863267522826", "-51867399.974594995", "-150961621.71497208",
                  "-752.3960777007088", "261251831.46347418", "895417884.9140114",
                  "0.17108284528077355", "0.9525102111858401", "11.332979587418524", "-42.07814273366475"]
        refused = run(["--order", "all"] + spread)
        self.assertEqual(refused.returncode, 2)
        self.assertEqual(refused.stdout, b"")
        self.assertRegex(refused.stderr.decode(), r"more than 1048576 distinct running sums on one unit by "
                                                  r"addition \d+, too many to search")

    def test_arrivals_of_threads(self):
        # Four threads take {1e20, 17} {-10} {130} {-1e20}: where 130 and -10
        # arrive before 1e20 meets -1e20, they are lost to it.
        text = run(["--arrivals", "given/xmm/openmp:4"] + SUMORDER_VALUES).stdout.decode().replace("\r\n", "\n")
        self.assertIn("given/xmm/openmp:4: 4 threads, whose partial sums can be added in 24 orders\n"
                      "4 distinct results:\n", text)
        self.assertIn("  0    0x0p+0     12 of the 24 orders, among them thread order\n", text)
        self.assertIn("  120  0x1.ep+6   4 of the 24 orders\n", text)
        # The thread-order row is the report's, from the values held.
        row = run(["--json", "--config", "given/xmm/openmp:4", "-f", "-"], " ".join(SUMORDER_VALUES).encode())
        self.assertEqual(as_float(load_json(row.stdout)["rows"][0]["result"]), 0.0)

    def test_trace_and_diff(self):
        trace = load_json(run(["--json", "--trace", "given/xmm/recursive"] + SUMORDER_VALUES).stdout)
        self.assertEqual([step["labels"] for step in trace["steps"]],
                         [[], ["absorbed"], ["absorbed"], ["absorbed"], ["cancellation"]])
        self.assertEqual(trace["result"]["decimal"], "0")
        diff = run(["--diff", "given/x87-64/recursive", "given/xmm/recursive"] + SUMORDER_VALUES)
        self.assertEqual(diff.returncode, 0, diff.stderr)
        # The step where they part has its labels, though no other row needs them.
        self.assertIn("first difference at step 2\n  A: partly lost\n  B: absorbed\n",
                      diff.stdout.decode().replace("\r\n", "\n"))

    def test_text_traces_give_decimals_beside_the_exact_values(self):
        # Each line's decimals are its exact hexadecimals, read: the running
        # sum the nearest binary64, the errors to their 3 digits.
        rng = random.Random(5)
        values = [repr(rng.uniform(-1, 1) * 10.0 ** rng.randint(-3, 3)) for _ in range(40)]
        for args in (["--trace", "given/xmm/recursive"], ["--trace", "given/x87-64/recursive"],
                     ["--trace", "given/xmm/pairwise"]):
            with self.subTest(args=args):
                lines = run(args + values).stdout.decode().replace("\r\n", "\n").splitlines()
                header = next(k for k, line in enumerate(lines) if line.startswith("step"))
                rows = [line.split() for line in lines[header + 1:] if line[:1].isdigit()]
                self.assertGreater(len(rows), 30)
                for row in rows:
                    exact_sum, exact_error, exact_accumulated = row[-3:]
                    decimals = row[2:] if args[1].endswith("pairwise") else row[3:]
                    running, error, accumulated = decimals[:3] if not args[1].endswith("pairwise") \
                        else decimals[2:5]
                    self.assertEqual(float(running), float.fromhex(exact_sum), row)
                    for shown, exact in ((error, exact_error), (accumulated, exact_accumulated)):
                        self.assertAlmostEqual(float(shown), float.fromhex(exact),
                                               delta=abs(float.fromhex(exact)) * 5e-3, msg=row)
        diff = run(["--diff", "given/x87-64/recursive", "given/xmm/recursive"] + SUMORDER_VALUES)
        self.assertIn("2     17 (2)     1e+20          17 (2)     1e+20          "
                      "0x1.5af1d78b58c40004p+66  0x1.5af1d78b58c4p+66\n",
                      diff.stdout.decode().replace("\r\n", "\n"))

    def test_accumulated_error_and_the_worst_steps(self):
        from fractions import Fraction
        rng = random.Random(17)
        values = wide_values(rng, 300) + [1e20, 3.0, -1e20]
        for config in ("ascending/xmm/recursive", "given/x87-64/recursive", "given/float/recursive"):
            with self.subTest(config=config):
                data = struct.pack(f"<{len(values)}d", *values)
                full = load_json(run(["--binary", "--json", "--trace", config], data).stdout)
                order = [values[step["position"] - 1] for step in full["steps"]]
                partial = Fraction(0)
                for step, x in zip(full["steps"], order):
                    partial += Fraction(x)
                    self.assertEqual(exact_hex(step["sum"]) - partial, exact_hex(step["accumulated_hex"]),
                                     step["step"])
                worst = load_json(run(["--binary", "--json", "--trace", config, "--worst", "5"], data).stdout)
                ranked = sorted(full["steps"], key=lambda s: (-abs(exact_hex(s["error_hex"])), s["step"]))
                self.assertEqual([s["step"] for s in worst["steps"]], [s["step"] for s in ranked[:5]])
                whole = Fraction(as_float(full["result"])) - sum(Fraction(x) for x in values)
                part = sum(exact_hex(s["error_hex"]) for s in worst["steps"])
                if whole != 0:
                    self.assertAlmostEqual(worst["share"], float(part / whole), places=9)

    def test_tree_methods_trace_every_rounding(self):
        from fractions import Fraction
        rng = random.Random(19)
        values = wide_values(rng, 200) + [1e20, 3.0, -1e20, 1e-310, 0.1]
        data = struct.pack(f"<{len(values)}d", *values)
        exact = sum(Fraction(x) for x in values)
        for config in ("given/xmm/pairwise", "reversed/xmm/lanes:4", "given/xmm-ftz/gcc-avx512",
                       "given/xmm/clang-sse2", "given/float/pairwise", "abs-ascending/float-ftz/lanes:8"):
            with self.subTest(config=config):
                doc = load_json(run(["--binary", "--json", "--trace", config], data).stdout)
                report = run_binary(values, [config])
                self.assertEqual(doc["result"], report["rows"][0]["result"])
                errors = [exact_hex(op["error_hex"]) for op in doc["operations"]]
                self.assertEqual(sum(errors), Fraction(as_float(doc["result"])) - exact)
                self.assertEqual(exact_hex(doc["operations"][-1]["accumulated_hex"]), sum(errors))
        # NumPy's tree over 9 values: eight leaves in three levels, the ninth added, then
        # the piece added to the +0 the pieces start from.
        pairwise = load_json(run(["--json", "--trace", "given/xmm/pairwise"] + [str(k) for k in range(1, 10)]).stdout)
        self.assertEqual([op["depth"] for op in pairwise["operations"]], [1, 1, 1, 1, 2, 2, 3, 4, 5])

    def test_diff_of_two_orders_compares_accumulated_errors(self):
        from fractions import Fraction
        rng = random.Random(23)
        for trial in range(20):
            values = [rng.choice([1e16, -1e16, 1.0, 0.5, 3.0, -2.0]) for _ in range(12)]

            def accumulated(order):
                s, exact, out = 0.0, Fraction(0), []
                for x in order:
                    s += x  # Python's float addition is the xmm unit's
                    exact += Fraction(x)
                    out.append(Fraction(s) - exact)
                return out

            given = accumulated(values)
            ascending = accumulated(sorted(values))
            agreed = [k + 1 for k in range(len(values)) if given[k] == ascending[k]]
            last = agreed[-1] if agreed else 0
            expected = None if last == len(values) else last + 1
            doc = load_json(run(["--json", "--diff", "given/xmm/recursive", "ascending/xmm/recursive"] +
                                [repr(x) for x in values]).stdout)
            with self.subTest(trial=trial):
                self.assertEqual(doc["parted_for_good"], expected)
                self.assertEqual(exact_hex(doc["a_errors"]["error_hex"]), given[-1])
        # Values enough for the exact sum's buckets, of wide magnitudes: each
        # result's error is its own against the real sum; with an infinity
        # among them, there is none.
        many = [rng.uniform(-1, 1) * 10.0 ** rng.randint(-30, 30) for _ in range(5000)]
        s = 0.0
        for x in many:
            s += x
        doc = load_json(run(["--json", "--diff", "given/xmm/recursive", "descending/xmm/recursive", "-f", "-"],
                            "\n".join(map(repr, many)).encode()).stdout)
        self.assertEqual(exact_hex(doc["a_errors"]["error_hex"]), Fraction(s) - sum(map(Fraction, many)))
        many[2500] = float("inf")
        doc = load_json(run(["--json", "--diff", "given/xmm/recursive", "descending/xmm/recursive", "-f", "-"],
                            "\n".join(map(repr, many)).encode()).stdout)
        self.assertEqual(doc["a_errors"]["error_hex"], "nan")
        mixed = load_json(run(["--json", "--diff", "given/xmm/recursive", "given/xmm/pairwise"] +
                              SUMORDER_VALUES).stdout)
        self.assertNotIn("parted_for_good", mixed)
        self.assertEqual(mixed["b_errors"]["count"], 6)

    def test_csv_is_the_json_as_pythons_csv_reads_it(self):
        import csv
        import io
        report_csv = run(["--csv", "19.99", "5.01", "0.1", "1e-320"]).stdout.decode()
        # Records end in CRLF on every platform, never CR CR LF.
        self.assertEqual(report_csv.count("\r\n"), report_csv.count("\n"))
        self.assertNotIn("\r\r", report_csv)
        report_json = load_json(run(["--json", "19.99", "5.01", "0.1", "1e-320"]).stdout)
        records = list(csv.DictReader(io.StringIO(report_csv, newline="")))
        self.assertEqual(len(records), len(report_json["rows"]))
        for record, row in zip(records, report_json["rows"]):
            self.assertEqual(record["configuration"], row["configuration"])
            self.assertEqual(float.fromhex(record["result_hex"]), as_float(row["result"]))
            self.assertEqual(float(record["error_ulp"]), float(row["error_ulp"]))
            self.assertEqual(record["rounds_decimal_sum"], "true" if row["rounds_decimal_sum"] else "false")
        trace_csv = run(["--csv", "--trace", "given/x87-64/recursive"] + SUMORDER_VALUES).stdout.decode()
        trace_json = load_json(run(["--json", "--trace", "given/x87-64/recursive"] + SUMORDER_VALUES).stdout)
        records = list(csv.DictReader(io.StringIO(trace_csv, newline="")))
        self.assertEqual([r["accumulated_hex"] for r in records], [s["accumulated_hex"] for s in trace_json["steps"]])
        self.assertEqual([r["labels"] for r in records], [", ".join(s["labels"]) for s in trace_json["steps"]])
        # Each number column is the nearest binary64 to its exact hexadecimal.
        for record in records:
            for column in ("running_sum", "error", "accumulated"):
                exact = exact_hex(record[column + "_hex"])
                self.assertEqual(float(record[column]), float(exact))

    def test_trace_csv_loads_in_pandas_as_numbers(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("pandas is not installed for this Python (python3-pandas)")
        import io
        for args in (["--trace", "given/xmm/recursive"], ["--trace", "given/x87-64/recursive"],
                     ["--trace", "given/xmm/pairwise"]):
            with self.subTest(args=args):
                text = run(["--csv"] + args + SUMORDER_VALUES + ["nan"]).stdout.decode()
                frame = pandas.read_csv(io.StringIO(text))
                numeric = [c for c in frame.columns if c not in ("labels",) and not c.endswith("_hex")]
                for column in numeric:
                    self.assertTrue(pandas.api.types.is_numeric_dtype(frame[column]), (column, frame.dtypes))


if __name__ == "__main__":
    unittest.main()
