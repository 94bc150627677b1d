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
    run_without_terminal,
)

REDIRECTED_REPORT = EXPECTED_REPORT.replace(b"\n", LINE_END)
REPORT_LINES = EXPECTED_REPORT.decode().splitlines()


class Report(unittest.TestCase):
    def test_redirected_report_is_exact(self):
        result = run_without_terminal()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, REDIRECTED_REPORT)
        self.assertEqual(len(result.stdout), 276 if WINDOWS else 268)
        self.assertEqual(result.stdout.count(b"\n"), 8)
        self.assertIn(b"= -10.00 Sum 6", result.stdout)
        self.assertIn(b"(FPU) = 0.00 ", result.stdout)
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

    @unittest.skipIf(WINDOWS, "POSIX signals")
    def test_ending_signal_restores_the_terminal_first(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT):
            with self.subTest(sig.name), TerminalSession() as session:
                self.wait_until_waiting(session)
                session.process.send_signal(sig)
                self.assertEqual(session.wait_for_exit(), -sig)
                self.assertEqual(session.modes(), session.modes_before)


@unittest.skipIf(WINDOWS, "POSIX job control")
class JobControl(unittest.TestCase):
    """The program as a job of an interactive shell: a stop from outside
    gives the shell its terminal back, and after fg one key, unechoed, ends
    the wait as before."""

    def assert_one_key_ends_it(self, shell, job):
        shell.wait_for_raw_mode()
        shell.screen = b""
        shell.press(b"x")
        shell.wait_for_state(job, {None, "Z"})
        self.assertNotIn("x", render(shell.screen)[0][0], "the key was echoed")
        self.assertEqual(shell.exit_status_of_last_job(), 0)

    def test_stopped_from_outside_then_brought_back(self):
        with ShellSession() as shell:
            shell.type_line(shell.program_command())
            job = shell.job()
            shell.wait_for_line(REPORT_LINES[-1])
            shell.wait_for_raw_mode()
            os.kill(job, signal.SIGTSTP)
            shell.wait_for_state(job, {"T"})
            shell.wait_for_prompt()
            shell.type_line("fg")
            shell.wait_for_state(job, {"S", "R"})
            self.assert_one_key_ends_it(shell, job)

    def test_started_in_the_background_stops_until_brought_forward(self):
        with ShellSession() as shell:
            shell.type_line(shell.program_command() + " &")
            job = shell.job()
            shell.wait_for_state(job, {"T"})  # at its first terminal mode change
            shell.type_line("fg")
            shell.wait_for_state(job, {"S", "R"})
            self.assert_one_key_ends_it(shell, job)


if __name__ == "__main__":
    unittest.main()
