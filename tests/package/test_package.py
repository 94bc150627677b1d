"""The packages that people download, built by CPack: the .zip (Windows) or
.tar.gz (Linux) archive and, on Linux, the Debian package. Each holds the
program, the README and the licence; each runs to the report where this
machine can run it. The Debian package also passes lintian and has a manual
page that renders."""

import email.utils
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

import runner

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from program import EXPECTED_REPORT  # noqa: E402

BUILD_DIR = os.environ["SUMORDER_BUILD_DIR"]
NAME = os.environ["SUMORDER_PACKAGE_NAME"]  # sumorder-<version>-<platform>
DEB_NAME = os.environ.get("SUMORDER_DEB_NAME")  # Linux only
# Where the Python module is built: its package, and the Python it is for.
PYTHON_DEB_NAME = os.environ.get("SUMORDER_PYTHON_DEB_NAME")
MODULE_PYTHON = os.environ.get("SUMORDER_MODULE_PYTHON")
WINDOWS = NAME.split("-")[2] == "windows"
RUNNER = os.environ.get("SUMORDER_RUNNER")  # unset: cannot run here
PACKAGES = os.path.join(BUILD_DIR, "packages")


def make_packages():
    subprocess.run(["cpack", "--config", "CPackConfig.cmake"], cwd=BUILD_DIR, check=True,
                   capture_output=True, timeout=300)


def runs_to_the_report(test, program):
    result = runner.run(program, timeout=60)
    test.assertEqual(result.returncode, 0)
    line_end = b"\r\n" if WINDOWS else b"\n"
    test.assertEqual(result.stdout, EXPECTED_REPORT.replace(b"\n", line_end))


def probes_sumorder_values(test, program):
    result = runner.run(program, ["1e20", "17", "-10", "130", "-1e20"], timeout=60)
    test.assertEqual(result.returncode, 0, result.stderr)
    test.assertIn(b"exact sum    137 = 0x1.12p+7", result.stdout)


def setUpModule():
    make_packages()


class Archive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # In the build tree, which an emulated machine also sees.
        cls.unpacked = tempfile.TemporaryDirectory(dir=BUILD_DIR)
        if WINDOWS:
            with zipfile.ZipFile(os.path.join(PACKAGES, NAME + ".zip")) as archive:
                archive.extractall(cls.unpacked.name)
        else:
            with tarfile.open(os.path.join(PACKAGES, NAME + ".tar.gz")) as archive:
                # Python before 3.11.4 has no filter and does not need it here.
                safe = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
                archive.extractall(cls.unpacked.name, **safe)
        cls.root = os.path.join(cls.unpacked.name, NAME)

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()

    def path(self, windows, linux):
        return os.path.join(self.root, windows if WINDOWS else linux)

    def test_holds_the_program_readme_and_licence(self):
        program = self.path("bin/sumorder.exe", "bin/sumorder")
        self.assertTrue(os.path.isfile(program))
        self.assertTrue(os.path.isfile(self.path("README.md", "share/doc/sumorder/README.md")))
        schema = self.path("sumprobe.schema.json", "share/doc/sumorder/sumprobe.schema.json")
        with open(schema) as f:
            self.assertEqual(json.load(f)["title"], "sumprobe --json")
        with open(self.path("LICENSE", "share/doc/sumorder/copyright")) as licence:
            text = licence.read()
        self.assertIn("Permission is hereby granted", text)
        self.assertIn("Niels Lohmann", text)  # nlohmann-json, built into sumprobe
        self.assertIn("Daniel Lemire", text)  # fast_float, built into sumprobe
        if WINDOWS:
            self.assertIn("winpthreads", text)  # linked into sumprobe.exe
        self.assertTrue(os.path.isfile(self.path("bin/sumprobe.exe", "bin/sumprobe")))
        if not WINDOWS:
            self.assertTrue(os.access(program, os.X_OK))
            for page in ("sumorder", "sumprobe"):
                self.assertTrue(os.path.isfile(self.path("", f"share/man/man1/{page}.1.gz")))

    @unittest.skipUnless(WINDOWS, "man pages on Linux")
    def test_holds_the_manuals_as_text_where_the_help_says(self):
        # No man on Windows: each page as text with Windows' line ends, plain
        # (no overstruck bold), at the top of the zip.
        for page, heading in (("sumorder", "KEY WAIT"), ("sumprobe", "QUESTIONS")):
            with open(self.path(f"{page}.txt", ""), "rb") as f:
                text = f.read()
            self.assertIn(b"SYNOPSIS\r\n", text)
            self.assertIn(heading.encode(), text)
            self.assertNotIn(b"\x08", text)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
        if RUNNER is not None:
            short = runner.run(self.path("bin/sumprobe.exe", ""), ["-h"], timeout=60)
            self.assertIn(b"sumprobe.txt says how each is computed", short.stdout)

    @unittest.skipIf(WINDOWS and RUNNER is None, "this machine cannot run the target")
    def test_runs_to_the_report(self):
        runs_to_the_report(self, self.path("bin/sumorder.exe", "bin/sumorder"))
        probes_sumorder_values(self, self.path("bin/sumprobe.exe", "bin/sumprobe"))


class Unpacked:
    """A Debian package unpacked, not installed: nothing on this machine
    changes."""

    deb_name = None

    @classmethod
    def setUpClass(cls):
        cls.deb = os.path.join(PACKAGES, cls.deb_name)
        cls.unpacked = tempfile.TemporaryDirectory(dir=BUILD_DIR)
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.unpacked.name], check=True, timeout=60)
        cls.root = cls.unpacked.name

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()

    def lintian_reports_nothing(self):
        result = subprocess.run(["lintian", "--pedantic", "--fail-on", "error,warning,pedantic",
                                 "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True, timeout=600)
        print(f"\nlintian --pedantic {self.deb_name}: {result.stdout or 'no tags'}", file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EWP]: ")
        self.assertFalse(os.path.exists(os.path.join(self.root, "usr/share/lintian")), "an override")


@unittest.skipIf(DEB_NAME is None, "no Debian package for this target")
class DebianPackage(Unpacked, unittest.TestCase):
    deb_name = DEB_NAME

    def test_installs_the_programs_in_usr_bin(self):
        runs_to_the_report(self, os.path.join(self.root, "usr/bin/sumorder"))
        probes_sumorder_values(self, os.path.join(self.root, "usr/bin/sumprobe"))

    def test_installs_the_shells_completions(self):
        # Where bash-completion, zsh and fish look for what packages install.
        for path, line in [("usr/share/bash-completion/completions/sumprobe",
                            "complete -F _sumprobe sumprobe"),
                           ("usr/share/zsh/vendor-completions/_sumprobe", "#compdef sumprobe"),
                           ("usr/share/fish/vendor_completions.d/sumprobe.fish",
                            "complete -c sumprobe -l config")]:
            with self.subTest(path=path):
                with open(os.path.join(self.root, path)) as file:
                    script = file.read()
                self.assertIn(line, script)
                self.assertIn("given/xmm/recursive", script)

    def rendered_page(self, name):
        with gzip.open(os.path.join(self.root, f"usr/share/man/man1/{name}.1.gz")) as page:
            source = page.read()
        rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww"], input=source,
                                  capture_output=True, check=True, timeout=60)
        self.assertEqual(rendered.stderr, b"")
        return re.sub(r".\x08", "", rendered.stdout.decode())  # bold and underline

    def test_manual_pages_render(self):
        text = self.rendered_page("sumorder")
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OUTPUT", "KEY WAIT", "EXIT STATUS"):
            self.assertIn(heading, text)
        self.assertIn("Right Sum   = 137.00", text)
        text = self.rendered_page("sumprobe")
        for heading in ("NAME", "SYNOPSIS", "CONFIGURATIONS", "REPORT", "EXIT STATUS"):
            self.assertIn(heading, text)
        self.assertIn("given/xmm/neumaier", text)

    def test_copyright_is_machine_readable(self):
        from debian.copyright import Copyright  # python3-debian, Debian's own parser

        with open(os.path.join(self.root, "usr/share/doc/sumorder/copyright")) as copyright_file:
            parsed = Copyright(copyright_file, strict=True)
        self.assertEqual(parsed.header.upstream_name, "sumorder")
        for path, holder in (("src/driver/main.cpp", "The sumorder developers"),
                             ("nlohmann/json.hpp", "Niels Lohmann"),
                             ("fast_float/fast_float.h", "Daniel Lemire")):
            paragraph = parsed.find_files_paragraph(path)
            self.assertIn(holder, paragraph.copyright)
            self.assertEqual(paragraph.license.synopsis, "Expat")
        expat = next(p for p in parsed.all_license_paragraphs() if p.license.synopsis == "Expat")
        self.assertIn("Permission is hereby granted", expat.license.text)

    def test_changelog_names_this_version_and_dates_the_manual_pages(self):
        doc = os.path.join(self.root, "usr/share/doc/sumorder")
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as changelog:
            entries = changelog.read()
        version = DEB_NAME.split("_")[1]
        self.assertTrue(entries.startswith(f"sumorder ({version}) "), entries[:40])
        newest = email.utils.parsedate_to_datetime(re.search(r"(?m)^ -- .*?  (.*)$", entries)[1])
        for page in ("sumorder", "sumprobe"):
            with gzip.open(os.path.join(self.root, f"usr/share/man/man1/{page}.1.gz"), "rt") as source:
                title = next(line for line in source if line.startswith(".TH "))
            self.assertIn(f" {newest:%Y-%m-%d} ", title)

    def test_depends_on_the_libraries_the_programs_name(self):
        fields = subprocess.run(["dpkg-deb", "--field", self.deb, "Depends"], capture_output=True,
                                text=True, check=True, timeout=60).stdout
        self.assertRegex(fields, r"\blibc6 \(>= [0-9.]+\)")
        self.assertRegex(fields, r"\blibstdc\+\+6\b")  # sumprobe's
        # Packages of the .deb's own architecture, not amd64's multilib ones.
        self.assertNotRegex(fields, r"\blib32|-i386\b")

    @unittest.skipIf(shutil.which("lintian") is None and os.environ.get("CI") != "true",
                     "lintian is not installed")
    def test_lintian_reports_nothing(self):
        self.lintian_reports_nothing()


@unittest.skipIf(PYTHON_DEB_NAME is None, "the Python module is not built for this target")
class PythonPackage(Unpacked, unittest.TestCase):
    """python3-sumprobe, by Debian's Python policy: the module where Debian's
    python3 imports packages' modules from, for the Python it was built for."""

    deb_name = PYTHON_DEB_NAME

    def test_imports_from_dist_packages_and_sums(self):
        site = os.path.join(self.root, "usr/lib/python3/dist-packages")
        script = ("import sys; sys.path.insert(0, sys.argv[1]); import sumprobe, numpy\n"
                  "assert sumprobe.__file__.startswith(sys.argv[1]), sumprobe.__file__\n"
                  "print(sumprobe.fsum(numpy.array([1e20, 17, -10, 130, -1e20])))")
        result = subprocess.run([MODULE_PYTHON, "-I", "-c", script, site], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.stdout, "137.0\n", result.stderr)

    def test_depends_on_its_python_numpy_and_libraries(self):
        fields = subprocess.run(["dpkg-deb", "--field", self.deb, "Depends", "Section"],
                                capture_output=True, text=True, check=True, timeout=60).stdout
        version = subprocess.run([MODULE_PYTHON, "-c", "import sys; print(*sys.version_info[:2])"],
                                 capture_output=True, text=True, check=True).stdout.split()
        major, minor = map(int, version)
        self.assertIn(f"python3 (>= {major}.{minor}~), python3 (<< {major}.{minor + 1})", fields)
        self.assertRegex(fields, r"\bpython3-numpy\b")
        self.assertRegex(fields, r"\blibc6 \(>= [0-9.]+\)")
        self.assertIn("Section: python", fields)

    def test_copyright_names_pybind11_and_the_programs_are_apart(self):
        from debian.copyright import Copyright

        with open(os.path.join(self.root, "usr/share/doc/python3-sumprobe/copyright")) as file:
            parsed = Copyright(file, strict=True)
        for path, holder, licence in (("src/probe/api/sumprobe.cpp", "The sumorder developers", "Expat"),
                                      ("pybind11/numpy.h", "Wenzel Jakob", "BSD-3-Clause+CLA")):
            paragraph = parsed.find_files_paragraph(path)
            self.assertIn(holder, paragraph.copyright)
            self.assertEqual(paragraph.license.synopsis, licence)
        texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
        self.assertIn("Neither the name of the copyright holder", texts["BSD-3-Clause+CLA"])
        # Neither the programs' package nor their archive holds the module.
        listing = subprocess.run(["dpkg-deb", "--contents", os.path.join(PACKAGES, DEB_NAME)],
                                 capture_output=True, text=True, check=True, timeout=60).stdout
        self.assertNotIn("python", listing)
        with tarfile.open(os.path.join(PACKAGES, NAME + ".tar.gz")) as archive:
            self.assertFalse([n for n in archive.getnames() if "python" in n])

    @unittest.skipIf(shutil.which("lintian") is None and os.environ.get("CI") != "true",
                     "lintian is not installed")
    def test_lintian_reports_nothing(self):
        self.lintian_reports_nothing()


if __name__ == "__main__":
    unittest.main()
