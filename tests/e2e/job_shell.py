"""A minimal job-control shell for the tests. It runs the program as a job on
its controlling terminal (its standard input), moves the job between the
foreground and the background with setpgid, tcsetpgrp and SIGCONT as a shell
does, and reads the terminal's mode at each step with tcgetattr. Unlike bash,
it never sets the mode itself, so what it reads is what the program left.
It prints what it saw as one JSON object.

  python3 job_shell.py SCENARIO MASTER_FD COMMAND...

SCENARIO is one of:
  stop        the job, raw, is stopped from outside and brought back
  background  the job starts in the background while another mode is set
  continued   the job ends while SIGCONT after SIGCONT reaches it
MASTER_FD is the terminal's master side, through which keys are typed.
"""

import json
import os
import signal
import sys
import termios
import time

TTY = 0
TIMEOUT = float(os.environ.get("SUMORDER_E2E_TIMEOUT", "60"))


def mode():
    return termios.tcgetattr(TTY)


def as_json(attributes):
    """The mode with its control characters, bytes in Python, as numbers."""
    *flags, characters = attributes
    return flags + [[c if isinstance(c, int) else ord(c) for c in characters]]


def raw():
    return not mode()[3] & termios.ICANON


def wait_until(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit(f"job_shell: timed out waiting for {what}")
        time.sleep(0.005)


job = None  # the job's process group, ended with the shell whatever happens
sender = None  # a process sending signals to the job, likewise


def spawn(command, foreground, env=None):
    """Starts the job in a process group of its own; both sides set the group
    (and the foreground), as shells do, so neither order of running races."""
    global job
    pid = os.fork()
    if pid == 0:
        if env:
            os.environ.update(env)
        os.setpgid(0, 0)
        if foreground:
            os.tcsetpgrp(TTY, os.getpid())
        for number in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
            signal.signal(number, signal.SIG_DFL)
        os.dup2(TTY, 1)
        os.dup2(TTY, 2)
        os.execvp(command[0], command)
    job = pid
    try:
        os.setpgid(pid, pid)
    except PermissionError:
        pass  # the child has set it and gone on to exec, which bars a change
    if foreground:
        os.tcsetpgrp(TTY, pid)
    return pid


def wait_stopped(pid):
    _, status = os.waitpid(pid, os.WUNTRACED)
    return signal.Signals(os.WSTOPSIG(status)).name if os.WIFSTOPPED(status) else f"ended {status}"


def fg_then_key(pid, master):
    """What fg does, then one key once the job has the terminal raw again;
    the job's exit status."""
    os.tcsetpgrp(TTY, pid)
    os.killpg(pid, signal.SIGCONT)
    wait_until(raw, "raw mode in the foreground")
    os.write(master, b"x")
    return exit_status(pid)


def ended(pid):
    """Whether the job has exited, leaving it to be waited for."""
    return os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None


def exit_status(pid):
    deadline = time.monotonic() + TIMEOUT
    while True:
        ended, status = os.waitpid(pid, os.WNOHANG)
        if ended:
            return os.waitstatus_to_exitcode(status)
        if time.monotonic() > deadline:
            raise SystemExit("job_shell: the job did not end")
        time.sleep(0.005)


def stop(command, master):
    pid = spawn(command, foreground=True)
    wait_until(raw, "raw mode")
    os.kill(pid, signal.SIGTSTP)
    seen = {"stopped_by": wait_stopped(pid)}
    os.tcsetpgrp(TTY, os.getpgrp())
    seen["mode_while_stopped"] = as_json(mode())
    seen["status"] = fg_then_key(pid, master)
    return seen


def background(command, master):
    shell_mode = mode()
    other = mode()
    other[3] &= ~termios.ECHO  # what the foreground program, say an editor, has set
    termios.tcsetattr(TTY, termios.TCSANOW, other)
    pid = spawn(command, foreground=False)
    seen = {"stopped_by": wait_stopped(pid)}
    termios.tcsetattr(TTY, termios.TCSANOW, shell_mode)  # that program ended; fg follows
    seen["status"] = fg_then_key(pid, master)
    return seen


def continued(command, master):
    """SIGCONTs arrive without pause from before the key until just after the
    program has put its mode back, where a SIGCONT could make it raw again.
    LeakSanitizer's check at exit, in a sanitizer build, stops the process's
    threads with ptrace, which a SIGCONT can hold up for good; that check is
    not what this scenario is about, so it is off."""
    global sender
    asan_options = os.environ.get("ASAN_OPTIONS", "")
    pid = spawn(command, foreground=True,
                env={"ASAN_OPTIONS": f"{asan_options}:detect_leaks=0".lstrip(":")})
    wait_until(raw, "raw mode")
    flooding, started = os.pipe()
    sender = os.fork()
    if sender == 0:
        try:
            for _ in range(1000):
                os.kill(pid, signal.SIGCONT)
            os.write(started, b"!")
            while True:
                os.kill(pid, signal.SIGCONT)
        finally:
            os._exit(0)
    os.read(flooding, 1)  # the key only once SIGCONTs are arriving
    os.write(master, b"x")
    wait_until(lambda: not raw() or ended(pid), "the mode put back")
    time.sleep(0.002)
    os.kill(sender, signal.SIGKILL)
    os.waitpid(sender, 0)
    sender = None
    return {"status": exit_status(pid)}


def main(scenario, master, command):
    # A shell ignores these so that it can hand the terminal on and take it
    # back from the background.
    for number in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
        signal.signal(number, signal.SIG_IGN)
    before = mode()
    try:
        seen = {"stop": stop, "background": background, "continued": continued}[scenario](command, master)
    finally:
        if sender is not None:
            os.kill(sender, signal.SIGKILL)
        if job is not None:
            try:
                os.killpg(job, signal.SIGKILL)
            except ProcessLookupError:
                pass
    os.tcsetpgrp(TTY, os.getpgrp())
    seen["mode_before"] = as_json(before)
    seen["mode_after"] = as_json(mode())
    print(json.dumps(seen))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3:]))
