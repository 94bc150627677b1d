"""Reads what a test needs from a PE executable: machine, format, subsystem,
DLL characteristics and imports."""

import struct
from dataclasses import dataclass, field

MACHINE_I386 = 0x014C
MACHINE_AMD64 = 0x8664
PE32 = 0x10B
PE32_PLUS = 0x20B
SUBSYSTEM_CONSOLE = 3


@dataclass
class PeImage:
    machine: int
    magic: int
    subsystem: int
    dll_characteristics: int
    imports: dict = field(default_factory=dict)  # DLL name -> set of names


def read_pe(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe : pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
    directories = optional + (96 if magic == PE32 else 112)
    import_rva = struct.unpack_from("<I", data, directories + 8)[0]

    section_table = optional + optional_size
    spans = []
    for i in range(sections):
        _, _, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<8sIIII", data, section_table + 40 * i
        )
        spans.append((virtual_address, raw_size, raw_pointer))

    def offset(rva):
        for virtual_address, raw_size, raw_pointer in spans:
            if virtual_address <= rva < virtual_address + raw_size:
                return rva - virtual_address + raw_pointer
        raise ValueError(f"RVA {rva:#x} outside every section")

    def c_string(rva):
        start = offset(rva)
        return data[start : data.index(b"\0", start)].decode("ascii")

    thunk_format, ordinal_flag = ("<I", 1 << 31) if magic == PE32 else ("<Q", 1 << 63)
    thunk_size = struct.calcsize(thunk_format)
    imports = {}
    descriptor = offset(import_rva) if import_rva else None
    while descriptor is not None:
        lookup, _, _, name_rva, address = struct.unpack_from("<IIIII", data, descriptor)
        if name_rva == 0:
            break
        names = set()
        thunk = offset(lookup or address)
        while (entry := struct.unpack_from(thunk_format, data, thunk)[0]) != 0:
            if not entry & ordinal_flag:
                names.add(c_string(entry + 2))  # past the hint
            thunk += thunk_size
        imports[c_string(name_rva)] = names
        descriptor += 20
    return PeImage(machine, magic, subsystem, dll_characteristics, imports)
