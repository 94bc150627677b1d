"""The Linux executable as a file: a position-independent executable that
names the C library alone, with full RELRO and immediate binding, a stack that cannot execute, and the
stack protector and fortified library calls in its own code (read with
binutils' readelf and objdump)."""

import os
import re
import subprocess
import unittest

PROGRAM = os.environ["SUMORDER_PROGRAM"]
COMPILER = os.environ.get("SUMORDER_COMPILER", "GNU")


def binutils(tool, *options):
    return subprocess.run([tool, *options, PROGRAM], capture_output=True, text=True,
                          check=True).stdout


class LinuxImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.header = binutils("readelf", "--wide", "--file-header")
        cls.segments = binutils("readelf", "--wide", "--program-headers")
        cls.dynamic = binutils("readelf", "--wide", "--dynamic")
        cls.main = binutils("objdump", "--no-show-raw-insn", "--disassemble=main")

    def segment_flags(self, name):
        for line in self.segments.splitlines():
            fields = line.split()
            if fields and fields[0] == name:
                return fields[-2] if fields[-1].startswith("0x") else fields[-1]
        return None

    def test_position_independent_and_linked_to_libc_alone(self):
        self.assertIn("DYN (Position-Independent Executable file)", self.header)
        self.assertRegex(self.dynamic, r"FLAGS_1.*\bPIE\b")
        self.assertIsNotNone(self.segment_flags("INTERP"), "not linked dynamically")
        # Each further library costs the start of every run.
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", self.dynamic)
        self.assertEqual(needed, ["libc.so.6"])

    def test_full_relro_with_immediate_binding(self):
        self.assertIsNotNone(self.segment_flags("GNU_RELRO"))
        self.assertRegex(self.dynamic, r"\(FLAGS\).*\bBIND_NOW\b|FLAGS_1.*\bNOW\b")

    def test_stack_not_executable(self):
        self.assertEqual(self.segment_flags("GNU_STACK"), "RW")

    # What counts is that main, which holds arrays, calls them.
    def test_stack_protector(self):
        self.assertRegex(self.main, r"call.*<__stack_chk_fail")

    @unittest.skipIf(COMPILER == "Clang", "glibc fortifies printf only for GCC (__builtin_va_arg_pack)")
    def test_fortified_calls(self):
        self.assertRegex(self.main, r"call.*<_*printf_chk")
        self.assertNotRegex(self.main, r"call.*<(_IO_)?printf[@>]")


if __name__ == "__main__":
    unittest.main()
