"""Two builds of the packages from this source tree, in the same directory,
with SOURCE_DATE_EPOCH taken from the newest changelog entry, give the same
bytes: anyone can check that a package is made from its source."""

import email.utils
import glob
import os
import re
import shutil
import subprocess
import unittest

SOURCE_DIR = os.environ["SUMORDER_SOURCE_DIR"]
BUILD_DIR = os.environ["SUMORDER_REPRODUCIBLE_DIR"]
COMPILER = os.environ["SUMORDER_CXX_COMPILER"]


def release_epoch():
    with open(os.path.join(SOURCE_DIR, "doc", "changelog")) as changelog:
        date = re.search(r"(?m)^ -- .*?  (.*)$", changelog.read())[1]
    return str(int(email.utils.parsedate_to_datetime(date).timestamp()))


def build_packages():
    """The packages' bytes by file name, from a build directory made anew."""
    shutil.rmtree(BUILD_DIR, ignore_errors=True)
    env = dict(os.environ, SOURCE_DATE_EPOCH=release_epoch())
    steps = [
        ["cmake", "-S", SOURCE_DIR, "-B", BUILD_DIR, f"-DCMAKE_CXX_COMPILER={COMPILER}",
         "-DSUMORDER_BUILD_TESTS=OFF", "-DSUMORDER_BUILD_BENCH=OFF"],
        ["cmake", "--build", BUILD_DIR, "-j", str(os.cpu_count() or 2)],
        ["cpack", "--config", "CPackConfig.cmake"],
    ]
    for step in steps:
        subprocess.run(step, cwd=BUILD_DIR if step[0] == "cpack" else SOURCE_DIR, env=env,
                       check=True, capture_output=True, timeout=1200)
    packages = {}
    for path in glob.glob(os.path.join(BUILD_DIR, "packages", "*.*")):
        if path.endswith((".deb", ".tar.gz")):
            with open(path, "rb") as package:
                packages[os.path.basename(path)] = package.read()
    return packages


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        first = build_packages()
        second = build_packages()
        shutil.rmtree(BUILD_DIR, ignore_errors=True)
        # The programs' package and archive, and the Python module's package
        # where it is built.
        expected = 3 if os.environ.get("SUMORDER_PYTHON_MODULE") else 2
        self.assertEqual(len(first), expected, sorted(first))
        self.assertEqual(sorted(first), sorted(second))
        for name, data in first.items():
            self.assertTrue(data == second[name], f"{name} differs between the two builds")


if __name__ == "__main__":
    unittest.main()
