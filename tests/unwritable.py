"""Folders where writing a file fails, for the command-line tests: a full
disk, a missing folder, a read-only folder.  As root the full disk and the
read-only folder are small tmpfs mounts (a read-only permission does not
stop root); elsewhere the full disk cannot be made and is skipped, and the
read-only folder is one without write permission."""

import errno
import os
import shutil
import subprocess
import tempfile
import unittest

COLUMNS = ["full disk", "missing folder", "read-only folder"]


def _mount(test, folder, options):
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs",
                           folder], capture_output=True, text=True)
    if done.returncode != 0:
        raise unittest.SkipTest("cannot mount a tmpfs here: "
                                + done.stderr.strip())
    test.addCleanup(subprocess.run, ["umount", folder], check=True)


def _fill(folder):
    """Writes until the file system refuses a byte."""
    with open(os.path.join(folder, "fill"), "wb", buffering=0) as f:
        for size in (4096, 1):
            try:
                while True:
                    f.write(b"\0" * size)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise


def folder(test, column):
    """A folder for one column and the reason a write there fails; the
    folder's listing before the write, which it must keep."""
    base = tempfile.mkdtemp(prefix="unwritable_")
    test.addCleanup(shutil.rmtree, base)
    place = os.path.join(base, "place")
    if column == "missing folder":
        return place, os.strerror(errno.ENOENT)
    os.mkdir(place)
    if column == "full disk":
        if os.geteuid() != 0:
            raise unittest.SkipTest("a full disk is a small tmpfs, which "
                                    "only root can mount")
        _mount(test, place, "size=128k")  # room for a probe picture
        _fill(place)
        return place, os.strerror(errno.ENOSPC)
    if os.geteuid() == 0:
        _mount(test, place, "ro,size=64k")
        return place, os.strerror(errno.EROFS)
    os.chmod(place, 0o555)
    test.addCleanup(os.chmod, place, 0o755)
    return place, os.strerror(errno.EACCES)


def listing(place):
    return sorted(os.listdir(place)) if os.path.isdir(place) else None
