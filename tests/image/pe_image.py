"""Reads what a test needs from a PE executable, as binutils' objdump -p
(binutils-mingw-w64) prints its headers: machine, format, subsystem, DLL
characteristics and imports."""

import re
import subprocess
from dataclasses import dataclass, field

MACHINE_I386 = "pei-i386"
MACHINE_AMD64 = "pei-x86-64"
PE32 = 0x10B
PE32_PLUS = 0x20B
SUBSYSTEM_CONSOLE = 3


@dataclass
class PeImage:
    machine: str  # objdump's file format
    magic: int
    subsystem: int
    dll_characteristics: int
    imports: dict = field(default_factory=dict)  # DLL name -> set of names


def _field(text, name):
    found = re.search(rf"^{name}\s+([0-9a-fA-F]+)", text, re.M)
    if not found:
        raise ValueError(f"objdump printed no {name}")
    return int(found.group(1), 16)


def read_pe(path, objdump):
    text = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    machine = re.search(r"file format (\S+)", text)
    if not machine:
        raise ValueError("objdump names no file format")
    imports = {}
    names = None
    for line in text.splitlines():
        dll = re.match(r"\s+DLL Name: (\S+)", line)
        if dll:
            names = imports.setdefault(dll.group(1), set())
            continue
        member = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\S+)$", line)
        if names is not None and member:
            names.add(member.group(1))
        elif not line.strip():
            names = None
    return PeImage(machine.group(1), _field(text, "Magic"), _field(text, "Subsystem"),
                   _field(text, "DllCharacteristics"), imports)
