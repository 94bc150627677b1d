"""The downloadable archive: built by CPack, holding the executable and the
README, and, where this machine can run it, running to the report with no
terminal."""

import os
import shlex
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from program import EXPECTED_REPORT  # noqa: E402

BUILD_DIR = os.environ["SUMORDER_BUILD_DIR"]
NAME = os.environ["SUMORDER_PACKAGE_NAME"]  # sumorder-<version>-<platform>
WINDOWS = NAME.split("-")[2] == "windows"
RUNNER = os.environ.get("SUMORDER_RUNNER")  # unset: cannot run here


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run(["cpack", "--config", "CPackConfig.cmake"], cwd=BUILD_DIR, check=True,
                       capture_output=True, timeout=300)
        cls.archive = os.path.join(BUILD_DIR, "packages", NAME + (".zip" if WINDOWS else ".tar.gz"))
        cls.unpacked = tempfile.TemporaryDirectory()
        if WINDOWS:
            with zipfile.ZipFile(cls.archive) as archive:
                archive.extractall(cls.unpacked.name)
        else:
            with tarfile.open(cls.archive) as archive:
                archive.extractall(cls.unpacked.name, filter="data")
        cls.program = os.path.join(cls.unpacked.name, NAME, "bin", "sumorder" + (".exe" if WINDOWS else ""))

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()

    def test_holds_the_program_and_the_readme(self):
        self.assertTrue(os.path.isfile(self.program))
        self.assertTrue(os.path.isfile(os.path.join(self.unpacked.name, NAME, "README.md")))
        if not WINDOWS:
            self.assertTrue(os.access(self.program, os.X_OK))

    @unittest.skipIf(RUNNER is None, "this machine cannot run the target")
    def test_runs_to_the_report(self):
        result = subprocess.run(shlex.split(RUNNER) + [self.program], stdin=subprocess.DEVNULL,
                                capture_output=True, start_new_session=True, timeout=60)
        self.assertEqual(result.returncode, 0)
        line_end = b"\r\n" if WINDOWS else b"\n"
        self.assertEqual(result.stdout, EXPECTED_REPORT.replace(b"\n", line_end))


if __name__ == "__main__":
    unittest.main()
