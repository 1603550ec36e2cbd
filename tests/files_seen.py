"""Files as the command-line tests see them from outside a running command:
an entry as soon as it appears, and a file's bytes."""

import os
import time


def wait_for_entry(folder, prefix, timeout=300):
    """The first entry of the folder whose name starts with the prefix, as
    soon as it appears."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for name in os.listdir(folder):
            if name.startswith(prefix):
                return os.path.join(folder, name)
        time.sleep(0.0005)
    raise AssertionError("no " + prefix + "* in " + folder)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
