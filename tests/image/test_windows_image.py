"""The Windows executable as a file: format, console subsystem, and imports
from the system's own DLLs only, console functions among them."""

import os
import re
import unittest

from pe_image import MACHINE_AMD64, MACHINE_I386, PE32, PE32_PLUS, SUBSYSTEM_CONSOLE, read_pe

PROGRAM = os.environ["SUMORDER_PROGRAM"]
OBJDUMP = os.environ["SUMORDER_OBJDUMP"]
WIDE = os.environ.get("SUMORDER_PE_MACHINE", "i386") == "amd64"

# KERNEL32, msvcrt and the universal CRT's API sets ship with Windows.
SYSTEM_DLL = re.compile(r"^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$", re.I)


class WindowsImage(unittest.TestCase):
    def setUp(self):
        self.image = read_pe(PROGRAM, OBJDUMP)

    def test_console_executable_for_the_target(self):
        self.assertEqual(self.image.machine, MACHINE_AMD64 if WIDE else MACHINE_I386)
        self.assertEqual(self.image.magic, PE32_PLUS if WIDE else PE32)
        self.assertEqual(self.image.subsystem, SUBSYSTEM_CONSOLE)

    def test_aslr_and_dep(self):
        dynamic_base, nx_compat, high_entropy_va = 0x0040, 0x0100, 0x0020
        flags = self.image.dll_characteristics
        self.assertTrue(flags & dynamic_base, "no ASLR")
        self.assertTrue(flags & nx_compat, "no DEP")
        if WIDE:
            self.assertTrue(flags & high_entropy_va, "no high-entropy ASLR")

    def test_imports_only_system_dlls(self):
        self.assertTrue(self.image.imports)
        for dll in self.image.imports:
            self.assertRegex(dll, SYSTEM_DLL)

    def test_imports_the_console_functions(self):
        kernel32 = next(names for dll, names in self.image.imports.items() if dll.lower() == "kernel32.dll")
        for name in ("CreateFileA", "GetConsoleMode", "SetConsoleMode", "ReadConsoleInputA"):
            self.assertIn(name, kernel32)


if __name__ == "__main__":
    unittest.main()
