"""How every end-to-end test runs a program under test, on every target:
the program's path comes from the environment, and runs behind the command
that runs this target's programs here. Every variable the tests read is
named SUMORDER_*.

  SUMORDER_RUNNER   optional command that runs the program: qemu-i386,
                    Wine, or the emulated machine of 32-bit Windows
"""

import os
import re
import shlex
import subprocess

RUNNER = shlex.split(os.environ.get("SUMORDER_RUNNER", ""))
# Wine and the emulated machine run the program on a machine of their own.
NATIVE = not RUNNER
# The emulated machine sees this machine's files read-only: a program run
# there reads them and cannot write them.
WRITES_FILES = not any("guest-run" in part for part in RUNNER)


def command(program, args=()):
    """The command line that runs `program` here."""
    return RUNNER + [program] + list(args)


# Wine's loader can lose its server connection while a process starts, about
# once in 500 starts here; thread 0 in its message says no program code ran.
WINE_START_LOST = re.compile(rb"^wine client error:0: ")
STARTS = 3


def start_was_lost(result):
    return bool(RUNNER) and not result.stdout and WINE_START_LOST.match(result.stderr) is not None


def run(program, args=(), data=None, timeout=600, **options):
    """Runs to the end with its output captured: `data` on standard input,
    or none, and in a session of its own, with no terminal to read. A start
    the runner lost is made again; the program's own failures never are."""
    for _ in range(STARTS):
        result = subprocess.run(command(program, args), input=data,
                                stdin=subprocess.DEVNULL if data is None else None,
                                capture_output=True, start_new_session=True, timeout=timeout,
                                check=False, **options)
        if not start_was_lost(result):
            break
    return result
