"""The README's first command on a bare Debian machine: a copy of the minimal
root that scripts/fresh-root caches, a clean export of this tree in it, and
scripts/run.sh typed at a terminal as a newcomer would. The copies are
thrown away afterwards; nothing installed in them reaches this machine.

  SUMORDER_SOURCE_DIR  the checkout whose tracked files are exported
  SUMORDER_FRESH_DIR   where the copies go (emptied first)

Runs as root, which debootstrap, chroot and the namespaces need.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

# Installing and building on a bare machine takes minutes, not seconds.
os.environ.setdefault("SUMORDER_E2E_TIMEOUT", "1200")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from program import EXPECTED_REPORT, TerminalSession  # noqa: E402

SOURCE = os.environ["SUMORDER_SOURCE_DIR"]
FRESH = os.environ["SUMORDER_FRESH_DIR"]
SCRIPTS = os.path.join(SOURCE, "scripts")
IN_ROOT = os.path.join(SCRIPTS, "in-root")
# What a terminal shows of the report: the same bytes, each line end a CR LF.
ON_SCREEN = EXPECTED_REPORT.replace(b"\n", b"\r\n")
INSTALLING = b"run.sh: installing the Debian packages the build needs: "


def readme():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        return f.read()


def readme_packages():
    """The packages README.md says the plain build needs."""
    lines = re.findall(r"^apt-get install --no-install-recommends (.+)$", readme(), re.M)
    assert len(lines) == 1, f"README.md should have one apt-get line, not {lines}"
    return lines[0].split()


def readme_plain_build():
    """The plain build's command as README.md's install step writes it."""
    found = re.findall(r"^(cmake -S \. -B build .+)$", readme(), re.M)
    assert len(found) == 1, f"README.md should have one plain build line, not {found}"
    return found[0]


def readme_install():
    """The line of README.md's install step that installs the package."""
    found = re.findall(r"^(apt-get install \./build/packages/sumorder_.+)$", readme(), re.M)
    assert len(found) == 1, f"README.md should have one line installing the package, not {found}"
    return found[0]


def readme_python():
    """The commands of README.md's Python section, in order."""
    section = readme().split("\n## In Python\n", 1)[1]
    block = re.search(r"```sh\n(.*?)```", section, re.S)[1]
    return block.strip().split("\n")


def listed_packages(build):
    command = f'. "{SCRIPTS}/packages.sh" && packages_for {build}'
    return subprocess.run(["bash", "-c", command], capture_output=True, text=True,
                          check=True).stdout.split()


def new_root(name):
    """A copy of the cached bare root, with the tree exported into /src."""
    cached = subprocess.run([os.path.join(SCRIPTS, "fresh-root")], capture_output=True, text=True,
                            check=False)
    if cached.returncode != 0:
        raise AssertionError(f"fresh-root failed: {cached.stderr}")
    root = os.path.join(FRESH, name)
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run(["cp", "-a", cached.stdout.strip(), root], check=True)
    # The tracked files as they are in the work tree, and nothing else: no
    # build directory of this machine's.
    commit = subprocess.run(["git", "stash", "create"], cwd=SOURCE, capture_output=True, text=True,
                            check=True).stdout.strip() or "HEAD"
    os.mkdir(os.path.join(root, "src"))
    archive = subprocess.Popen(["git", "archive", commit], cwd=SOURCE, stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", os.path.join(root, "src")], stdin=archive.stdout, check=True)
    archive.stdout.close()
    assert archive.wait() == 0
    return root


def in_root(root, command, *options, timeout=1200):
    return subprocess.run([IN_ROOT, *options, root, "bash", "-c", command],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                          check=False)


def left_behind(root):
    """Mounts under the root and processes whose root or directory is in it."""
    found = []
    with open("/proc/self/mountinfo") as mounts:
        found += [line.split()[4] for line in mounts if line.split()[4].startswith(root)]
    for pid in filter(str.isdigit, os.listdir("/proc")):
        for link in ("root", "cwd"):
            try:
                if os.readlink(f"/proc/{pid}/{link}").startswith(root):
                    found.append(f"process {pid}")
            except OSError:
                pass
    return found


def run_at_terminal(test, root):
    """scripts/run.sh typed at a terminal in the root: the screen it leaves
    once the report is there, a key pressed and the program gone."""
    command = [IN_ROOT, root, "bash", "-c", "cd /src && scripts/run.sh"]
    with TerminalSession(command=command) as session:
        session.wait_for_line("Right Sum   = 137.00")
        session.wait_for_raw_mode()
        test.assertTrue(session.still_running_after(0.5), "it did not wait for the key")
        session.press(b"q")
        test.assertEqual(session.wait_for_exit(), 0, session.screen.decode(errors="replace"))
        return session.screen


@unittest.skipUnless(os.geteuid() == 0, "needs root: debootstrap, chroot and namespaces")
class FirstCommand(unittest.TestCase):
    """scripts/run.sh, the README's first command, in one bare root, in the
    order a newcomer would meet it."""

    @classmethod
    def setUpClass(cls):
        cls.root = new_root("first")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def tearDown(self):
        self.assertEqual(left_behind(self.root), [])

    def test_1_without_the_archive_it_names_the_packages_and_stops_before_cmake(self):
        result = in_root(self.root, "cd /src && scripts/run.sh", "--no-network")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"run.sh: could not install cmake make g++", result.stderr)
        self.assertNotIn(b"CMake", result.stderr + result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.root, "src", "build")))

    def test_2_not_as_root_it_names_the_packages_and_the_command(self):
        result = in_root(self.root, "cd /src && scripts/run.sh", "--user", "65534:65534")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(
            result.stderr,
            b"run.sh: the build needs these Debian packages: cmake make g++ nlohmann-json3-dev "
            b"libfast-float-dev groff-base; install them with: sudo apt-get install "
            b"--no-install-recommends cmake make g++ nlohmann-json3-dev libfast-float-dev "
            b"groff-base\n")

    def test_3_first_run_installs_then_shows_the_report_and_waits_for_a_key(self):
        screen = run_at_terminal(self, self.root)
        self.assertTrue(screen.startswith(INSTALLING), screen)
        self.assertTrue(screen.endswith(ON_SCREEN), screen)
        self.assertEqual(screen.count(b"\r\n"), 9, "one line before the report, none after")
        # The build says what it does, on a line the report then clears, and
        # builds only the program it runs.
        self.assertIn(b"run.sh: building sumorder in build/app...\r\x1b[K", screen)
        built = os.path.join(self.root, "src", "build", "app", "src")
        self.assertTrue(os.path.exists(os.path.join(built, "sumorder")))
        self.assertFalse(os.path.exists(os.path.join(built, "sumprobe")), "it built sumprobe too")

    def test_4_second_run_installs_nothing(self):
        self.assertEqual(run_at_terminal(self, self.root), ON_SCREEN)

    def test_5_a_killed_run_leaves_no_mount_or_process(self):
        runner = subprocess.Popen([IN_ROOT, self.root, "sleep", "600"], start_new_session=True)
        deadline = time.monotonic() + 30
        while not left_behind(self.root):
            self.assertLess(time.monotonic(), deadline, "the run never started")
            time.sleep(0.1)
        runner.send_signal(signal.SIGKILL)
        runner.wait()
        deadline = time.monotonic() + 10
        while left_behind(self.root) and time.monotonic() < deadline:
            time.sleep(0.1)


@unittest.skipUnless(os.geteuid() == 0, "needs root: debootstrap, chroot and namespaces")
class PlainBuild(unittest.TestCase):
    """The README's install step: the plain build with exactly the packages it
    lists, then the package it makes installed."""

    def test_readme_lists_the_plain_build_packages(self):
        self.assertEqual(readme_packages(), listed_packages("plain-build"))

    def test_readme_packages_build_and_package(self):
        root = new_root("plain")
        try:
            install = "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq " \
                      "--no-install-recommends " + " ".join(readme_packages())
            result = in_root(root, install)
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
            result = in_root(root, f"cd /src && {readme_plain_build()}")
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-3000:])
            made = sorted(os.listdir(os.path.join(root, "src", "build", "packages")))
            self.assertTrue(any(name.endswith("_amd64.deb") for name in made), made)
            self.assertTrue(any(name.endswith("-linux-x64.tar.gz") for name in made), made)
            # Installed as README.md says: on the PATH, and its page in man.
            result = in_root(root, f"cd /src && DEBIAN_FRONTEND=noninteractive {readme_install()} -y -qq")
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-3000:])
            result = in_root(root, "cd / && sumprobe 1e20 17 -10 130 -1e20 && MANPAGER=cat man sumprobe")
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-3000:])
            self.assertIn(b"exact sum    137 = 0x1.12p+7", result.stdout)
            self.assertRegex(result.stdout, rb"SYNOPSIS\s+sumprobe \[OPTION\]")
            # Then its Python section, line by line: the module's package
            # installed, and the line that tries it.
            *steps, trial = readme_python()
            self.assertEqual(steps[0].split()[2:], listed_packages("python-module"))
            for step in steps:
                if step.startswith("apt-get install"):
                    step = f"DEBIAN_FRONTEND=noninteractive {step} -y -qq"
                result = in_root(root, f"cd /src && {step}")
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-3000:])
            result = in_root(root, f"cd / && {trial}")
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-3000:])
            self.assertAlmostEqual(float(result.stdout), 5e6, delta=1e4)
            result = in_root(root, "dpkg -S /usr/lib/python3/dist-packages/sumprobe/__init__.py")
            self.assertIn(b"python3-sumprobe", result.stdout)
        finally:
            shutil.rmtree(root, ignore_errors=True)
        self.assertEqual(left_behind(root), [])


if __name__ == "__main__":
    unittest.main()
