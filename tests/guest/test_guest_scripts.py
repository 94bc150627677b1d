"""The emulated machine's scripts on this machine: a machine lives no longer
than the run that started it, an image build removes only the images that
this checkout's recipe made and nobody uses, and a root cut off while
file systems were mounted in it is removed without reaching into them."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def gone_within(pid, seconds):
    deadline = time.monotonic() + seconds
    while alive(pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class MachineLifetime(unittest.TestCase):
    """guest-run --watch is what --start runs QEMU under; `sleep` stands in
    for QEMU, a process of the test for the run that started it."""

    def start_watched(self, owner, lifetime=600):
        pid_file = tempfile.NamedTemporaryFile(delete=False)
        self.addCleanup(os.unlink, pid_file.name)
        watcher = subprocess.Popen(
            [sys.executable, os.path.join(SCRIPTS, "guest-run"), "--watch", str(owner), str(lifetime),
             "sh", "-c", f'echo $$ > {pid_file.name}; exec sleep 600'],
            start_new_session=True)
        self.addCleanup(lambda: (watcher.poll() is None and watcher.kill(), watcher.wait()))
        deadline = time.monotonic() + 30
        while os.path.getsize(pid_file.name) == 0:
            self.assertLess(time.monotonic(), deadline, "the command never started")
            time.sleep(0.05)
        with open(pid_file.name) as file:
            machine = int(file.read())
        self.addCleanup(lambda: alive(machine) and os.kill(machine, signal.SIGKILL))
        return watcher, machine

    def test_machine_ends_with_the_run_that_started_it(self):
        runner = subprocess.Popen(["sleep", "600"])
        watcher, machine = self.start_watched(runner.pid)
        self.assertTrue(alive(machine))
        runner.kill()
        runner.wait()
        self.assertTrue(gone_within(machine, 5), "the machine outlived its run")
        self.assertEqual(watcher.wait(timeout=15), 0)

    def test_machine_ends_when_its_watcher_is_killed(self):
        runner = subprocess.Popen(["sleep", "600"])
        self.addCleanup(lambda: (runner.kill(), runner.wait()))
        watcher, machine = self.start_watched(runner.pid)
        watcher.kill()
        self.assertTrue(gone_within(machine, 5), "the machine outlived its watcher")

    def test_machine_ends_after_its_lifetime(self):
        runner = subprocess.Popen(["sleep", "600"])
        self.addCleanup(lambda: (runner.kill(), runner.wait()))
        _, machine = self.start_watched(runner.pid, lifetime=1)
        self.assertTrue(gone_within(machine, 10), "the machine outlived its lifetime")


class ImageCache(unittest.TestCase):
    def test_prune_removes_only_this_checkouts_unused_older_images(self):
        cache = tempfile.TemporaryDirectory()
        self.addCleanup(cache.cleanup)
        here = os.path.realpath(SCRIPTS)
        current = subprocess.run([os.path.join(SCRIPTS, "guest-image"), "--path"], check=True, text=True,
                                 capture_output=True, env=dict(os.environ, SUMORDER_GUEST_CACHE=cache.name)
                                 ).stdout.strip()

        def image(name, checkout, complete=True):
            path = os.path.join(cache.name, name)
            os.makedirs(path, exist_ok=True)
            with open(os.path.join(path, "root.img"), "w") as disk:
                disk.write("disk")
            if checkout is not None:
                with open(os.path.join(path, "checkout"), "w") as marker:
                    marker.write(checkout + "\n")
            if complete:
                open(os.path.join(path, "complete"), "w").close()
            return path

        kept = {
            "current": image(os.path.basename(current), here),
            "another checkout's": image("1111111111111111", "/elsewhere/scripts"),
            "unmarked": image("2222222222222222", None),
            "a build in progress": image("build.AbCdEf", None, complete=False),
            "in use": image("3333333333333333", here),
        }
        removed = image("4444444444444444", here)
        with open(os.path.join(kept["in use"], "root.img")) as held_open:
            user = subprocess.Popen(["sleep", "600"], stdin=held_open)
        self.addCleanup(lambda: (user.kill(), user.wait()))

        subprocess.run([os.path.join(SCRIPTS, "guest-image"), "--prune"], check=True,
                       env=dict(os.environ, SUMORDER_GUEST_CACHE=cache.name))
        for what, path in kept.items():
            self.assertTrue(os.path.isdir(path), f"removed {what} image")
        self.assertFalse(os.path.exists(removed), "kept this checkout's unused older image")



@unittest.skipUnless(os.geteuid() == 0, "mounting needs root")
class CutOffRoot(unittest.TestCase):
    def test_mounts_left_in_a_root_are_unmounted_before_it_is_removed(self):
        # As debootstrap leaves a root it was cut off in: /proc and /sys
        # mounted, and a directory of this machine's bound into it.
        outside = tempfile.TemporaryDirectory()
        self.addCleanup(outside.cleanup)
        with open(os.path.join(outside.name, "precious"), "w") as kept:
            kept.write("this machine's")
        work = tempfile.mkdtemp()
        root = os.path.join(work, "root")
        mounts = [(["-t", "proc", "proc"], "proc"), (["-t", "tmpfs", "tmpfs"], "sys"),
                  (["-t", "tmpfs", "tmpfs"], "sys/fs"), (["--bind", outside.name], "dev")]
        for options, point in mounts:
            os.makedirs(os.path.join(root, point), exist_ok=True)
            subprocess.run(["mount", *options, os.path.join(root, point)], check=True)

        def mounted_under():
            with open("/proc/self/mounts") as table:
                return [line.split()[1] for line in table if line.split()[1].startswith(work + "/")]

        def unmount_what_is_left():
            for point in sorted(mounted_under(), reverse=True):
                subprocess.run(["umount", "-l", point])
            subprocess.run(["rm", "-rf", "--one-file-system", work])
        self.addCleanup(unmount_what_is_left)

        subprocess.run(["bash", "-c", f'. "{SCRIPTS}/debian-archive.sh" && remove_root_work "$1"', "-", work],
                       check=True)
        self.assertEqual(mounted_under(), [])
        self.assertFalse(os.path.exists(work))
        self.assertTrue(os.path.exists(os.path.join(outside.name, "precious")), "removed through a mount")


if __name__ == "__main__":
    unittest.main()
