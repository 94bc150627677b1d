"""The Linux executable as a file: position independent, full RELRO with
immediate binding, a stack that cannot execute, the stack protector and
fortified library calls (read with binutils' readelf)."""

import os
import subprocess
import unittest

PROGRAM = os.environ["SUMORDER_PROGRAM"]
COMPILER = os.environ.get("SUMORDER_COMPILER", "GNU")


def readelf(*options):
    return subprocess.run(
        ["readelf", "--wide", *options, PROGRAM], capture_output=True, text=True, check=True
    ).stdout


class LinuxImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.header = readelf("--file-header")
        cls.segments = readelf("--program-headers")
        cls.dynamic = readelf("--dynamic")
        cls.symbols = readelf("--dyn-syms")

    def segment_flags(self, name):
        for line in self.segments.splitlines():
            fields = line.split()
            if fields and fields[0] == name:
                return fields[-2] if fields[-1].startswith("0x") else fields[-1]
        return None

    def test_position_independent(self):
        self.assertIn("DYN (Position-Independent Executable file)", self.header)
        self.assertRegex(self.dynamic, r"FLAGS_1.*\bPIE\b")

    def test_full_relro_with_immediate_binding(self):
        self.assertIsNotNone(self.segment_flags("GNU_RELRO"))
        self.assertRegex(self.dynamic, r"\(FLAGS\).*\bBIND_NOW\b|FLAGS_1.*\bNOW\b")

    def test_stack_not_executable(self):
        self.assertEqual(self.segment_flags("GNU_STACK"), "RW")

    def test_stack_protector(self):
        self.assertIn("__stack_chk_fail", self.symbols)

    @unittest.skipIf(COMPILER == "Clang", "glibc fortifies printf only for GCC (__builtin_va_arg_pack)")
    def test_fortified_calls(self):
        self.assertIn("__printf_chk", self.symbols)


if __name__ == "__main__":
    unittest.main()
