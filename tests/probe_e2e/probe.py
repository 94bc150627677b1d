"""What the end-to-end tests of sumprobe share: how to run it, and how to
read what it writes.

  SUMORDER_PROBE     the executable, run as runner.py runs programs
  SUMORDER_SCRATCH   a directory for files the program reads, which an
                     emulated machine also sees (the build tree)
  SUMORDER_PEERS     "all": every peer over its whole range (numpy on every
                     length to 1100 and near 10^5 and 10^6, the compilers'
                     and Pythons' own loops), which one target runs; "short":
                     a few lengths of the peers that run anywhere
"""

import json
import jsonschema
import os
import struct

import runner

try:
    import numpy
except ImportError:  # Debian's python3-numpy serves /usr/bin/python3 only
    numpy = None

PROGRAM = os.environ["SUMORDER_PROBE"]
COMMAND = runner.command(PROGRAM)
ALL_PEERS = os.environ.get("SUMORDER_PEERS", "all") == "all"
NATIVE = runner.NATIVE
WRITES_FILES = runner.WRITES_FILES
SUMORDER_VALUES = ["1e20", "17", "-10", "130", "-1e20"]
SCRATCH = os.environ.get("SUMORDER_SCRATCH")


# Every JSON answer the tests read is checked against the schema the
# packages ship.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc",
                       "sumprobe.schema.json")) as schema_file:
    SCHEMA = json.load(schema_file)
jsonschema.Draft202012Validator.check_schema(SCHEMA)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def load_json(text):
    document = json.loads(text)
    VALIDATOR.validate(document)
    return document


def run(args, data=None):
    return runner.run(PROGRAM, args, data)


def run_binary(values, configs):
    data = struct.pack(f"<{len(values)}d", *values)
    result = run(["--binary", "--json", "--config", ",".join(configs)], data)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return load_json(result.stdout)


def as_float(number):
    return float.fromhex(number["hex"]) if number["hex"] not in ("inf", "-inf", "nan") else float(number["hex"])


def exact_hex(text):
    """A hexadecimal floating-point text of any length, as an exact Fraction."""
    from fractions import Fraction
    negative = text.startswith("-")
    mantissa, exponent = text.lstrip("-")[2:].split("p")
    whole, _, fraction = mantissa.partition(".")
    value = Fraction(int(whole + fraction, 16)) * Fraction(2) ** (int(exponent) - 4 * len(fraction))
    return -value if negative else value


def wide_values(rng, count):
    return [rng.uniform(-1, 1) * 2.0 ** rng.randint(-60, 60) for _ in range(count)]
