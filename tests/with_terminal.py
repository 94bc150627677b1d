"""Runs a command with a new pseudo-terminal as its standard input and
controlling terminal, output left as it is. Under Wine a terminal handle is
what gives a program a console, whose input buffer the console tests fill.

  python3 with_terminal.py COMMAND [ARGUMENTS...]
"""

import fcntl
import os
import subprocess
import sys
import termios


def main(command):
    master, slave = os.openpty()

    def become_controlling_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    result = subprocess.run(command, stdin=slave, start_new_session=True,
                            preexec_fn=become_controlling_terminal, check=False)
    os.close(slave)
    os.close(master)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
