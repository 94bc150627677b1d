"""End-to-end tests of the program: its report, its key wait and its exit."""

import os
import signal
import subprocess
import unittest

from program import (
    AGREEING,
    EXPECTED_REPORT,
    LINE_END,
    NO_FP_STARTUP,
    WINDOWS,
    X87_64_BIT,
    ShellSession,
    TerminalSession,
    render,
    report,
    run_job_shell,
    run_without_terminal,
)

REDIRECTED_REPORT = EXPECTED_REPORT.replace(b"\n", LINE_END)
REPORT_LINES = EXPECTED_REPORT.decode().splitlines()


class Report(unittest.TestCase):
    def test_redirected_report_is_exact(self):
        result = run_without_terminal()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, REDIRECTED_REPORT)
        self.assertEqual(result.stderr, b"")

    def test_arguments_and_environment_change_nothing(self):
        env = dict(os.environ, LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8", LC_NUMERIC="de_DE.UTF-8")
        result = run_without_terminal(args=["--help", "-", "x" * 4000, ""], env=env)
        self.assertEqual((result.returncode, result.stdout), (0, REDIRECTED_REPORT))

    def test_start_up_step_is_what_makes_the_columns_agree(self):
        result = run_without_terminal(NO_FP_STARTUP)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, report(X87_64_BIT, AGREEING).replace(b"\n", LINE_END))


class NoTerminal(unittest.TestCase):
    """Without a terminal there is no wait, and unwritable output is lost
    quietly: the exit status stays 0."""

    def test_exits_zero_whatever_becomes_of_the_output(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        cases = {
            "closed pipe": write_end,
            "full disk": open("/dev/full", "wb"),
            "file": subprocess.DEVNULL,
        }
        for name, stdout in cases.items():
            with self.subTest(name):
                result = run_without_terminal(stdout=stdout)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
        os.close(write_end)
        cases["full disk"].close()


# One keystroke each; every one ends the wait.
KEYS = {
    "character": b"x",
    "enter": b"\r",
    "ctrl_c": b"\x03",
    "ctrl_backslash": b"\x1c",
    "ctrl_z": b"\x1a",
    "ctrl_s": b"\x13",
    "ctrl_v": b"\x16",
    "cursor_up": b"\x1b[A",
    "f1": b"\x1bOP",
    "f5": b"\x1b[15~",
    "escape": b"\x1b",
    "utf8_character": "\u00e9".encode(),
}
# Wine's console, reading the terminal, makes no input record of these: a
# lone ESC it holds as the start of a sequence, and Ctrl+Z it swallows.
NOT_FROM_WINE_CONSOLE = {"ctrl_z", "escape"}


class KeyWait(unittest.TestCase):
    def assert_report_on_screen(self, session):
        """The eight lines, then the cursor at the start of the next line:
        nothing echoed or prompted after them."""
        rows, cursor = render(session.screen)
        self.assertEqual(rows[: len(REPORT_LINES)], REPORT_LINES)
        self.assertEqual(cursor, (len(REPORT_LINES), 0))

    def wait_until_waiting(self, session):
        session.wait_for_line(REPORT_LINES[-1])
        if WINDOWS:
            self.assertTrue(session.still_running_after(1.0), "no wait")
        else:
            session.wait_for_raw_mode()

    def test_one_keystroke_ends_the_wait_and_nothing_is_left(self):
        for name, key in KEYS.items():
            if WINDOWS and name in NOT_FROM_WINE_CONSOLE:
                continue
            with self.subTest(name), TerminalSession() as session:
                self.wait_until_waiting(session)
                self.assertTrue(session.still_running_after(0.3), "the wait ended by itself")
                self.assert_report_on_screen(session)
                session.press(key)
                self.assertEqual(session.wait_for_exit(), 0)
                self.assertEqual(session.unread_input(), 0, "bytes left for the shell")
                self.assert_report_on_screen(session)
                if not WINDOWS:
                    self.assertEqual(session.modes(), session.modes_before)

    def test_key_typed_before_the_wait_ends_it_at_once(self):
        with TerminalSession(typeahead=b"k") as session:
            self.assertEqual(session.wait_for_exit(), 0)
            self.assertIn(REPORT_LINES[-1], render(session.screen)[0])
            self.assertEqual(session.unread_input(), 0)

    def test_standard_input_from_dev_null_still_waits(self):
        with TerminalSession(stdin_devnull=True) as session:
            self.wait_until_waiting(session)
            self.assertTrue(session.still_running_after(0.5))
            if WINDOWS:
                return  # Wine's console reads the terminal through stdin only
            session.press(b"q")
            self.assertEqual(session.wait_for_exit(), 0)

    @unittest.skipIf(WINDOWS, "POSIX descriptors")
    def test_closed_standard_descriptor_stays_closed(self):
        """The terminal that the wait opens never fills a closed standard
        descriptor, so a closed standard output loses the report instead of
        showing it on the screen at exit."""
        for fd in (0, 1, 2):
            with self.subTest(fd=fd), TerminalSession(closed_fd=fd) as session:
                session.wait_for_raw_mode()
                self.assertFalse(session.has_fd(fd), "the terminal took the closed descriptor")
                self.assertTrue(session.still_running_after(0.3))
                before_key = render(session.screen)[0]
                session.press(b"x")
                self.assertEqual(session.wait_for_exit(), 0)
                rows = render(session.screen)[0]
                if fd == 1:
                    self.assertEqual((before_key, rows), ([""], [""]), "output reached the screen")
                else:
                    self.assertEqual(rows[: len(REPORT_LINES)], REPORT_LINES)
                    self.assertEqual(rows[len(REPORT_LINES) :], [""])
                self.assertEqual(session.modes(), session.modes_before)

    def test_redirected_report_arrives_after_the_key(self):
        """Output to a file or pipe is written when the program ends, so what
        reads it sees the whole report only after the key."""
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)
        try:
            with TerminalSession(stdout=write_end) as session:
                os.close(write_end)
                write_end = None
                if not WINDOWS:
                    session.wait_for_raw_mode()
                self.assertTrue(session.still_running_after(1.0 if WINDOWS else 0.3))
                # Wine's msvcrt writes each formatted print to a file or pipe
                # at once (a C program's fprintf too); Windows' buffers it.
                if not WINDOWS:
                    with self.assertRaises(BlockingIOError, msg="the report came before the key"):
                        os.read(read_end, 4096)
                session.press(b"x")
                self.assertEqual(session.wait_for_exit(), 0)
                os.set_blocking(read_end, True)
                received = b""
                while chunk := os.read(read_end, 4096):
                    received += chunk
                self.assertEqual(received, REDIRECTED_REPORT)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    @unittest.skipIf(WINDOWS, "POSIX signals")
    def test_ending_signal_restores_the_terminal_first(self):
        """Every catchable signal whose default action ends the process, the
        ones that dump core included, sent from outside during the wait."""
        signals = ("TERM", "HUP", "INT", "QUIT", "USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU",
                   "XFSZ", "PWR", "TRAP", "ABRT", "SYS", "BUS", "FPE", "ILL", "SEGV")
        for name in signals:
            sig = signal.Signals["SIG" + name]
            with self.subTest(name), TerminalSession() as session:
                self.wait_until_waiting(session)
                session.process.send_signal(sig)
                self.assertEqual(session.wait_for_exit(), -sig)
                self.assertEqual(session.modes(), session.modes_before)


@unittest.skipIf(WINDOWS, "POSIX job control")
class JobControl(unittest.TestCase):
    """The program as a job: a stop from outside gives the terminal back as
    it was, SIGCONT takes it again, and a job started in the background saves
    the mode only once it is in the foreground. First under a shell that
    restores no mode itself, so that the mode read is the program's doing;
    then under an interactive bash, as a user has it."""

    def test_stopped_job_leaves_the_terminal_as_it_was(self):
        seen = run_job_shell("stop")
        self.assertEqual(seen["stopped_by"], "SIGTSTP")
        self.assertEqual(seen["mode_while_stopped"], seen["mode_before"], "left raw while stopped")
        self.assertEqual(seen["status"], 0)
        self.assertEqual(seen["mode_after"], seen["mode_before"])

    def test_job_started_in_the_background_saves_the_foreground_mode(self):
        seen = run_job_shell("background")
        self.assertEqual(seen["stopped_by"], "SIGTTOU")
        self.assertEqual(seen["status"], 0)
        self.assertEqual(seen["mode_after"], seen["mode_before"],
                         "restored the mode of the program that had the terminal")

    def test_sigcont_at_the_end_of_the_wait_leaves_it_restored(self):
        for attempt in range(10):
            with self.subTest(attempt=attempt):
                seen = run_job_shell("continued")
                self.assertEqual(seen["status"], 0)
                self.assertEqual(seen["mode_after"], seen["mode_before"], "left raw")

    def assert_one_key_ends_it(self, shell, job):
        shell.wait_for_raw_mode()
        since = len(shell.screen)
        # Not a character of a command line that bash may still be writing.
        shell.press("\u00a7".encode())
        shell.wait_for_state(job, {None, "Z"})
        self.assertNotIn("\u00a7", render(shell.screen[since:])[0][0], "the key was echoed")
        self.assertEqual(shell.exit_status_of_last_job(), 0)

    def test_bash_stops_it_and_brings_it_back(self):
        with ShellSession() as shell:
            shell.type_line(shell.program_command())
            job = shell.job()
            shell.wait_for_line(REPORT_LINES[-1])
            shell.wait_for_raw_mode()
            since = len(shell.screen)
            os.kill(job, signal.SIGTSTP)
            shell.wait_for_state(job, {"T"})
            shell.wait_for_prompt(since)
            shell.type_line("fg")
            shell.wait_for_state(job, {"S", "R"})
            self.assert_one_key_ends_it(shell, job)

    def test_bash_starts_it_in_the_background(self):
        with ShellSession() as shell:
            shell.type_line(shell.program_command() + " &")
            job = shell.job()
            shell.wait_for_state(job, {"T"})  # before it saves the terminal's mode
            # fg continues only a job that bash knows has stopped.
            shell.wait_until_bash_lists_it_stopped()
            shell.type_line("fg")
            shell.wait_for_state(job, {"S", "R"})
            self.assert_one_key_ends_it(shell, job)


if __name__ == "__main__":
    unittest.main()
