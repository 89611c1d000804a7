"""Tools of the fault, many-node and security tests, on top of harness.py:
a door started through a wrapper (a file-size limit, an unprivileged user),
the checks of how a run ended, the ledger's fields, and the directory's
contents before and after."""

import csv
import io
import os
import re
import stat
import termios

import harness

# BBS software sends SIGKILL a few seconds after SIGHUP or SIGTERM; the door
# must be gone within two seconds (the sanitizer build is given more).
END_LIMIT = harness.scaled(2.0)

NOBODY = 65534

ERROR_LINE = re.compile(
    rb"Gatewright: ERROR # (?P<number> \d+|-\d+)  in Line(?: \d+|-\d+| [^\r\n]+?)  "
    rb"ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n")
# The line after the error's that names an order the ledger could not take.
ORDER_NOTE = re.compile(rb"Gatewright: order not recorded in the ledger: node \d+, [^\r\n]+\r\n")


def error_entry(log):
    """The error log's one entry (the error's line, and the line naming an
    order not recorded): the match of the error's line, or None."""
    m = ERROR_LINE.match(log)
    if m is None or (log[m.end():] and not ORDER_NOTE.fullmatch(log, m.end())):
        return None
    return m

LEDGER_FIELDS = 12


class WrappedDoor(harness.Door):
    """A door run through wrapper programs that exec it in their place (so the
    door keeps the process id, its signals and its exit code), e.g.
    ["prlimit", "--fsize=500", "--"] or the unprivileged user's setpriv."""

    def __init__(self, scratch, wrapper, **kwargs):
        super().__init__(scratch, **kwargs)
        self.wrapper = list(wrapper)

    def command(self):
        return self.wrapper + super().command()


def file_size_limit(limit):
    """The wrapper that sets RLIMIT_FSIZE (a write past `limit` bytes fails)."""
    return ["prlimit", "--fsize=%d" % limit, "--"]


def as_nobody():
    """The wrapper that runs the door as an unprivileged user: CI runs as root,
    for whom no permission bit counts. Start such a door with fake_time=False:
    the preloaded clock library would find its semaphore made by root."""
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"]


def require_nobody(test):
    """Skips a test that runs the door as the unprivileged user: only root
    can switch to it (CI runs as root)."""
    harness.require_tool(test, "setpriv")
    if os.geteuid() != 0:
        test.skipTest("running the door as uid %d needs root" % NOBODY)


def open_to_nobody(scratch, writable_dir):
    """Lets the unprivileged user into the scratch directory: the directory
    0755 (or 0777 when it may write there), every file readable."""
    os.chmod(scratch.path, 0o777 if writable_dir else 0o755)
    for name in os.listdir(scratch.path):
        path = scratch.file(name)
        # A link a test planted is left alone: chmod would change its target,
        # which may lie outside the scratch directory.
        if stat.S_ISREG(os.lstat(path).st_mode):
            os.chmod(path, 0o644)


def give_to_nobody(scratch, name, mode=0o644):
    path = scratch.file(name)
    if stat.S_ISLNK(os.lstat(path).st_mode):
        raise ValueError("give_to_nobody would change the target of the link " + path)
    os.chown(path, NOBODY, NOBODY, follow_symlinks=False)
    os.chmod(path, mode)


def snapshot(directory):
    """Every file under `directory` (relative path to bytes, or to ("link",
    target) for a symbolic link), the harness's own stderr capture left out."""
    files = {}
    for root, _, names in os.walk(directory):
        for n in names:
            path = os.path.join(root, n)
            rel = os.path.relpath(path, directory)
            if rel == ".door-stderr":
                continue
            if os.path.islink(path):
                files[rel] = ("link", os.readlink(path))
                continue
            with open(path, "rb") as f:
                files[rel] = f.read()
    return files


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def ledger_rows(data):
    """The ledger's lines, each parsed as the comma-separated quoted fields
    that the sysop's tools read (an unended last line is a row too)."""
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [next(csv.reader(io.StringIO(raw.decode("cp437")))) if raw else [] for raw in lines]


def intact_ledger_line(raw):
    """True for twelve quoted fields, no quote inside a field, nothing else."""
    return re.fullmatch(rb'"[^"\r\n]*"(,"[^"\r\n]*"){%d}' % (LEDGER_FIELDS - 1), raw) is not None


def assert_ended_by_carrier_loss(test, door, since, door_sys_after, ledger_before=b""):
    """Exit code 0 within END_LIMIT of `since`, DOOR.SYS written back, no
    ledger line and no notification, nothing in the error log."""
    test.assertEqual(door.wait_exit(END_LIMIT + 5.0), 0, door.describe())
    took = door.ended - since
    test.assertLess(took, END_LIMIT, "the door took %.2f s to end after the call was gone" % took)
    test.assertEqual(door.scratch.read("DOOR.SYS").decode("cp437"), door_sys_after.decode("cp437"))
    ledger = door.scratch.read("BBSTALLY.TLY") if door.scratch.exists("BBSTALLY.TLY") else b""
    test.assertEqual(ledger, ledger_before, "a ledger line for an order never processed")
    test.assertFalse(door.scratch.exists("lastcall.tly"), "a notification for no order")
    test.assertFalse(door.scratch.exists("GATEWR.ERR"), door.scratch.read("GATEWR.ERR")
                     if door.scratch.exists("GATEWR.ERR") else "")


def assert_console_restored(test, door):
    """The sysop's console terminal is back in the mode it had before the door."""
    if door.console_slave is None:
        return
    test.assertEqual(termios.tcgetattr(door.console_slave), door.console_initial_attrs,
                     "the console terminal was left in the door's mode")

