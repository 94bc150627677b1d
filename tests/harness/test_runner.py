"""The runner makes again only a start that Wine lost before the program
ran, and hands every failure of the program itself to the test as it was."""

import os
import stat
import tempfile
import unittest
from unittest import mock

import runner

LOST = "wine client error:0: recvmsg: Connection reset by peer"


class LostStarts(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.count = os.path.join(directory.name, "starts")
        # A stand-in for Wine: the first `lose` starts end as a lost one does,
        # then the program runs; every start is counted.
        self.fake = os.path.join(directory.name, "fake-wine")
        with open(self.fake, "w") as f:
            f.write('#!/bin/sh\nlose=$1; shift\necho x >> "$STARTS"\n'
                    'if [ "$(wc -l < "$STARTS")" -le "$lose" ]; then\n'
                    f'    echo "{LOST}" >&2; exit 1\nfi\nexec "$@"\n')
        os.chmod(self.fake, os.stat(self.fake).st_mode | stat.S_IXUSR)

    def run_with(self, lose, script):
        with mock.patch.object(runner, "RUNNER", [self.fake, str(lose)]), \
                mock.patch.dict(os.environ, {"STARTS": self.count}):
            result = runner.run("/bin/sh", ["-c", script])
        with open(self.count) as f:
            return result, len(f.readlines())

    def test_which_runs_are_made_again(self):
        cases = [
            # (starts lost, the program, its output, exit status, starts made)
            (0, "echo 137", b"137\n", 0, 1),
            (1, "echo 137", b"137\n", 0, 2),
            (2, "echo 137; exit 1", b"137\n", 1, 3),
            (runner.STARTS, "echo 137", b"", 1, runner.STARTS),  # given up: the test sees it
            (0, "echo 'sumprobe: x' >&2; exit 1", b"", 1, 1),  # the program's own failure
            (0, f"echo '{LOST.replace(':0:', ':2c:')}' >&2; exit 1", b"", 1, 1),  # lost after it ran
        ]
        for lose, script, stdout, status, starts in cases:
            with self.subTest(lose=lose, script=script):
                if os.path.exists(self.count):
                    os.remove(self.count)
                result, made = self.run_with(lose, script)
                self.assertEqual((result.stdout, result.returncode, made), (stdout, status, starts))


if __name__ == "__main__":
    unittest.main()
