"""sumprobe run as people run it: its report, its input files and what it
refuses. The environment is read by probe.py."""

import math
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from probe import (COMMAND, NATIVE, SCRATCH, SUMORDER_VALUES, WRITES_FILES, as_float, load_json, numpy, run,
                   run_binary, wide_values)

class Report(unittest.TestCase):
    def test_sumorder_values(self):
        result = run(SUMORDER_VALUES)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[0].split(), ["values", "5"])
        self.assertEqual(lines[1].split(), ["exact", "sum", "137", "=", "0x1.12p+7"])
        rows = {line.split()[0]: line.split()[1] for line in lines if "/" in line.split(" ")[0]}
        # x87-53's rows are xmm's, by a theorem: counted, not repeated.
        self.assertEqual(len(rows), 15)
        self.assertNotIn("given/x87-53/recursive", rows)
        self.assertIn("not shown    6 x87-53 rows, each the same as its xmm row", lines)
        self.assertEqual(rows["given/x87-64/recursive"], "136")
        self.assertEqual(rows["given/xmm/neumaier"], "137")
        # Each distinct result once, with its hex, relative error and rows.
        self.assertEqual([line.split() for line in lines if line.startswith(("0 ", "136 ", "137 "))],
                         [["0", "0x0p+0", "-1", "12"], ["136", "0x1.1p+7", "-0.0073", "5"],
                          ["137", "0x1.12p+7", "0", "4"]])
        self.assertIn("spread       0 to 137, 3 distinct results in 21 rows", lines)

    @unittest.skipUnless(NATIVE, "a pseudo-terminal of this machine")
    def test_colour_on_a_terminal_only(self):
        import pty
        green = "\x1b[1;32m"

        def report(args, terminal, no_color=None):
            env = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
            env["TERM"] = "xterm"
            if no_color is not None:
                env["NO_COLOR"] = no_color
            if not terminal:
                return subprocess.run(COMMAND + args + SUMORDER_VALUES, capture_output=True,
                                       env=env, timeout=60, check=True).stdout.decode()
            leader, follower = pty.openpty()
            with subprocess.Popen(COMMAND + args + SUMORDER_VALUES, stdout=follower, env=env) as p:
                os.close(follower)
                out = b""
                while True:
                    try:
                        chunk = os.read(leader, 65536)
                    except OSError:  # the terminal's other side has closed
                        break
                    if not chunk:
                        break
                    out += chunk
            os.close(leader)
            return out.decode().replace("\r\n", "\n")

        plain = report([], terminal=False)
        self.assertNotIn("\x1b", plain)
        coloured = report([], terminal=True)
        # The exact sum and the four rows that give it, as the codes frame them.
        self.assertIn(f"exact sum    {green}137 = 0x1.12p+7\x1b[0m\n", coloured)
        self.assertEqual(coloured.count(f"{green}137\x1b[0m"), 4)  # 3 rows shown, and its result
        # Without its codes, the same report, column for column.
        self.assertEqual(re.sub("\x1b\\[[0-9;]*m", "", coloured), plain)
        for args, terminal, no_color in [(["--color=never"], True, None), ([], True, "1"),
                                         (["--color=auto"], False, None)]:
            with self.subTest(args=args, terminal=terminal, no_color=no_color):
                self.assertEqual(report(args, terminal, no_color), plain)
        self.assertEqual(report(["--color"], False, "1"), coloured)

    @unittest.skipUnless(NATIVE, "a pseudo-terminal of this machine")
    def test_long_work_says_so_on_a_terminal_and_clears_it(self):
        import pty

        def stderr_at_a_terminal(args, data=None):
            leader, follower = pty.openpty()
            with subprocess.Popen(COMMAND + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=follower) as p:
                os.close(follower)
                stdout, _ = p.communicate(data, timeout=120)
                shown = b""
                while True:
                    try:
                        chunk = os.read(leader, 65536)
                    except OSError:
                        break
                    if not chunk:
                        break
                    shown += chunk
            os.close(leader)
            return p.returncode, stdout, shown

        values = [str(k * 1.1 - 7) for k in range(14)]
        data = struct.pack("<524288d", *[(-1) ** k * k / 3 for k in range(524288)])
        for args, data_in, line in [(["--order", "all"] + values, None,
                                     b"sumprobe: adding 14 values in every order on each unit"),
                                    (["--binary", "--trace", "given/xmm/recursive", "--worst", "1"],
                                     data, b"sumprobe: tracing 524288 values")]:
            with self.subTest(args=args[:2]):
                status, out, shown = stderr_at_a_terminal(args, data_in)
                self.assertEqual(status, 0, shown)
                # Said, then blanked out and the cursor back at the start.
                self.assertEqual(shown, line + b"\r" + b" " * len(line) + b"\r")
                self.assertTrue(out)
        # Short work says nothing.
        status, _, shown = stderr_at_a_terminal(["--order", "all"] + values[:5])
        self.assertEqual((status, shown), (0, b""))

    def test_the_default_report_fits_80_columns(self):
        # 17-digit results with exponents, subnormals, overflow, NaN and a
        # long list of notes: every line within a terminal's 80 columns.
        cases = [SUMORDER_VALUES, ["19.99", "5.01", "0.1"],
                 ["1e-300", "3.3e-301", "-7.7e-302", "1.1e-299"],
                 ["5e-324", "1e-310", "-3e-320", "2.2250738585072014e-308"],
                 ["-0.1", "-0.2", "-0.3", "-1e-17", "-3.3333333333333333e-5"],
                 ["1.7976931348623157e308", "1.7976931348623157e308", "-1.7976931348623157e308"],
                 ["1e300", "-1e300", "1e-300", "-3.14e-310", "0.1"],
                 ["1e-400", "3e-320", "inf", "nan", "0.1", "--nan-as-zero"]]
        for values in cases:
            with self.subTest(values=values):
                result = run(values)
                self.assertEqual(result.returncode, 0, result.stderr)
                for line in result.stdout.decode().splitlines():
                    self.assertLessEqual(len(line), 80, line)

    def test_sumorder_orderings_as_a_table(self):
        orderings = [[1e20, 17, -10, 130, -1e20], [1e20, -10, 130, -1e20, 17],
                     [1e20, 17, -1e20, -10, 130], [1e20, -10, -1e20, 130, 17],
                     [1e20, -1e20, 17, -10, 130], [1e20, 17, 130, -1e20, -10]]
        expected = {"x87-64": [136, 137, 136, 139, 137, 134],
                    "x87-53": [0, 17, 120, 147, 137, -10], "xmm": [0, 17, 120, 147, 137, -10]}
        for k, ordering in enumerate(orderings):
            doc = run_binary(ordering, [f"given/{unit}/recursive" for unit in expected])
            got = [as_float(row["result"]) for row in doc["rows"]]
            self.assertEqual(got, [expected[unit][k] for unit in expected], f"ordering {k + 1}")

    def test_json_is_the_same_content(self):
        result = run(["--json"] + SUMORDER_VALUES)
        doc = load_json(result.stdout)
        self.assertEqual(doc["count"], 5)
        self.assertEqual(doc["exact_sum"], {"decimal": "137", "hex": "0x1.12p+7"})
        self.assertEqual(len(doc["rows"]), 21)
        self.assertEqual(doc["rows"][6]["configuration"], "given/x87-64/recursive")
        self.assertEqual(doc["rows"][6]["result"]["decimal"], "136")
        self.assertEqual(doc["spread"]["distinct"], 3)

    def test_input_from_stdin_file_and_binary(self):
        text = b"1e20 17\n-10, 130 -1e20\r\n"
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            path = os.path.join(directory, "values.txt")
            with open(path, "wb") as f:
                f.write(text)
            from_args = run(["--json"] + SUMORDER_VALUES).stdout
            self.assertEqual(run(["--json"], text).stdout, from_args)
            self.assertEqual(run(["--json", "-f", path]).stdout, from_args)
            self.assertEqual(run(["--json", "-f", "-"], text).stdout, from_args)
            # CR LF and Ctrl+Z bytes must reach a binary reader unchanged.
            values = [struct.unpack("<d", bytes([13, 10, 26, 13, 10, 26, 0x40, 0x40]))[0], 1.0]
            doc = run_binary(values, ["given/xmm/recursive"])
            self.assertEqual(as_float(doc["rows"][0]["result"]), values[0] + 1.0)

    def assertOneEncoding(self, document):
        # An error is a number (or inf, -inf, nan) in every answer; its exact
        # hexadecimal is a field of its own.
        if isinstance(document, dict):
            for key, value in document.items():
                if key in ("error", "accumulated"):
                    self.assertTrue(isinstance(value, (int, float)) or value in ("inf", "-inf", "nan"), (key, value))
                self.assertOneEncoding(value)
        elif isinstance(document, list):
            for item in document:
                self.assertOneEncoding(item)

    def test_every_json_answer_fits_the_schema(self):
        # Overflow, NaN, infinities, signed zeros, subnormals and cancellation.
        sets = [SUMORDER_VALUES, ["1e308", "1e308", "-1e308"], ["1", "nan", "2"], ["inf", "-inf"],
                ["inf", "1"], ["-0", "0"], ["4.9e-324", "1e-310", "-4.9e-324"], ["1.5", "-1.5", "0.1", "-0.1"]]
        for values in sets:
            questions = [[], ["--match", "0", "--match", "inf"], ["--order", "all"],
                         ["--trace", "given/x87-64/recursive"],
                         ["--diff", "given/xmm/recursive", "reversed/float/recursive"],
                         ["--diff", "given/xmm/recursive", "given/xmm/recursive"]]
            for question in questions:
                with self.subTest(values=values, question=question):
                    result = run(["--json"] + question + ["--"] + values)
                    self.assertIn(result.returncode, (0, 1), result.stderr)
                    self.assertOneEncoding(load_json(result.stdout))

    def test_notes_from_input(self):
        doc = load_json(run(["--json", "0.1", "1e-400", "4.9e-324", "inf", "nan", "0x1p-3"]).stdout)
        self.assertEqual(doc["notes"], {"rounded": 3, "underflowed": 1, "subnormal": 1, "infinite": 1, "nan": 1,
                                        "nan_as_zero": 0, "skipped": 0})
        self.assertEqual(doc["exact_sum"]["decimal"], "nan")
        # A NaN sum has no error to measure: no row's error is 0.
        for row in doc["rows"]:
            self.assertEqual([row[k] for k in ("error", "error_ulp", "relative_error")], ["nan"] * 3)
        report = run(["--config", "given/xmm/recursive", "1", "nan"]).stdout.decode()
        self.assertRegex(report, r"\ngiven/xmm/recursive +nan +- +-\s")
        self.assertRegex(report, r"\nnan +nan +- +1\s")

    def test_float_rows_count_binary32_ulps(self):
        # A float row's error and bound in ulps are binary32's, at the exact
        # sum's binade (at 0, binary32's smallest subnormal).
        from fractions import Fraction
        for values in (["0.1", "0.2", "0.3"], ["1e-40", "3e-41", "-2e-40"], ["1", "1e-9", "-1"]):
            doc = load_json(run(["--json", "--config", "given/float/pairwise,given/x87-24/recursive"] + values).stdout)
            exact = float.fromhex(doc["exact_sum"]["hex"])
            ulp = Fraction(2) ** (max(math.frexp(exact)[1] - 1, -126) - 23)
            for row in doc["rows"]:
                with self.subTest(values=values, row=row["configuration"]):
                    result = Fraction(float.fromhex(row["result"]["hex"]))
                    self.assertAlmostEqual(row["error_ulp"], float((result - Fraction(exact)) / ulp), places=9)

    def test_decimal_truth_beside_the_binary_one(self):
        report = run(["19.99", "5.01", "0.1"]).stdout.decode().replace("\r\n", "\n")
        self.assertIn("\ndecimal sum  25.1, the numbers as written\n", report)
        self.assertIn("\ninput rounding -1 ulp, -1.42e-16 relative\n", report)
        results = {line.split()[0]: line.split() for line in report.splitlines()
                   if line.startswith("25.")}
        self.assertEqual(results["25.1"][-1], "=")  # the decimal sum rounded
        self.assertNotEqual(results["25.099999999999998"][-1], "=")
        # Values read exactly: the decimal sum is the exact sum, and is not repeated.
        self.assertNotIn("decimal sum", run(SUMORDER_VALUES).stdout.decode())
        doc = run_binary([0.1, 0.2], ["given/xmm/recursive"])
        self.assertNotIn("decimal_sum", doc)
        self.assertNotIn("rounds_decimal_sum", doc["rows"][0])

    def test_errors_are_absolute_where_the_exact_sum_is_zero(self):
        report = run(["--config", "given/xmm/recursive", "1.5", "-1.5", "0.1", "-0.1"]).stdout.decode()
        header = next(line for line in report.splitlines() if line.startswith("configuration"))
        self.assertEqual(header.split(), ["configuration", "result", "error", "bound"])
        doc = load_json(run(["--json", "--config", "given/xmm/recursive", "1e20", "1", "-1e20", "-1"]).stdout)
        row = doc["rows"][0]
        self.assertEqual((row["error"], row["relative_error"]), (-1.0, "-inf"))

    def test_overflow_gives_infinite_bounds_and_condition_never_nan(self):
        # The sum of magnitudes overflows: every bound is inf.
        rows = load_json(run(["--json", "1e308", "1e308", "-1e308"]).stdout)["rows"]
        self.assertEqual({row["bound_ulp"] for row in rows}, {"inf"})
        self.assertEqual({row["bound"] for row in rows}, {"inf"})
        rows = [line.split() for line in run(["1e308", "1e308", "-1e308"]).stdout.decode().splitlines()
                if "/" in line]
        self.assertEqual({row[3] for row in rows}, {"inf"})  # the bound column, "!" after it
        # The sum itself overflows: its condition number is inf.
        # (Windows' C runtime writes text mode: CR LF.)
        report = run(["1.7e308", "1.7e308"]).stdout.decode().replace("\r\n", "\n")
        self.assertIn("\ncondition    inf\n", report)
        doc = load_json(run(["--json", "1.7e308", "1.7e308"]).stdout)
        self.assertEqual(doc["condition_number"], "inf")

    def test_help_and_version(self):
        help_text = run(["--help"])
        self.assertEqual(help_text.returncode, 0)
        self.assertIn(b"Usage: sumprobe", help_text.stdout)
        version = run(["--version"])
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^sumprobe \d+\.\d+\.\d+\s*$")

    def test_which_row_is_my_build_is_one_table(self):
        # --help writes the program's table of tools; the manual holds the
        # same rows, in the same order, and the README the most used of them.
        lines = run(["--help"]).stdout.decode().replace("\r\n", "\n").split("\n")
        start = next(i for i, line in enumerate(lines) if line.startswith("Which row is my build"))
        table = []
        for line in lines[start + 1:]:
            if not line.strip():
                break
            tool, row = re.match(r"^  (.*?)\s{2,}(\S.*)$", line).groups()
            table.append((tool, row))
        self.assertGreater(len(table), 20)
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            readme = [(m.group(1), m.group(2).strip("`")) for m in
                      re.finditer(r"^\| (.+?) \| (`[^`]+`|the exact sum) \| .+ \|$", f.read(), re.M)]
        self.assertGreaterEqual(len(readme), 10)
        self.assertEqual(readme, table[:len(readme)])
        with open(os.path.join(root, "doc", "sumprobe.1.in"), encoding="utf-8") as f:
            page = f.read()
        section = page[page.index(".SS Which row is my build"):page.index(".SS Default rows")]
        manual = []
        for m in re.finditer(r"^\.TP\n(.+)\n(?:\.BR (\S+) :|(the exact sum):)", section, re.M):
            manual.append((m.group(1).replace("\\-", "-"), (m.group(2) or m.group(3)).replace("\\-", "-")))
        self.assertEqual(manual, table)


# What each shell offers at the end of a line: bash's as a word of the
# command line, fish's and zsh's as each completes it.
COMPLETION_CASES = [
    (["sumprobe", "--js"], ["--json"]),
    (["sumprobe", "--config", "given/xmm/re"], ["given/xmm/recursive"]),
    # After the last comma of a list.
    (["sumprobe", "--config", "given/xmm/kahan,abs-descending/x87-6"],
     ["given/xmm/kahan,abs-descending/x87-64/recursive",
      "given/xmm/kahan,abs-descending/x87-64-spill/recursive"]),
    (["sumprobe", "--diff", "given/xmm/recursive", "given/x87-6"],
     ["given/x87-64/recursive", "given/x87-64-spill/recursive"]),
    (["sumprobe", "--trace", "given/float/lanes:1"], ["given/float/lanes:16"]),
    (["sumprobe", "--binary=f6"], ["--binary=f64", "--binary=f64be"]),
    (["sumprobe", "--order", ""], ["all"]),
    (["sumprobe", "--completion", "z"], ["zsh"]),
    # A value of the person's own: nothing to offer.
    (["sumprobe", "--match", "13"], []),
]


def help_options():
    """Every option --help lists."""
    listed = set()
    for line in run(["--help"]).stdout.decode().splitlines():
        listed.update(re.findall(r"^  (-\w), (--[\w-]+)|^      (--[\w-]+)", line))
    return {name for names in listed for name in names if name}


def completion_script(test, shell, suffix):
    """The script `sumprobe --completion SHELL` writes, in a file."""
    script = run(["--completion", shell])
    test.assertEqual(script.returncode, 0, script.stderr)
    file = tempfile.NamedTemporaryFile("wb", suffix=suffix)
    file.write(script.stdout)
    file.flush()
    return file


# The script bash sources, run as bash runs it on a key: without
# bash-completion's helpers, and with them where Debian's bash-completion is
# installed, which joins the words that a '=' or ':' would split.
@unittest.skipUnless(NATIVE, "a script for this machine's bash")
class Completion(unittest.TestCase):
    HELPERS = "/usr/share/bash-completion/bash_completion"

    def completions(self, words, helpers=False, line=None):
        """COMPREPLY for the words bash split the line into, the cursor at its end."""
        with completion_script(self, "bash", ".bash") as file:
            setup = f". {self.HELPERS}; " if helpers else ""
            line = subprocess.run(
                ["bash", "-c", setup + '. "$1"; COMP_LINE=$2; COMP_WORDS=("${@:3}"); '
                 'COMP_CWORD=$(($# - 3)); COMP_POINT=${#COMP_LINE}; _sumprobe; '
                 'printf "%s\\n" "${COMPREPLY[@]}"', "bash", file.name, line or " ".join(words),
                 *words],
                capture_output=True, text=True, timeout=60, check=True).stdout
        return [word for word in line.split("\n") if word]

    def test_options_and_names(self):
        for words, expected in COMPLETION_CASES:
            with self.subTest(words=words):
                self.assertEqual(self.completions(words), expected)
        offered = {word.rstrip("=") for word in self.completions(["sumprobe", "-"])}
        self.assertTrue(help_options(), "no option in --help")
        self.assertEqual(help_options() - offered, set())

    @unittest.skipUnless(os.path.exists(HELPERS), "Debian's bash-completion is not installed")
    def test_with_bash_completion(self):
        # bash's own split, which the helpers join again.
        self.assertEqual(self.completions(["sumprobe", "--binary", "=", "f3"], helpers=True,
                                          line="sumprobe --binary=f3"),
                         ["--binary=f32", "--binary=f32be"])
        self.assertEqual(self.completions(["sumprobe", "--trace", "given/float/lanes", ":", "1"],
                                          helpers=True, line="sumprobe --trace given/float/lanes:1"),
                         ["16"])


# fish's own completer, asked as a key would ask it.
@unittest.skipUnless(NATIVE and shutil.which("fish"), "fish, a native program")
class FishCompletion(unittest.TestCase):
    def completions(self, line):
        with completion_script(self, "fish", ".fish") as file:
            out = subprocess.run(["fish", "--no-config", "-c", 'source $argv[1]; complete -C $argv[2]',
                                  file.name, line], capture_output=True, text=True, timeout=60,
                                 check=True).stdout
        return [entry.split("\t")[0] for entry in out.splitlines() if entry]

    def test_options_and_names(self):
        for words, expected in COMPLETION_CASES:
            with self.subTest(words=words):
                self.assertEqual(self.completions(" ".join(words)), expected)
        offered = set(self.completions("sumprobe -")) | set(self.completions("sumprobe --"))
        self.assertEqual(help_options() - offered, set())


# zsh's completion system on a pseudo-terminal, the script found on the
# function path as the package installs it.
@unittest.skipUnless(NATIVE and shutil.which("zsh"), "zsh, a native program")
class ZshCompletion(unittest.TestCase):
    def completions(self, line):
        script = run(["--completion", "zsh"])
        self.assertEqual(script.returncode, 0, script.stderr)
        with tempfile.TemporaryDirectory() as functions:
            with open(os.path.join(functions, "_sumprobe"), "wb") as f:
                f.write(script.stdout)
            out = subprocess.run(
                ["zsh", "-f", os.path.join(os.path.dirname(__file__), "zsh_completion.zsh"),
                 functions, line], capture_output=True, text=True, timeout=60, check=True).stdout
        self.assertIn("DONE:", out, "the completion never ended")
        return re.findall(r"MATCH:([^\r\n]*)", out)

    def test_options_and_names(self):
        for words, expected in COMPLETION_CASES:
            # zsh completes the word after a list's last comma, and --binary's type after '='.
            expected = [re.sub(r"^.*,|^--binary=", "", word) for word in expected]
            with self.subTest(words=words):
                self.assertEqual(self.completions(" ".join(words)), expected)
        offered = {word.rstrip("=") for word in self.completions("sumprobe -")}
        self.assertEqual(help_options() - offered, set())


# Wine and its emulated machine write through Windows' runtime to Linux
# files of their own; the devices and pipes below are this machine's.
@unittest.skipUnless(NATIVE and os.path.exists("/dev/full"), "a native program and /dev/full")
class Writes(unittest.TestCase):
    """Output that cannot be written is exit 2 with the reason, never a
    silent exit 0: past the 4 KiB stdio buffer, the help and the version,
    and a pipe closed early while SIGPIPE is ignored."""

    LONG_TRACE = ["--trace", "given/xmm/recursive"] + [str(k) for k in range(300)]

    def test_a_full_device(self):
        cases = [(self.LONG_TRACE, "the trace"), (["--json"] + SUMORDER_VALUES, "the report"),
                 (["--help"], "the help"), (["--version"], "the version"),
                 (["--completion", "bash"], "the completion")]
        for args, what in cases:
            with self.subTest(args=args[:2]), open("/dev/full", "wb") as full:
                result = subprocess.run(COMMAND + args, stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().replace("\r\n", "\n"),
                                 f"sumprobe: cannot write {what}: No space left on device\n")

    def test_a_pipe_closed_early_with_sigpipe_ignored(self):
        import signal

        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        process = subprocess.Popen(COMMAND + self.LONG_TRACE[:2] + [str(k) for k in range(20000)],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=ignore_sigpipe)
        process.stdout.close()
        _, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 2)
        self.assertIn(b"cannot write", stderr)


@unittest.skipUnless(NATIVE, "long command lines, which Windows does not take")
class Streaming(unittest.TestCase):
    def test_streamed_report_is_the_held_one(self):
        # Values given as arguments are held; from a file, rows of the given
        # order stream. Lengths around NumPy's 8192-element pieces.
        rng = random.Random(8)
        configs = "given/xmm/recursive,given/xmm/pairwise,given/x87-64/recursive,given/float/lanes:8"
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            for n in (1, 8191, 8193, 20000):
                values = [repr(x) for x in wide_values(rng, n)]
                path = os.path.join(directory, "values.txt")
                with open(path, "w") as f:
                    f.write("\n".join(values))
                for extra in ([], ["--json"]):
                    held = run(extra + ["--config", configs, "--"] + values)
                    streamed = run(extra + ["--config", configs, "-f", path])
                    self.assertEqual(held.returncode, 0, held.stderr)
                    self.assertEqual(streamed.stdout, held.stdout, n)

    def test_two_threads_answer_as_one(self):
        # A million values and more are shared between two threads where
        # asked, or by default on a machine of two cores or more: the report
        # and the search are the same, byte for byte.
        rng = random.Random(9)
        values = wide_values(rng, 1 << 20)
        data = struct.pack(f"<{len(values)}d", *values)
        # A search of every configuration takes a minute on an emulated machine.
        questions = [[], ["--json"]] + ([["--match", repr(math.fsum(values))]] if NATIVE else [])
        for question in questions:
            with self.subTest(question=question):
                answers = {t: run(["--binary", "--threads", t] + question, data) for t in ("1", "2")}
                self.assertIn(answers["1"].returncode, (0, 1), answers["1"].stderr)
                self.assertEqual(answers["2"].stdout, answers["1"].stdout)
                self.assertEqual(answers["2"].returncode, answers["1"].returncode)

    @unittest.skipUnless(NATIVE and os.geteuid() == 0 and shutil.which("setpriv") and shutil.which("prlimit"),
                         "root, setpriv, prlimit and a native program: another user limited to one process")
    def test_no_second_thread_to_be_had(self):
        # A user whose processes and threads are at their limit: the work
        # is done on the one thread there is, with the same answer.
        if sanitized():
            self.skipTest("the sanitizers' own threads need the process room that is taken away")
        values = wide_values(random.Random(10), 1 << 20)
        data = struct.pack(f"<{len(values)}d", *values)
        expected = run(["--binary", "--json", "--threads", "1"], data).stdout
        with tempfile.TemporaryDirectory() as directory:
            os.chmod(directory, 0o755)
            path = os.path.join(directory, "values.bin")
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, 0o644)
            limited = subprocess.run(
                ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "prlimit", "--nproc=1",
                 *COMMAND, "--binary", "--json", "--threads", "2", "-f", path],
                capture_output=True, timeout=120)
        self.assertEqual(limited.returncode, 0, limited.stderr)
        self.assertEqual(limited.stdout, expected)


def sanitized():
    with open(os.environ["SUMORDER_PROBE"], "rb") as program:
        return b"__asan_init" in program.read()


@unittest.skipUnless(NATIVE and os.path.exists("/dev/zero"), "a native program and /dev/zero")
class EndlessInput(unittest.TestCase):
    """An input that never ends is refused or outgrows memory with a
    message and exit 2, never an abort or a wait for ever."""

    def test_text_stops_at_the_first_binary_byte(self):
        result = run(["-f", "/dev/zero"])
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"line 1, column 1: byte 0x00 is not text", result.stderr)

    def test_a_column_of_zero_bytes_is_refused_at_once(self):
        for extra in ([], ["--delimiter", ","], ["--column", "x"]):
            with self.subTest(extra=extra):
                args = ["-f", "/dev/zero"] + (extra if "--column" in extra else ["--column", "1"] + extra)
                result = run(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, b"sumprobe: '/dev/zero': line 1, column 1: byte 0x00 is not "
                                                b"text; binary values are read with --binary, without --column\n")

    @unittest.skipIf(sanitized(), "the address sanitizer reserves more address space than the limit")
    def test_binary_held_past_memory_is_exit_2(self):
        import resource

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

        result = subprocess.run(COMMAND + ["--binary", "-f", "/dev/zero"], capture_output=True,
                                timeout=600, preexec_fn=limit)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertRegex(result.stderr.decode(), r"^sumprobe: out of memory holding \d+ values; ")


def read_to_end(master):
    """What a pseudo-terminal holds once the program on it has ended."""
    out = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: no process has the terminal open any more
            return out
        if not chunk:
            return out
        out += chunk


@unittest.skipUnless(NATIVE, "a native program on this machine's pseudo-terminal")
class Terminal(unittest.TestCase):
    def test_typed_values_are_asked_for_then_summed(self):
        master, slave = os.openpty()
        try:
            process = subprocess.Popen(COMMAND + ["--config", "given/xmm/recursive"], stdin=slave,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            os.write(master, b"1 2\n\x04")  # a line, then Ctrl+D at the start of the next
            out, err = process.communicate(timeout=60)
        finally:
            os.close(master)
            os.close(slave)
        self.assertEqual(process.returncode, 0)
        self.assertEqual(err, b"sumprobe: reading values from the terminal; end them with Ctrl+D "
                              b"(--help for more)\n")
        self.assertIn(b"exact sum    3 = 0x1.8p+1", out)

    def test_no_hint_without_a_terminal(self):
        result = run(["--config", "given/xmm/recursive"], b"1 2\n")
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_progress_of_a_large_file_on_a_terminal_only(self):
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            path = os.path.join(directory, "large.bin")
            with open(path, "wb") as f:
                f.write(struct.pack("<d", 0.5) * 13_000_000)  # 104 MB
            args = ["--binary", "-f", path, "--config", "given/xmm/recursive"]
            master, slave = os.openpty()
            try:
                process = subprocess.Popen(COMMAND + args, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=slave)
                out, _ = process.communicate(timeout=120)
                os.close(slave)
                slave = None
                err = read_to_end(master)
            finally:
                os.close(master)
                if slave is not None:
                    os.close(slave)
            self.assertEqual(process.returncode, 0)
            self.assertIn(b"\rsumprobe: 0 of 104 MB read", err)
            self.assertTrue(err.endswith(b"\r"), err)  # the line is taken off again
            self.assertIn(b"exact sum    6500000", out)
            piped = run(args)
            self.assertEqual((piped.returncode, piped.stderr), (0, b""))

    def test_held_file_said_in_mib_and_why(self):
        # Past 256 MiB a held file is named; only the report has rows that
        # would stream instead.
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            path = os.path.join(directory, "sparse.bin")
            with open(path, "wb") as f:
                f.truncate(300 << 20)
            result = run(["--binary", "-f", path, "--order", "all"])
            self.assertEqual(result.returncode, 2)
            self.assertTrue(result.stderr.decode().startswith(
                f"sumprobe: holding the 300 MiB of '{path}' in memory\nsumprobe: --order all takes at most 16"),
                result.stderr)

    def test_progress_line_taken_off_when_interrupted(self):
        # A sparse file, read for seconds, is interrupted once its progress
        # line shows; an interrupt the program was started to ignore stays ignored.
        import select
        import signal
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            path = os.path.join(directory, "sparse.bin")
            with open(path, "wb") as f:
                f.truncate(1 << 30)
            cases = [(signal.SIGINT, signal.SIG_DFL), (signal.SIGTERM, signal.SIG_DFL),
                     (signal.SIGHUP, signal.SIG_DFL), (signal.SIGHUP, signal.SIG_IGN)]
            for sig, disposition in cases:
                with self.subTest(signal=sig.name, ignored=disposition == signal.SIG_IGN):
                    def start(sig=sig, disposition=disposition):
                        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                            signal.signal(s, signal.SIG_DFL)
                        signal.signal(sig, disposition)
                    master, slave = os.openpty()
                    process = subprocess.Popen(
                        COMMAND + ["--binary", "-f", path, "--config", "given/xmm/recursive"],
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave,
                        preexec_fn=start)
                    os.close(slave)
                    err = b""
                    try:
                        while b"MB read" not in err:
                            ready, _, _ = select.select([master], [], [], 60)
                            self.assertTrue(ready, "no progress line in 60 s")
                            err += os.read(master, 4096)
                        process.send_signal(sig)
                        if disposition == signal.SIG_IGN:
                            time.sleep(0.2)
                            self.assertIsNone(process.poll(), "an ignored SIGHUP ended the program")
                            process.send_signal(signal.SIGTERM)
                            sig = signal.SIGTERM
                        process.wait(timeout=60)
                        err += read_to_end(master)
                    finally:
                        if process.poll() is None:
                            process.kill()
                            process.wait()
                        os.close(master)
                    self.assertEqual(process.returncode, -sig)
                    shown = err.split(b"\r")[-3]  # the last progress line, then its blanks
                    self.assertTrue(shown.startswith(b"sumprobe: "), err)
                    self.assertTrue(err.endswith(b"\r" + b" " * len(shown) + b"\r"), err)


class Help(unittest.TestCase):
    def test_short_help_and_its_examples(self):
        # -h and /? a screen; each example in it runs.
        short = run(["-h"])
        self.assertEqual((short.returncode, short.stdout), (0, run(["/?"]).stdout))
        text = short.stdout.decode().replace("\r\n", "\n")
        self.assertIn("sumprobe --help lists every option", text)
        examples = [line.split("  ")[1].split() for line in text.splitlines() if line.startswith("  sumprobe ")]
        self.assertEqual(len(examples), 2)
        for example in examples:
            with self.subTest(example=example):
                self.assertEqual(run(example[1:]).returncode, 0)


class FileOperand(unittest.TestCase):
    def test_one_argument_that_names_a_file_is_read(self):
        # As -f FILE: text, binary and a column; with values beside it, or
        # naming no file, it is an argument refused as before.
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            text = os.path.join(directory, "sales.txt")
            with open(text, "w") as f:
                f.write("1.5\n2.25\n")
            binary = os.path.join(directory, "r.bin")
            with open(binary, "wb") as f:
                f.write(struct.pack("<2d", 1.5, 2.25))
            table = os.path.join(directory, "sales.csv")
            with open(table, "w") as f:
                f.write("item,amount\na,1.5\nb,2.25\n")
            for args in ([text], ["--binary", binary], ["--column", "amount", table]):
                with self.subTest(args=args):
                    result = run(["--json", "--config", "given/xmm/recursive"] + args)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(load_json(result.stdout)["exact_sum"]["decimal"], "3.75")
            both = run([text, "1"])
            self.assertEqual(both.returncode, 2)
            self.assertIn("it names a file, which is read when it is the only argument", both.stderr.decode())
            missing = run([os.path.join(directory, "x2")])
            self.assertEqual(missing.returncode, 2)
            self.assertIn("is not a number\n", missing.stderr.decode().replace("\r\n", "\n"))


class BadInput(unittest.TestCase):
    def test_each_is_one_line_exit_2_and_no_report(self):
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            odd = os.path.join(directory, "odd.bin")
            with open(odd, "wb") as f:
                f.write(b"\0" * 13)
            missing = os.path.join(directory, "missing.txt")
            cases = [
                (["1", "x2"], None, "argument 2, column 1: 'x2' is not a number"),
                ([], b"1 2\n3 abc\n", "standard input: line 2, column 3: 'abc' is not a number"),
                ([], b"1,5\n2,25\n", "line 1, column 1: '1,5' could be one number, with a decimal comma"),
                (["1.234,56"], None, "argument 1, column 1: '1.234,56' could be one number"),
                ([], b"price,qty\n1.5,2\n", "'price' is not a number; if line 1 names the columns"),
                ([], b"1.5;2\n", "';' separates fields"),
                ([], b"1.5\t2\n3\t4\n", "lines 1 and 2 hold fields separated by tabs"),
                ([], b"1,,3\n", "line 1, column 3: an empty field"),
                ([], b"1 2 \0\0\0", "line 1, column 5: byte 0x00 is not text; pass --binary"),
                (["--all-fields", "--decimal-comma", "1"], None, "--all-fields splits at them"),
                (["1e400"], None, "'1e400' is beyond the binary64 range"),
                (["--binary", "-f", odd], None, "13 bytes is not a whole number of 8-byte"),
                (["-f", missing], None, "cannot open '" + missing + "'"),
                (["-f", missing + "\x1b[2J"], None, "cannot open '" + missing + "\\x1B[2J'"),
                (["-f", directory], None, "cannot read '" + directory + "': it is a directory"),
                (["--column", "b", "--column", "3"], b"b\n1\n", "'--column' given twice"),
                ([], b"\xff\xfe1\x00\n\x00", "standard input: line 1, column 1: the text is UTF-16, "
                                           "which is not read; convert it to UTF-8"),
                (["--column", "price"], b"price,qty,price\n1,5,100\n",
                 "line 1, column 11: columns 1 and 3 are both named 'price'"),
                ([], b" \n\r\n", "no values to sum"),
                (["--frobnicate", "1"], None, "unknown option '--frobnicate'"),
                (["--config", "given/x87-64/pairwise", "1"], None, "the x87 units take only the recursive method"),
                (["--config", "sideways/xmm/recursive", "1"], None, "unknown order 'sideways'"),
                (["--trace", "given/sse/recursive", "1"], None, "unknown unit 'sse'"),
                (["--trace", "given/xmm/kahan", "1"], None, "given/xmm/kahan cannot be traced"),
                (["--diff", "given/xmm/recursive", "given/xmm/nope", "1"], None, "unknown method 'nope'"),
                (["--diff", "given/xmm/recursive"], None, "needs two configurations"),
                (["--order", "all"] + [str(k) for k in range(17)], None, "at most 16 values"),
                (["--order", "some", "1"], None, "'--order' takes 'all'"),
                (["--match", "1,5", "1"], None, "--match: '1,5' is not a number"),
                (["--threads", "0", "1"], None, "'--threads' needs a count of threads, from 1"),
                (["--threads", "two", "1"], None, "'--threads' needs a count of threads, from 1"),
                (["--match", "1", "--trace", "given/xmm/recursive", "1"], None, "one of --match"),
            ]
            for args, data, message in cases:
                with self.subTest(args=args):
                    result = run(args, data if data is not None else b"")
                    # What the program or its runner said, where it ended otherwise.
                    self.assertEqual(result.returncode, 2, (data, result.stderr))
                    self.assertEqual(result.stdout, b"")
                    err = result.stderr.decode().replace("\r\n", "\n")
                    self.assertEqual(err.count("\n"), 1, err)
                    self.assertTrue(err.startswith("sumprobe: "), err)
                    self.assertIn(message, err)


class CsvFiles(unittest.TestCase):
    """Tables as Python's csv module writes them, and read back by it."""

    def test_column_by_name_and_number(self):
        import csv
        rng = random.Random(6)
        rows = [[f"item {k}, \"quoted\"", repr(wide_values(rng, 1)[0]), str(rng.randint(1, 9))]
                for k in range(2000)]
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            layouts = [("plain.csv", dict(), "utf-8", []),
                       ("all.csv", dict(quoting=csv.QUOTE_ALL), "utf-8-sig", []),
                       ("semi.csv", dict(delimiter=";"), "utf-8", ["--decimal-comma"]),
                       ("tab.tsv", dict(delimiter="\t", lineterminator="\n"), "utf-8", [])]
            for name, dialect, encoding, extra in layouts:
                path = os.path.join(directory, name)
                comma = "--decimal-comma" in extra
                with open(path, "w", newline="", encoding=encoding) as f:
                    writer = csv.writer(f, **dialect)
                    writer.writerow(["name", "price", "qty"])
                    for row in rows:
                        writer.writerow([row[0], row[1].replace(".", ",") if comma else row[1], row[2]])
                with open(path, newline="", encoding=encoding) as f:
                    read = list(csv.reader(f, **dialect))[1:]
                prices = [float(r[1].replace(",", ".")) for r in read]
                for args in (["--column", "price"], ["--column", "2", "--header"]):
                    with self.subTest(file=name, args=args):
                        result = run(["--json", "--config", "given/xmm/recursive,given/xmm/pairwise",
                                      "-f", path] + args + extra)
                        self.assertEqual(result.returncode, 0, result.stderr)
                        doc = load_json(result.stdout)
                        self.assertEqual(doc["count"], len(rows))
                        self.assertEqual(as_float(doc["exact_sum"]).hex(), math.fsum(prices).hex())
                        total = 0.0
                        for x in prices:
                            total += x
                        self.assertEqual(as_float(doc["rows"][0]["result"]).hex(), total.hex())
                        if numpy is not None:
                            self.assertEqual(as_float(doc["rows"][1]["result"]).hex(),
                                             float(numpy.sum(numpy.array(prices))).hex())


    def test_money_with_grouped_digits(self):
        # "1,234.50" as spreadsheets export money: read with --thousands, each
        # number's decimal sum the one Python's csv and Fraction give.
        import csv
        from fractions import Fraction
        rng = random.Random(8)
        amounts = [f"{rng.randint(-10**7, 10**7) / 100:,.2f}" for _ in range(3000)]
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            for name, grouped, extra in (("us.csv", amounts, ["--thousands", ","]),
                                         ("eu.csv", [a.translate(str.maketrans(",.", ".,")) for a in amounts],
                                          ["--thousands", ".", "--decimal-comma", "--delimiter", ";"])):
                path = os.path.join(directory, name)
                with open(path, "w", newline="", encoding="utf-8") as f:
                    writer = csv.writer(f, delimiter=";" if "eu" in name else ",")
                    writer.writerow(["day", "amount"])
                    writer.writerows([k, a] for k, a in enumerate(grouped))
                with open(path, newline="", encoding="utf-8") as f:
                    read = [r[1] for r in csv.reader(f, delimiter=";" if "eu" in name else ",")][1:]
                decimals = [Fraction(a.replace(",", "")) for a in amounts]
                with self.subTest(file=name):
                    self.assertEqual(len(read), len(amounts))
                    result = run(["--json", "--column", "amount", "-f", path] + extra)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    doc = load_json(result.stdout)
                    self.assertEqual(doc["count"], len(amounts))
                    self.assertEqual(Fraction(doc["decimal_sum"]["decimal"]), sum(decimals))
                    self.assertEqual(as_float(doc["exact_sum"]).hex(),
                                     math.fsum(float(d) for d in decimals).hex())
                    # Without the option, refused with the option named.
                    refused = run(["--column", "amount", "-f", path] + extra[2:])
                    self.assertEqual(refused.returncode, 2)
                    self.assertIn(b"--thousands", refused.stderr)


class Plot(unittest.TestCase):
    """--plot's picture: it renders, and its points are the trace's."""

    def plotted(self, directory, args, values):
        path = os.path.join(directory, "errors.svg")
        data = os.path.join(directory, "values.txt")
        with open(data, "w") as f:
            f.write("\n".join(values) + "\n")
        result = run(["--plot", path, "-f", data] + args)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"spread", result.stdout)  # the report, as without --plot
        with open(path, "rb") as f:
            return f.read().decode(), data

    @unittest.skipUnless(WRITES_FILES, "the emulated machine cannot write this machine's files")
    def test_points_are_the_traces_accumulated_errors(self):
        import csv
        import io
        import xml.etree.ElementTree as ET
        rng = random.Random(11)
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            # Fewer steps than pixel columns, and many more: each column then
            # keeps its least and greatest error.
            for count in (300, 5000):
                values = [repr(rng.uniform(-1, 1) * 10.0 ** rng.randint(-4, 4)) for _ in range(count)]
                configs = ["given/xmm/recursive", "abs-ascending/x87-64/recursive", "given/xmm/pairwise"]
                svg, data = self.plotted(directory, ["--config", ",".join(configs + ["given/xmm/kahan"])],
                                         values)
                ns = {"s": "http://www.w3.org/2000/svg"}
                root = ET.fromstring(svg)
                frame = root.find(".//s:g[@id='plot']", ns)
                low, high = float(frame.get("data-low")), float(frame.get("data-high"))
                left, top = float(frame.get("data-left")), float(frame.get("data-top"))
                width, height = float(frame.get("data-width")), float(frame.get("data-height"))
                lines = {p.get("data-configuration"): p for p in frame.findall("s:polyline", ns)}
                self.assertEqual(list(lines), configs)  # Kahan's cannot be traced
                for config in configs:
                    with self.subTest(count=count, config=config):
                        trace = run(["--csv", "--trace", config, "-f", data]).stdout.decode()
                        errors = [float(r["accumulated"]) for r in csv.DictReader(io.StringIO(trace))]
                        self.assertEqual(int(lines[config].get("data-steps")), len(errors))
                        columns = min(len(errors), int(width))
                        expected = []
                        for c in range(columns):
                            chunk = [e for k, e in enumerate(errors) if k * columns // len(errors) == c]
                            x = left + (c + 0.5) * width / columns
                            for v in sorted({min(chunk), max(chunk)}):
                                expected.append((round(x, 2), round(top + height - (v - low) / (high - low) * height, 2)))
                        points = [tuple(float(n) for n in p.split(","))
                                  for p in lines[config].get("points").split()]
                        self.assertEqual(len(points), len(expected))
                        for got, want in zip(points, expected):
                            self.assertAlmostEqual(got[0], want[0], delta=0.011)
                            self.assertAlmostEqual(got[1], want[1], delta=0.011)

    @unittest.skipUnless(shutil.which("rsvg-convert"), "rsvg-convert is not installed (librsvg2-bin)")
    @unittest.skipUnless(WRITES_FILES, "the emulated machine cannot write this machine's files")
    def test_renders(self):
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            self.plotted(directory, [], SUMORDER_VALUES)
            png = os.path.join(directory, "errors.png")
            rendered = subprocess.run(["rsvg-convert", os.path.join(directory, "errors.svg"), "-o", png],
                                      capture_output=True, timeout=60)
            self.assertEqual(rendered.returncode, 0, rendered.stderr)
            self.assertEqual(rendered.stderr, b"")
            with open(png, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    @unittest.skipUnless(NATIVE, "the README's picture is this machine's program's")
    def test_the_readmes_picture_is_what_its_command_draws(self):
        root = os.path.join(os.path.dirname(__file__), "..", "..")
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            commands = [line for line in f if "| sumprobe --plot doc/plot.svg" in line]
        self.assertEqual(len(commands), 1)
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            drawn = os.path.join(directory, "plot.svg")
            command = commands[0].replace("sumprobe --plot doc/plot.svg",
                                          " ".join(COMMAND) + " --plot " + drawn)
            subprocess.run(["bash", "-c", command], check=True, timeout=120)
            with open(drawn, "rb") as made, open(os.path.join(root, "doc", "plot.svg"), "rb") as shown:
                self.assertEqual(made.read(), shown.read(), "regenerate doc/plot.svg with the README's command")

    def test_refusals_and_a_file_that_cannot_be_written(self):
        cases = [(["--plot", "x.svg", "--match", "0"], "--plot draws the report's rows"),
                 (["--plot", "x.svg", "--config", "given/xmm/kahan"], "--config names none"),
                 (["--plot", "-"], "--plot writes a file"),
                 (["--plot", os.path.join(SCRATCH, "no such folder", "x.svg")],
                  "cannot write the plot '")]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(args + SUMORDER_VALUES)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr.decode())


@unittest.skipIf(numpy is None, "numpy is not installed for this Python")
class NumpyFiles(unittest.TestCase):
    """Files as numpy.save and ndarray.tofile write them, read by sumprobe and
    checked against numpy.sum and math.fsum on what NumPy itself reads back."""

    def check(self, path, args, array):
        result = run(["--json", "--config", "given/xmm/pairwise,given/float/pairwise", "-f", path] + args)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"", path)
        doc = load_json(result.stdout)
        flat = numpy.ravel(array, order="K").astype(numpy.float64)
        self.assertEqual(doc["count"], array.size)
        self.assertEqual(as_float(doc["exact_sum"]).hex(), math.fsum(flat.tolist()).hex(), path)
        got = [as_float(row["result"]) for row in doc["rows"]]
        if array.dtype.itemsize == 8:
            self.assertEqual(got[0].hex(), float(numpy.sum(array)).hex(), path)
        else:  # numpy.sum of a float32 array is the float32 row
            self.assertEqual(got[1].hex(), float(numpy.sum(array)).hex(), path)

    def test_save_and_tofile_in_every_type(self):
        rng = numpy.random.default_rng(5)
        base = rng.standard_normal(2 * 3001) * numpy.exp2(rng.integers(-30, 30, 2 * 3001))
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            for dtype, name in (("<f8", "f64"), (">f8", "f64be"), ("<f4", "f32"), (">f4", "f32be")):
                array = base.astype(dtype)
                raw = os.path.join(directory, name + ".bin")
                array.tofile(raw)
                self.check(raw, ["--binary=" + name], array)
                for layout, shaped in (("1d", array), ("2d", array.reshape(2, 3001)),
                                       ("fortran", numpy.asfortranarray(array.reshape(2, 3001)))):
                    path = os.path.join(directory, f"{name}-{layout}.npy")
                    numpy.save(path, shaped)
                    self.check(path, [], shaped)
                    self.check(path, ["--binary"], shaped)

    def test_slices_as_numpy_indexes_them(self):
        # The elements of a[INDEX], in the order NumPy iterates the view, held
        # (the report) and streamed (given-order rows alone); notes of the
        # chosen elements only: the NaN in the corner is never chosen.
        rng = numpy.random.default_rng(38)
        base = rng.standard_normal(2 * 3 * 5 * 7 * 11) * numpy.exp2(rng.integers(-40, 40, 2310))
        base[1] = float.fromhex("0x1p-1060")
        base[0] = numpy.nan
        arrays = {"1d": (base, ["::2", "1::3", "::-1", "-500:", "100:-100:7", "5"]),
                  "c": (base.reshape(330, 7), [":,3", "::-2,1", "4", "-1,::2", "10:20,6", ":,1"]),
                  "fortran": (numpy.asfortranarray(base.reshape(330, 7)), [":,3", "::-2,1", "4", "1:,0"]),
                  "3d": (base.reshape(10, 21, 11), ["1,:,2", "::3,4,5", "2,3"])}
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            for name, (array, indices) in arrays.items():
                path = os.path.join(directory, name + ".npy")
                numpy.save(path, array)
                for index in indices:
                    # the index as Python reads it
                    view = numpy.atleast_1d(eval("array[" + index + "]", {"array": array}))
                    with self.subTest(array=name, index=index):
                        streamed = run(["--json", "--slice", index, "-f", path, "--config",
                                        "given/xmm/pairwise,given/xmm/recursive"])
                        self.assertEqual(streamed.returncode, 0, streamed.stderr)
                        doc = load_json(streamed.stdout)
                        rows = [as_float(row["result"]).hex() for row in doc["rows"]]
                        loop = 0.0
                        for x in view.tolist():
                            loop += x
                        self.assertEqual(rows, [float(numpy.sum(view)).hex(), loop.hex()])
                        self.assertEqual(doc["count"], view.size)
                        self.assertEqual(doc["notes"]["nan"], int(numpy.isnan(view).sum()))
                        held = load_json(run(["--json", "--slice", index, "-f", path]).stdout)
                        self.assertEqual(as_float(held["exact_sum"]).hex(), math.fsum(view.ravel().tolist()).hex())
                        self.assertEqual(held["notes"]["subnormal"], int((abs(view) < float.fromhex("0x1p-1022")).sum() - (view == 0).sum()))
            for name, index, message in (("c", "::2", "give the other axes a number, as --slice '::2,0' does"),
                                         ("c", ":,7", "index 7 is out of bounds for axis 1 with size 7"),
                                         ("1d", "3000:", "no values to sum")):
                with self.subTest(index=index):
                    refused = run(["--slice", index, "-f", os.path.join(directory, name + ".npy")])
                    self.assertEqual(refused.returncode, 2)
                    self.assertIn(message, refused.stderr.decode())
        refused = run(["--slice", "::2"], b"1 2 3\n")
        self.assertEqual(refused.returncode, 2)
        self.assertIn("this input is not a .npy file", refused.stderr.decode())

    def test_bad_npy_files(self):
        with tempfile.TemporaryDirectory(dir=SCRATCH) as directory:
            cases = []
            ints = os.path.join(directory, "ints.npy")
            numpy.save(ints, numpy.arange(5))
            cases.append((ints, "dtype '<i8' is not float64 or float32"))
            whole = os.path.join(directory, "whole.npy")
            numpy.save(whole, numpy.arange(5.0))
            with open(whole, "rb") as f:
                data = f.read()
            for name, cut, message in (("short.npy", data[:-3], "cut short: its array has 5 elements, the file holds 4"),
                                       ("header.npy", data[:50], "the .npy header is cut short")):
                path = os.path.join(directory, name)
                with open(path, "wb") as f:
                    f.write(cut)
                cases.append((path, message))
            for path, message in cases:
                result = run(["-f", path])
                self.assertEqual(result.returncode, 2, path)
                self.assertEqual(result.stdout, b"")
                self.assertIn(message, result.stderr.decode())


if __name__ == "__main__":
    unittest.main()
