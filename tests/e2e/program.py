"""Runs the built program the way a user would: with output redirected and no
terminal, or on a pseudo-terminal that is its controlling terminal.

The program under test comes from the environment, so the same tests serve
every target:
  SUMORDER_PROGRAM        the executable
  SUMORDER_NO_FP_STARTUP  the same program linked without its start-up step
  SUMORDER_RUNNER         optional command that runs it (runner.py)
  SUMORDER_LINE_END       lf, or crlf where the C runtime writes text mode
"""

import fcntl
import json
import os
import resource
import select
import shlex
import signal
import subprocess
import sys
import termios
import time

import runner

TIMEOUT = float(os.environ.get("SUMORDER_E2E_TIMEOUT", "60"))


def _command(variable):
    return runner.command(os.environ[variable])


PROGRAM = "SUMORDER_PROGRAM"
NO_FP_STARTUP = "SUMORDER_NO_FP_STARTUP"
WINDOWS = os.environ.get("SUMORDER_LINE_END", "lf") == "crlf"
LINE_END = b"\r\n" if WINDOWS else b"\n"


def report(fpu_values, xmm_values):
    lines = [
        f"Sum {k} (FPU) = {fpu} Sum {k} (XMM) = {xmm}".encode()
        for k, (fpu, xmm) in enumerate(zip(fpu_values, xmm_values), start=1)
    ]
    return b"".join(line + b"\n" for line in lines + [b"", b"Right Sum   = 137.00"])


AGREEING = ["0.00", "17.00", "120.00", "147.00", "137.00", "-10.00"]
EXPECTED_REPORT = report(AGREEING, AGREEING)
# What the x87 unit gives at the 64-bit precision a process starts with.
X87_64_BIT = ["136.00", "137.00", "136.00", "139.00", "137.00", "134.00"]


def _no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run_without_terminal(which=PROGRAM, args=(), env=None, stdout=subprocess.PIPE):
    """Runs to the end in a new session, so there is no terminal to wait on."""
    return subprocess.run(
        _command(which) + list(args),
        stdin=subprocess.DEVNULL,
        stdout=stdout,
        stderr=subprocess.PIPE,
        env=env,
        start_new_session=True,
        preexec_fn=_no_core_dumps,
        timeout=TIMEOUT,
        check=False,
    )


def render(screen):
    """What a terminal shows for the bytes written to it: the rows of text and
    the cursor position. Knows the few controls a console host uses (Wine's
    draws cell by cell with cursor moves and line erases)."""
    rows, row, col = [[]], 0, 0
    i = 0
    text = screen.decode("utf-8", "replace")
    while i < len(text):
        ch = text[i]
        i += 1
        if ch == "\x1b" and i < len(text) and text[i] == "[":
            j = i + 1
            while j < len(text) and not "@" <= text[j] <= "~":
                j += 1
            params, final = text[i + 1 : j], text[j] if j < len(text) else ""
            i = j + 1
            count = int(params) if params.isdigit() else 1
            if final == "C":
                col += count
            elif final == "D":
                col = max(0, col - count)
            elif final == "K":
                del rows[row][col:]
            continue
        if ch == "\r":
            col = 0
        elif ch == "\n":
            row += 1
            while len(rows) <= row:
                rows.append([])
        elif ch >= " ":
            line = rows[row]
            line.extend(" " * (col + 1 - len(line)))
            line[col] = ch
            col += 1
    return ["".join(line).rstrip() for line in rows], (row, col)


class TerminalSession:
    """The program on a pseudo-terminal of its own: its stdout and stderr, and
    its controlling terminal. The test holds the master side and a slave fd
    through which it reads the terminal's modes and input queue."""

    def __init__(self, stdin_devnull=False, typeahead=b"", closed_fd=None, command=None, env=None,
                 stdout=None):
        self.master, self.slave = os.openpty()
        self.modes_before = termios.tcgetattr(self.slave)
        if typeahead:
            os.write(self.master, typeahead)
        self.screen = b""
        stdin = subprocess.DEVNULL if stdin_devnull else self.slave

        def become_controlling_terminal():
            _no_core_dumps()
            fcntl.ioctl(1 if closed_fd == 2 else 2, termios.TIOCSCTTY, 0)
            if closed_fd is not None:
                os.close(closed_fd)

        self.process = subprocess.Popen(
            command or _command(PROGRAM),
            stdin=stdin,
            stdout=self.slave if stdout is None else stdout,
            stderr=self.slave,
            start_new_session=True,
            preexec_fn=become_controlling_terminal,
            env=env,
        )

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_screen(self, timeout):
        """Reads what the terminal has for the screen; False when nothing came."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                data = os.read(self.master, 4096)
            except OSError:  # EIO once no process holds the slave
                return False
            self.screen += data
            return bool(data)
        return False

    def wait_for_line(self, line):
        deadline = time.monotonic() + TIMEOUT
        while line not in render(self.screen)[0]:
            if time.monotonic() > deadline:
                raise AssertionError(f"{line!r} not on screen: {render(self.screen)[0]!r}")
            self._read_screen(0.05)

    def wait_for_raw_mode(self):
        deadline = time.monotonic() + TIMEOUT
        while termios.tcgetattr(self.slave)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("terminal never left canonical mode")
            self._read_screen(0.01)

    def still_running_after(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._read_screen(0.05)
            if self.process.poll() is not None:
                return False
        return True

    def press(self, key):
        os.write(self.master, key)

    def wait_for_exit(self):
        deadline = time.monotonic() + TIMEOUT
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError("program did not end")
            self._read_screen(0.05)
        # The terminal passes output on to this side asynchronously: what the
        # program wrote last may still be on its way.
        while self._read_screen(0.2):
            pass
        return self.process.returncode

    def unread_input(self):
        """Bytes left in the terminal's input queue."""
        count = fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0")
        return int.from_bytes(count, "little")

    def modes(self):
        return termios.tcgetattr(self.slave)

    def has_fd(self, fd):
        """Whether the program (or the emulator that runs it) holds fd."""
        return os.path.exists(f"/proc/{self.process.pid}/fd/{fd}")


def run_job_shell(scenario):
    """Runs job_shell.py SCENARIO as the session leader of a pseudo-terminal
    of its own, with the program as its job, and returns what it saw."""
    master, slave = os.openpty()

    def become_controlling_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    here = os.path.dirname(os.path.abspath(__file__))
    try:
        result = subprocess.run(
            [sys.executable, os.path.join(here, "job_shell.py"), scenario, str(master), *_command(PROGRAM)],
            stdin=slave,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
            preexec_fn=become_controlling_terminal,
            pass_fds=(master,),
            timeout=TIMEOUT * 2,
            check=False,
        )
    finally:
        os.close(slave)
        os.close(master)
    if result.returncode != 0:
        raise AssertionError(f"job_shell {scenario}: {result.returncode} {result.stderr.decode()}")
    return json.loads(result.stdout)


def _children(parent):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == parent:
                found.append(int(entry))
    return found


def process_state(pid):
    """R, S, T (stopped), Z and so on; None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


class ShellSession(TerminalSession):
    """An interactive bash on a pseudo-terminal of its own, with job control,
    typed at as a user would. The program runs as the shell's job, in a
    process group that is not orphaned, so stop signals take effect."""

    def __init__(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb", "PS1": "$ ", "HOME": "/"}
        super().__init__(command=["bash", "--norc", "--noprofile", "-i"], env=env)
        self.wait_for_prompt()

    def close(self):
        # Jobs have process groups of their own; none outlives the test.
        for child in _children(self.process.pid):
            try:
                os.killpg(os.getpgid(child), signal.SIGKILL)
            except OSError:
                pass
        super().close()

    def wait_for_prompt(self, since=0):
        """Waits for a prompt written after the screen's first `since` bytes:
        one that came before the caller acted is not the one it waits for."""
        deadline = time.monotonic() + TIMEOUT
        while not render(self.screen[since:])[0][-1].startswith("$"):
            if time.monotonic() > deadline:
                raise AssertionError(f"no prompt: {render(self.screen[since:])[0]!r}")
            self._read_screen(0.05)

    def type_line(self, line):
        os.write(self.master, line.encode() + b"\r")

    def program_command(self, which=PROGRAM):
        return " ".join(shlex.quote(word) for word in _command(which))

    def job(self):
        """The process that the shell started for the command line."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            children = _children(self.process.pid)
            if children:
                return children[0]
            if time.monotonic() > deadline:
                raise AssertionError("the shell started nothing")
            self._read_screen(0.05)

    def wait_for_state(self, pid, wanted):
        deadline = time.monotonic() + TIMEOUT
        while process_state(pid) not in wanted:
            if time.monotonic() > deadline:
                raise AssertionError(f"process {pid} is {process_state(pid)}, not {wanted}")
            self._read_screen(0.02)

    def wait_until_bash_lists_it_stopped(self):
        deadline = time.monotonic() + TIMEOUT
        while True:
            since = len(self.screen)
            self.type_line("jobs")
            self.wait_for_prompt(since)
            if "Stopped" in self.screen[since:].decode("utf-8", "replace"):
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"bash never saw the job stop: {render(self.screen)[0]!r}")
            time.sleep(0.05)

    def exit_status_of_last_job(self):
        since = len(self.screen)
        self.type_line("echo status=$?")
        deadline = time.monotonic() + TIMEOUT
        while True:
            for row in render(self.screen[since:])[0]:
                if row.startswith("status=") and row[7:].isdigit():
                    return int(row[7:])
            if time.monotonic() > deadline:
                raise AssertionError(f"no status: {render(self.screen)[0]!r}")
            self._read_screen(0.05)
