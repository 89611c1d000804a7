"""Drives the real `tallimar` binary for end-to-end tests.

The caller sits on a pseudo-terminal in FOSSIL mode ("/FD"): the door runs in
its own session with the pty slave as controlling terminal, standard input and
standard output, as BBS software starts a native door. The caller's bytes are
decoded as CP437 and rendered by pyte, an independent terminal emulator, so a
test reads the caller's screen as text rows. Nothing here sleeps for a fixed
time: every wait is select() on the descriptors against a deadline.
"""

import datetime
import fcntl
import glob
import os
import re
import select
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import pyte

# The wall clock the door sees wherever a check includes the clock. faketime
# starts the clock there when the door starts and lets it run on.
FAKE_START = datetime.datetime(2026, 12, 22, 12, 0, 0)
FAKE_START_TEXT = FAKE_START.strftime("%Y-%m-%d %H:%M:%S")
FAKE_DATE_TEXT = FAKE_START.strftime("%m-%d-%Y")

EXAMPLE_FILES = ("tallimar.cfg", "tallimar.scr", "subscrib.lst", "DOOR.SYS")

# The folder a door keeps its temporaries in, beside the files they become.
TEMPORARIES = ".temporaries"


def names(folder):
    """The names in `folder`, its folder of temporaries left out while it is
    empty (a temporary left in it is a name of its own, so still seen)."""
    found = []
    for n in os.listdir(folder):
        if n == TEMPORARIES and os.path.isdir(os.path.join(folder, n)):
            found += [os.path.join(n, t) for t in os.listdir(os.path.join(folder, n))]
        else:
            found.append(n)
    return found

CSI = "\x1b["

# The texts that end a caller's last screen: the order's outcome, the
# farewell's last line, the line of a fatal error. The door holds that screen
# for 3 s before it exits unless a key comes; the harness presses one, as a
# caller who has read it would, so a finished run costs no hold.
LAST_SCREEN_TEXTS = (
    "Your order has been recorded. Thank you!",
    "Your order was NOT recorded. The sysop has been told.",
    "Your order is recorded; the sysop is told of a fault.",
    "reloads.",
    "The door cannot go on; the sysop has been told.",
)
HOLD_KEY = b" "


def sanitized():
    """True under the AddressSanitizer build, which runs several times slower."""
    return os.environ.get("TALLIMAR_SANITIZE", "").upper() in ("ON", "1", "TRUE", "YES")


def scaled(seconds):
    """A deadline, longer under the sanitizer build."""
    return seconds * (4 if sanitized() else 1)


def binary():
    path = os.environ.get("TALLIMAR_BIN")
    if not path:
        raise RuntimeError("TALLIMAR_BIN is not set: point it at the built tallimar binary")
    if not os.access(path, os.X_OK):
        raise RuntimeError("TALLIMAR_BIN=%s is not an executable file" % path)
    return path


def source_dir():
    path = os.environ.get("TALLIMAR_SOURCE_DIR")
    if not path:
        path = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    return path


def examples_dir():
    return os.path.join(source_dir(), "examples")


def faketime_library():
    """Path of libfaketime, or None when Debian's faketime is not installed."""
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")) + \
        sorted(glob.glob("/usr/lib/faketime/libfaketime.so.1"))
    return found[0] if found else None


def faketime_preload():
    """LD_PRELOAD for a door under faketime: its library, and the shim that
    lets its clock reach the hardened door's fortified polls (when built)."""
    shim = os.environ.get("TALLIMAR_FORTIFY_SHIM")
    return faketime_library() + (":" + shim if shim and os.path.exists(shim) else "")


def sweep_stale_faketime_memory():
    """Removes the shared-memory files libfaketime left behind for processes
    that are gone. It makes them named by the process id and removes them only
    at a normal exit, so every door a test killed leaves a pair behind; a
    later door that is given the same process id then fails to start."""
    try:
        names = os.listdir("/dev/shm")
    except OSError:
        return
    for name in names:
        for prefix in ("faketime_shm_", "sem.faketime_sem_"):
            pid = name[len(prefix):]
            if not name.startswith(prefix) or not pid.isdigit():
                continue
            try:
                os.kill(int(pid), 0)
            except ProcessLookupError:
                try:
                    os.unlink(os.path.join("/dev/shm", name))
                except OSError:
                    pass
            except OSError:
                pass  # alive, another user's


def require_tool(test, name):
    """Skips the test (not fails) when a needed program is not installed."""
    if shutil.which(name) is None:
        test.skipTest("%s is not installed; install the Debian package that provides it" % name)


def require_examples(test, *names):
    for name in names or EXAMPLE_FILES:
        if not os.path.exists(os.path.join(examples_dir(), name)):
            test.fail("example file examples/%s is missing" % name)


def dos_lines(data):
    """Splits a text file the way the door reads one: CR LF, LF or a lone CR
    end a line, CR CR LF is one line end, a trailing Ctrl-Z is ignored."""
    if data.endswith(b"\x1a"):
        data = data[:-1]
    data = data.replace(b"\r\r\n", b"\n").replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def crlf(lines):
    """The bytes of a text file the door writes: every line ended by CR LF."""
    return b"".join(line + b"\r\n" for line in lines)


def remove_tree(path):
    """Removes a scratch tree without following a symbolic link anywhere:
    only this account's directories inside it are made writable first (a
    test may have closed them), never what a link planted there leads to."""
    for root, dirs, _ in os.walk(path, topdown=True, followlinks=False):
        for name in dirs:
            sub = os.path.join(root, name)
            st = os.lstat(sub)
            if stat.S_ISDIR(st.st_mode) and st.st_uid == os.geteuid():
                os.chmod(sub, 0o700)
    shutil.rmtree(path, ignore_errors=True)


class Scratch:
    """A scratch directory holding copies of the example files."""

    def __init__(self, copy=EXAMPLE_FILES):
        self.path = tempfile.mkdtemp(prefix="tallimar-e2e-")
        for name in copy:
            shutil.copyfile(os.path.join(examples_dir(), name), self.file(name))

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        with open(self.file(name), "wb") as f:
            f.write(data)

    def exists(self, name):
        return os.path.exists(self.file(name))

    def remove(self, name):
        os.remove(self.file(name))

    def listing(self):
        return sorted(names(self.path))

    def set_config_line(self, number, text, name="tallimar.cfg"):
        """Replaces line `number` (from 1) of the configuration file."""
        lines = dos_lines(self.read(name))
        lines[number - 1] = text.encode("cp437")
        self.write(name, crlf(lines))

    def cleanup(self):
        if os.environ.get("TALLIMAR_E2E_KEEP"):
            print("kept scratch directory", self.path)
            return
        remove_tree(self.path)


class RecordingScreen(pyte.Screen):
    """A pyte screen that keeps what it showed before each full clear, and
    collects the terminal's answers (the cursor-position report)."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.answers = []
        self.earlier = []

    def write_process_input(self, data):
        self.answers.append(data)

    def erase_in_display(self, how=0, *args, **kwargs):
        if how in (2, 3):
            self.earlier.append(list(self.display))
        super().erase_in_display(how, *args, **kwargs)

    def reset(self):
        if hasattr(self, "earlier"):
            self.earlier.append(list(self.display))
        super().reset()


class Terminal:
    """One side of a pseudo-terminal as a user sees it: the bytes that came,
    and the screen pyte renders from them."""

    def __init__(self, master, encoding, answer_cpr, rows=25):
        self.master = master
        self.encoding = encoding
        self.answer_cpr = answer_cpr
        self.raw = bytearray()
        self.screen = RecordingScreen(80, rows)
        self.stream = pyte.Stream(self.screen)
        self.decoder_tail = b""
        self.closed = False
        self.cpr_requests = 0
        # Every byte this side has typed, keys and answers alike: what the
        # program on the other side has to read.
        self.written = 0

    def feed(self, data):
        self.raw += data
        if self.encoding == "cp437":
            text = data.decode("cp437")
        else:
            data = self.decoder_tail + data
            # Keep an incomplete UTF-8 sequence for the next read.
            cut = len(data)
            for back in range(1, min(4, len(data)) + 1):
                byte = data[-back]
                if byte & 0xC0 == 0x80:
                    continue
                if byte >= 0xC0:
                    need = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                    if back < need:
                        cut = len(data) - back
                break
            self.decoder_tail = data[cut:]
            text = data[:cut].decode("utf-8", errors="replace")
        self.stream.feed(text)
        answers, self.screen.answers = self.screen.answers, []
        for answer in answers:
            if answer.endswith("R"):
                self.cpr_requests += 1
                if not self.answer_cpr:
                    continue
            if self.master is not None and not self.closed:
                try:
                    self.written += os.write(self.master, answer.encode("ascii"))
                except OSError:
                    pass

    def rows(self):
        return list(self.screen.display)

    def row(self, n):
        """Text of screen row n (from 1), 80 characters."""
        return self.screen.display[n - 1]

    def text_at(self, row, col, length):
        """`length` characters from row, column (both from 1)."""
        return self.row(row)[col - 1:col - 1 + length]

    def cell(self, row, col):
        return self.screen.buffer[row - 1][col - 1]

    def cursor(self):
        """Cursor (row, column), both from 1."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def shows(self, text):
        return any(text in line for line in self.screen.display)

    def ever_showed(self, text):
        return self.shows(text) or any(text in line for shot in self.screen.earlier for line in shot)

    def dump(self):
        return "\n".join("%2d|%s|" % (i + 1, line) for i, line in enumerate(self.screen.display))


class DoorTimeout(AssertionError):
    pass


class Door:
    """One run of the door with a caller on a pseudo-terminal.

    args are the words after the program name. With fake_time the door runs
    under faketime from FAKE_START. With console a second pty is the sysop's
    console (GATEWRIGHT_CONSOLE names its slave), else GATEWRIGHT_CONSOLE=none.
    With end_hold (the default) a key ends the hold of the caller's last
    screen once it is in; stderr_to_caller puts standard error on the
    caller's pty, as some boards do.
    """

    def __init__(self, scratch, args=("tallimar.cfg", "/FD"), env=None, fake_time=True,
                 console=False, answer_cpr=True, fossil_stdio=True, caller_encoding="cp437",
                 console_rows=25, end_hold=True, stderr_to_caller=False):
        self.scratch = scratch
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.fake_time = fake_time
        self.want_console = console
        self.answer_cpr = answer_cpr
        self.caller_encoding = caller_encoding
        self.console_rows = console_rows
        self.end_hold = end_hold
        self.stderr_to_caller = stderr_to_caller
        self.hold_ended = False
        self.proc = None
        self.caller = None
        self.console = None
        self.console_slave = None
        self.console_slave_path = None
        self.started = None
        self.ended = None
        self.exit_code = None
        self.stderr_path = os.path.join(scratch.path, ".door-stderr")
        self.started_fake = FAKE_START if fake_time else None

    # -- start and stop ------------------------------------------------------

    def command(self):
        return [binary()] + self.args

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("GATEWRIGHT_") and not k.startswith("FAKETIME")}
        env["TZ"] = "UTC"
        env["TERM"] = "xterm"
        env["GATEWRIGHT_CONSOLE"] = self.console_slave_path or "none"
        # faketime preloads its library in front of the sanitizer runtime.
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
        if self.fake_time:
            # The library of Debian's faketime is preloaded directly: its
            # wrapper program would run the door as its own child, so signals
            # and the exit code would reach the wrapper instead of the door.
            env["LD_PRELOAD"] = faketime_preload()
            env["FAKETIME"] = "@" + FAKE_START_TEXT
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        env.update(self.extra_env)
        return env

    def start(self):
        if self.fake_time and faketime_library() is None:
            raise unittest.SkipTest("libfaketime is not installed (Debian package faketime)")
        if self.fake_time:
            sweep_stale_faketime_memory()
        master, slave = os.openpty()
        self.caller = Terminal(master, self.caller_encoding, self.answer_cpr)
        if self.want_console:
            cmaster, cslave = os.openpty()
            fcntl.ioctl(cmaster, termios.TIOCSWINSZ, struct.pack("HHHH", self.console_rows, 80, 0, 0))
            self.console = Terminal(cmaster, "utf-8", True, rows=self.console_rows)
            self.console_slave = cslave
            self.console_slave_path = os.ttyname(cslave)
            self.console_initial_attrs = termios.tcgetattr(cslave)
        stderr = open(self.stderr_path, "wb")

        def become_controlled():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.started = time.monotonic()
        try:
            self.proc = subprocess.Popen(
                self.command(), stdin=slave, stdout=slave,
                stderr=slave if self.stderr_to_caller else stderr,
                cwd=self.scratch.path, env=self.environment(),
                start_new_session=True, preexec_fn=become_controlled, close_fds=True)
        finally:
            os.close(slave)
            stderr.close()
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        for term in (self.caller, self.console):
            if term is not None and not term.closed:
                term.closed = True
                os.close(term.master)
        if self.console_slave is not None:
            os.close(self.console_slave)
            self.console_slave = None

    # -- the event pump ------------------------------------------------------

    def _terminals(self):
        return [t for t in (self.caller, self.console) if t is not None and not t.closed]

    def run_beside(self, others):
        """Doors that run at the same time: every wait of one also reads the
        others' terminals, so each gets its cursor report answered at once."""
        self.siblings = [d for d in others if d is not self]

    def pump(self, timeout):
        """Reads whatever arrives within `timeout` seconds (returns at the
        first read). Returns True when something was read for this door."""
        doors = [self] + getattr(self, "siblings", [])
        fds = {t.master: (d, t) for d in doors for t in d._terminals()
               if not getattr(t, "eof", False)}
        if not any(d is self for d, _ in fds.values()):
            if self.proc is not None and self.exit_code is None:
                try:
                    self.proc.wait(timeout=max(0.0, timeout))
                except subprocess.TimeoutExpired:
                    pass
            timeout = 0.0
        got = False
        if fds:
            ready, _, _ = select.select(list(fds), [], [], max(0.0, timeout))
            for fd in ready:
                door, term = fds[fd]
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if data:
                    term.feed(data)
                    got = got or door is self
                else:
                    term.eof = True
        for door in doors:
            door.end_last_screen_hold()
            door._reap()
        return got

    def _reap(self):
        if self.proc is not None and self.exit_code is None:
            code = self.proc.poll()
            if code is not None:
                self.exit_code = code
                self.ended = time.monotonic()

    def wait_for(self, predicate, timeout=5.0, what="the condition"):
        """Pumps until predicate() holds, or fails showing the caller's screen."""
        deadline = time.monotonic() + scaled(timeout)
        while True:
            if predicate():
                return
            if self.exit_code is not None and self._caller_drained():
                raise DoorTimeout("the door ended (exit code %s) before %s\n%s"
                                  % (self.exit_code, what, self.describe()))
            now = time.monotonic()
            if now >= deadline:
                raise DoorTimeout("timed out after %.1f s waiting for %s\n%s"
                                  % (scaled(timeout), what, self.describe()))
            self.pump(min(0.2, deadline - now))

    def _caller_drained(self):
        c = self.caller
        return c is None or c.closed or getattr(c, "eof", False)

    def wait_for_text(self, text, timeout=5.0):
        self.wait_for(lambda: self.caller.shows(text), timeout, repr(text) + " on the caller's screen")

    def wait_for_at(self, row, col, text, timeout=5.0):
        self.wait_for(lambda: self.caller.text_at(row, col, len(text)) == text, timeout,
                      "%r at row %d, column %d" % (text, row, col))

    def wait_for_cursor(self, row, col, timeout=5.0):
        self.wait_for(lambda: self.caller.cursor() == (row, col), timeout,
                      "the caller's cursor at row %d, column %d" % (row, col))

    def wait_for_console(self, text, timeout=5.0):
        self.wait_for(lambda: self.console.ever_showed(text), timeout,
                      repr(text) + " on the console")

    # The system calls the door's one wait blocks in (poll, and ppoll where
    # a libc routes poll through it), by machine; each takes the pollfd array
    # as its first argument and its length as the second.
    WAIT_SYSCALLS = {"x86_64": {"7", "271"}, "aarch64": {"73"}}

    def polled(self):
        """(descriptor, events) of each descriptor the door is blocked
        polling for, or None when it is not blocked in poll."""
        if self.proc is None or self.exit_code is not None:
            return None
        try:
            with open("/proc/%d/syscall" % self.proc.pid) as f:
                fields = f.read().split()
            if fields[0] not in self.WAIT_SYSCALLS.get(os.uname().machine, set()):
                return None
            fds, count = int(fields[1], 16), int(fields[2], 16)
            with open("/proc/%d/mem" % self.proc.pid, "rb") as mem:
                mem.seek(fds)
                table = mem.read(8 * count)
        except (OSError, IndexError, ValueError):
            return None
        return [struct.unpack_from("=ihh", table, 8 * i)[:2] for i in range(count)]

    def poll_events(self):
        """The events of each descriptor the door is blocked polling for, or
        None when it is not blocked in poll."""
        polled = self.polled()
        return None if polled is None else [events for _, events in polled]

    def in_its_wait(self):
        """True while the door is blocked in its waiter's poll for input, a
        signal or a deadline: it has done all it was given. A poll that also
        waits for a descriptor to take output (POLLOUT) is a send held up or
        a connect under way, not this state; nor is the lock wait's, which
        watches only the eventfd its waiting thread answers on."""
        polled = self.polled()
        if polled is None or any(events & select.POLLOUT for _, events in polled):
            return False
        return not all(self._is_eventfd(fd) for fd, _ in polled)

    def _is_eventfd(self, fd):
        try:
            return os.readlink("/proc/%d/fd/%d" % (self.proc.pid, fd)) == "anon_inode:[eventfd]"
        except OSError:
            return False

    def in_poll_to_send(self):
        """True while the door is blocked until a descriptor can take output:
        a send held up, or a connect that has not completed."""
        events = self.poll_events()
        return events is not None and any(e & select.POLLOUT for e in events)

    # fcntl, by machine: the lock waits block in it.
    LOCK_SYSCALLS = {"x86_64": {"72"}, "aarch64": {"25"}}

    def in_lock_wait(self):
        """True while the door is blocked waiting for a file lock: one of its
        threads (the lock wait's own) is blocked in fcntl."""
        if self.proc is None or self.exit_code is not None:
            return False
        locking = self.LOCK_SYSCALLS.get(os.uname().machine, set())
        tasks = "/proc/%d/task" % self.proc.pid
        try:
            names = os.listdir(tasks)
        except OSError:
            return False
        for task in names:
            try:
                with open("%s/%s/syscall" % (tasks, task)) as f:
                    if f.read().split()[0] in locking:
                        return True
            except (OSError, IndexError):
                continue
        return False

    def wait_in_its_wait(self, what, timeout=5.0):
        """Reads the door's output until the door waits (see in_its_wait),
        then what it sent before it began to wait."""
        self.wait_for(self.in_its_wait, timeout, what)
        self.drain()

    def drain(self):
        """Reads what the door's terminals hold now, without waiting."""
        while self._terminals() and self.pump(0):
            pass

    def bytes_read(self):
        """The bytes the door has read so far, files and terminals alike
        (rchar of /proc/PID/io), or None once it has ended."""
        if self.proc is None or self.exit_code is not None:
            return None
        try:
            with open("/proc/%d/io" % self.proc.pid) as f:
                for line in f:
                    if line.startswith("rchar:"):
                        return int(line.split()[1])
        except (OSError, ValueError):
            pass
        return None

    def took_keys(self):
        """True once the door has read every byte the caller typed since the
        last send (cursor reports included) and is back in its wait: it has
        done all those keys ask. At a question the door reads nothing else,
        so its read count grows by the caller's bytes alone until then."""
        mark = getattr(self, "read_mark", None)
        done = self.bytes_read()
        if mark is None or done is None:
            return False
        typed = self.caller.written - self.written_mark
        return done >= mark + typed and self.in_its_wait()

    def holds_console(self):
        """True while the door has a descriptor open on the console's
        terminal (read from /proc/PID/fd)."""
        if self.proc is None or self.exit_code is not None or not self.console_slave_path:
            return False
        folder = "/proc/%d/fd" % self.proc.pid
        try:
            names = os.listdir(folder)
        except OSError:
            return False
        for name in names:
            try:
                if os.readlink(os.path.join(folder, name)) == self.console_slave_path:
                    return True
            except OSError:
                pass
        return False

    def wait_took_keys(self, what, timeout=5.0):
        """Waits until the door has taken the keys of the last send (see
        took_keys), then reads what it sent for them."""
        self.wait_for(self.took_keys, timeout, "the door to take " + what)
        self.drain()

    def wait_exit(self, timeout=10.0):
        """Waits for the door to end, reading its output meanwhile."""
        deadline = time.monotonic() + scaled(timeout)
        while self.exit_code is None:
            now = time.monotonic()
            if now >= deadline:
                raise DoorTimeout("the door did not end within %.1f s\n%s"
                                  % (scaled(timeout), self.describe()))
            if self._terminals() and any(not getattr(t, "eof", False) for t in self._terminals()):
                self.pump(min(0.1, deadline - now))
            else:
                try:
                    self.proc.wait(timeout=min(0.1, deadline - now))
                except subprocess.TimeoutExpired:
                    pass
                self._reap()
        # Take what is still buffered on the caller's side.
        while self._terminals() and self.pump(0):
            pass
        return self.exit_code

    def shows_last_screen(self):
        """True once the caller's last screen (outcome, farewell, fatal-error
        line) has come."""
        c = self.caller
        if c is None:
            return False
        seen = bytes(c.raw[-65536:]).decode("cp437", errors="replace")
        return any(text in seen or c.shows(text) for text in LAST_SCREEN_TEXTS)

    def end_last_screen_hold(self):
        """Presses a key once the last screen is in, as a caller who has read
        it would, so the door does not hold it for its 3 s."""
        if not self.end_hold or self.hold_ended or self.caller is None or self.caller.closed:
            return
        if self.shows_last_screen():
            self.hold_ended = True
            try:
                self.caller.written += os.write(self.caller.master, HOLD_KEY)
            except OSError:
                pass

    # -- input ---------------------------------------------------------------

    def send(self, keys):
        """Types keys as the caller (text is sent as CP437)."""
        if isinstance(keys, str):
            keys = keys.encode("cp437")
        self.sent_mark = len(self.caller.raw)
        self.read_mark = self.bytes_read()
        self.written_mark = self.caller.written
        self.caller.written += os.write(self.caller.master, keys)

    def wait_prompt(self, row, col, text, timeout=5.0, fresh=None):
        """Waits until `text` stands at row, column and its bytes (or the
        bytes `fresh`, for a text split by colour codes) came after the
        caller's last keys, so a question asked again is not taken for the
        one still on the screen."""
        head = (fresh if fresh is not None else text).encode("cp437")
        mark = getattr(self, "sent_mark", 0)
        self.wait_for(lambda: head in self.caller.raw[mark:]
                      and self.caller.text_at(row, col, len(text)) == text,
                      timeout, "%r at row %d, column %d" % (text, row, col))

    def console_send(self, keys):
        """Types keys on the sysop's console terminal."""
        if isinstance(keys, str):
            keys = keys.encode("utf-8")
        os.write(self.console.master, keys)

    def hang_up(self):
        """The caller hangs up: the pty master closes, the door's session
        gets SIGHUP and its reads end."""
        self.hang_up_at = time.monotonic()
        self.caller.closed = True
        os.close(self.caller.master)

    def signal(self, signo):
        self.signal_at = time.monotonic()
        os.kill(self.proc.pid, signo)

    # -- results -------------------------------------------------------------

    def wall_time(self):
        return (self.ended or time.monotonic()) - self.started

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def fake_now_window(self, slack=1.0):
        """The fake wall-clock times that the door can have seen so far: from
        its start to now, with a little slack for faketime's own start."""
        elapsed = time.monotonic() - self.started
        first = FAKE_START
        last = FAKE_START + datetime.timedelta(seconds=elapsed + slack)
        return first, last

    def describe(self):
        parts = ["--- caller's screen (cursor %s) ---" % (self.caller.cursor(),), self.caller.dump()]
        if self.console is not None:
            parts += ["--- console ---", self.console.dump()]
        err = self.stderr()
        if err:
            parts += ["--- door's stderr ---", err[-2000:]]
        if self.exit_code is not None:
            parts.append("--- exit code %s ---" % self.exit_code)
        return "\n".join(parts)


def clock_texts(first, last):
    """Every HH:MM:SS text between two datetimes, both included."""
    texts = []
    t = first.replace(microsecond=0)
    while t <= last:
        texts.append(t.strftime("%H:%M:%S"))
        t += datetime.timedelta(seconds=1)
    return texts


# -- the colour-code language, for the visible text of screen lines --------

CODE_CHARS = "@^|{}~`"


def visible_text(text):
    """The text that a line with colour codes shows: modifiers ("*", "%")
    go together with the opening code character they stand before, and each
    pair of a code character loses both of its characters."""
    plain = text
    if "*" in plain or "%" in plain:
        starts = [p for p in (plain.find("*"), plain.find("%")) if p >= 0]
        p = min(starts) if len(starts) == 2 else 0
        length = len(plain)
        while p < length:
            if plain[p:p + 2] in ("%*", "*%") and p + 2 < len(plain) and plain[p + 2] in CODE_CHARS:
                plain = plain[:p] + plain[p + 3:]
            if p + 1 < len(plain) and plain[p] in "*%" and plain[p + 1] in CODE_CHARS:
                plain = plain[:p] + plain[p + 2:]
            p += 1
    # Pair removal follows the scan of the coloured form, which goes on inside
    # each pair after its opening character.
    work = text
    s = 0
    while True:
        positions = [i for i in range(s, len(work)) if work[i] in CODE_CHARS]
        if not positions:
            break
        start = positions[0]
        ch = work[start]
        end = work.find(ch, start + 1)
        if end < 0:
            s = start + 1
            continue
        for _ in range(2):
            k = plain.find(ch)
            if k >= 0:
                plain = plain[:k] + plain[k + 1:]
        head = work[:start]
        if head.endswith(("%*", "*%")):
            head = head[:-2]
        elif head.endswith(("*", "%")):
            head = head[:-1]
        # Markers that cannot be code characters keep the remaining text's
        # positions apart, as the inserted colour sequences do.
        work = head + "\0" + work[start + 1:end] + "\0" + work[end + 1:]
        s = len(head) + 1
    return plain


def centred_column(visible):
    """Column (from 1) at which a centred line starts."""
    gap = 80 - len(visible)
    if len(visible) > 80:
        return None
    return gap // 2 if gap >= 2 else 1


NUMBER_RE = re.compile(r"^\s*([+-]?)(\d*)(?:\.(\d*))?")


def numeric_value(text):
    """The numeric value of a text: leading blanks skipped, an optional sign
    and digits with an optional fraction, no digits 0, rounded half to even."""
    m = NUMBER_RE.match(text)
    sign, whole, frac = m.group(1), m.group(2), m.group(3)
    if not whole and not frac:
        return 0
    value = float((whole or "0") + "." + (frac or "0"))
    value = round(value)
    return -value if sign == "-" else value


def overlay(rows, row, col, text):
    """Writes text into a list of 80-column rows at row, column (from 1)."""
    line = rows[row - 1]
    rows[row - 1] = (line[:col - 1] + text + line[col - 1 + len(text):])[:80]


class DoorTestCase(unittest.TestCase):
    """A test with a scratch directory of example files and door runs that
    are ended and cleaned up whatever the test's outcome."""

    examples = EXAMPLE_FILES

    def setUp(self):
        for name in self.examples:
            if not os.path.exists(os.path.join(examples_dir(), name)):
                self.fail("example file examples/%s is missing" % name)
        self.scratch = Scratch(self.examples)
        self.addCleanup(self.scratch.cleanup)

    def door(self, **kwargs):
        door = Door(self.scratch, **kwargs)
        self.addCleanup(door.close)
        return door.start()
