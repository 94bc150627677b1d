"""How every end-to-end test runs a program under test, on every target:
the program's path comes from the environment, and runs behind the command
that runs this target's programs here. Every variable the tests read is
named SUMORDER_*.

  SUMORDER_RUNNER   optional command that runs the program: qemu-i386,
                    Wine, or the emulated machine of 32-bit Windows
"""

import os
import shlex
import subprocess

RUNNER = shlex.split(os.environ.get("SUMORDER_RUNNER", ""))
# Wine and the emulated machine run the program on a machine of their own.
NATIVE = not RUNNER


def command(program, args=()):
    """The command line that runs `program` here."""
    return RUNNER + [program] + list(args)


def run(program, args=(), data=None, timeout=600, **options):
    """Runs to the end with its output captured: `data` on standard input,
    or none, and in a session of its own, with no terminal to read."""
    return subprocess.run(command(program, args), input=data,
                          stdin=subprocess.DEVNULL if data is None else None,
                          capture_output=True, start_new_session=True, timeout=timeout,
                          check=False, **options)
