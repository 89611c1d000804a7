"""Helpers for the install, DOOR32.SYS, telnet and picture checks: a caller
on a socket instead of a pseudo-terminal, a telnet-speaking view of the
caller's bytes, the example DOOR32.SYS with its first lines changed, a door
run in another directory (an installed one), and the two screens of a
scripted order for the pictures."""

import contextlib
import os
import shutil
import signal
import socket
import subprocess
import time

import harness
from caller import Caller, card_lengths
from order_model import READY_Q, Examples, Order

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
OPT_ECHO, OPT_SGA = 1, 3


def door32_lines():
    """The example DOOR32.SYS as a list of text lines."""
    path = os.path.join(harness.examples_dir(), "dropfiles", "door32", "DOOR32.SYS")
    with open(path, "rb") as f:
        return [line.decode("cp437") for line in harness.dos_lines(f.read())]


def door32_bytes(comm_type, handle, line_end="\n"):
    """The example DOOR32.SYS with its comm type and handle lines replaced,
    every line ended by `line_end` (a bare LF by default, as Linux BBS software
    writes it)."""
    lines = door32_lines()
    lines[0] = str(comm_type)
    lines[1] = str(handle)
    return "".join(line + line_end for line in lines).encode("cp437")


def use_drop_file(scratch, config_name):
    """Makes line 1 of the scratch configuration name the drop file."""
    scratch.set_config_line(1, config_name)


# -- a caller on a socket ----------------------------------------------------

class TelnetView(harness.Terminal):
    """The caller's side of a raw telnet connection: keeps the bytes as they
    came over the wire, takes out the door's telnet commands (kept in
    `commands`) and undoubles 0xFF before the screen sees the bytes."""

    def __init__(self, master):
        super().__init__(master, "cp437", True)
        self.wire = bytearray()
        self.commands = []
        self._pending = b""

    def feed(self, data):
        self.wire += data
        data = self._pending + data
        self._pending = b""
        out = bytearray()
        i = 0
        while i < len(data):
            b = data[i]
            if b != IAC:
                out.append(b)
                i += 1
                continue
            if i + 1 >= len(data):
                self._pending = data[i:]
                break
            verb = data[i + 1]
            if verb == IAC:
                out.append(IAC)
                i += 2
            elif verb in (DO, DONT, WILL, WONT):
                if i + 2 >= len(data):
                    self._pending = data[i:]
                    break
                self.commands.append(bytes(data[i:i + 3]))
                i += 3
            elif verb == SB:
                end = data.find(bytes([IAC, SE]), i + 2)
                if end < 0:
                    self._pending = data[i:]
                    break
                self.commands.append(bytes(data[i:end + 2]))
                i = end + 2
            else:
                self.commands.append(bytes(data[i:i + 2]))
                i += 2
        if out:
            super().feed(bytes(out))


class SocketDoor(harness.Door):
    """The door with its caller on one end of a socket that the test opens:
    the other end is inherited by the door under its own descriptor number,
    which the test writes into DOOR32.SYS. Standard input is /dev/null and
    standard output a file, which must stay empty.

    kind "unix" makes a socketpair, "tcp" a loopback TCP connection."""

    def __init__(self, scratch, args=("tallimar.cfg",), kind="unix", telnet=False, **kwargs):
        super().__init__(scratch, args=args, **kwargs)
        self.kind = kind
        self.telnet = telnet
        self.door_end = None
        self.caller_end = None
        self.stdout_path = os.path.join(scratch.path, ".door-stdout")
        self._open_socket()

    def _open_socket(self):
        if self.kind == "unix":
            a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        else:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            a = socket.create_connection(listener.getsockname())
            b, _ = listener.accept()
            listener.close()
        self.caller_end, self.door_end = a, b

    @property
    def handle(self):
        """The descriptor number under which the door inherits its end."""
        return self.door_end.fileno()

    def start(self):
        if self.fake_time and harness.faketime_library() is None:
            raise harness.unittest.SkipTest("libfaketime is not installed (Debian package faketime)")
        if self.fake_time:
            harness.sweep_stale_faketime_memory()
        fd = self.caller_end.detach()
        self.caller = TelnetView(fd) if self.telnet else harness.Terminal(fd, "cp437", self.answer_cpr)
        stderr = open(self.stderr_path, "wb")
        stdout = open(self.stdout_path, "wb")
        self.started = time.monotonic()
        try:
            self.proc = subprocess.Popen(
                self.command(), stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                cwd=self.scratch.path, env=self.environment(), start_new_session=True,
                close_fds=True, pass_fds=(self.handle,))
        finally:
            self.door_end.close()
            stderr.close()
            stdout.close()
        return self

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read()


@contextlib.contextmanager
def popen_adding(**extra):
    """Every process started meanwhile gets these Popen arguments too (how a
    harness door is given descriptors or a directory it does not choose)."""
    real = subprocess.Popen

    def popen(*args, **kwargs):
        kwargs.update(extra)
        return real(*args, **kwargs)

    subprocess.Popen = popen
    try:
        yield
    finally:
        subprocess.Popen = real


class FdDoor(harness.Door):
    """A harness door (caller on a pseudo-terminal as standard input and
    output) that also inherits the descriptors `pass_fds` under their own
    numbers."""

    def __init__(self, scratch, pass_fds=(), **kwargs):
        super().__init__(scratch, **kwargs)
        self.pass_fds = tuple(pass_fds)

    def start(self):
        with popen_adding(pass_fds=self.pass_fds):
            return super().start()

    def local_view(self):
        """For a local call: the console and the standard-input pty swap
        places, so the caller helpers read the local screen and type on the
        sysop's keyboard, and `console` is the unused standard input."""
        self.caller, self.console = self.console, self.caller
        self.screen_only = True
        return self

    def wait_prompt(self, row, col, text, timeout=5.0, fresh=None):
        if not getattr(self, "screen_only", False):
            return super().wait_prompt(row, col, text, timeout, fresh)
        # The console's renderer sends only the cells that changed, so the
        # question's text need not come as one run of bytes: wait for it on
        # the screen, after something came since the last keys.
        mark = getattr(self, "sent_mark", 0)
        self.wait_for(lambda: len(self.caller.raw) > mark
                      and self.caller.text_at(row, col, len(text)) == text,
                      timeout, "%r at row %d, column %d" % (text, row, col))


# -- a door run in another directory -------------------------------------------

class DoorIn(harness.Door):
    """A harness door run from a given program, e.g. an installed one."""

    def __init__(self, scratch, program, **kwargs):
        super().__init__(scratch, **kwargs)
        self.program = program

    def command(self):
        return [self.program] + self.args


def place_order(door, examples, order):
    """Answers every question of a whole order and processes it."""
    caller = Caller(door)
    caller.through_review(order, examples)
    caller.review("y")
    caller.affirm("y")
    caller.process("p")


# -- background processes the tests start --------------------------------------

class Background:
    """A process group started by a test and ended by its id."""

    def __init__(self, argv, env=None, cwd=None, log=None):
        self.log = open(log, "wb") if log else subprocess.DEVNULL
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log, start_new_session=True)

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        # The group's other members (a listener's doors) end on the same
        # signal but after its leader: waited for too, so nothing they write
        # back lands in a directory the test is removing.
        # Bounded: a zombie no one reaps would count as alive for ever.
        start = time.monotonic()
        killed = False
        while group_alive(self.proc.pid) and time.monotonic() - start < 10.0:
            if not killed and time.monotonic() - start > 5.0:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(self.proc.pid, signal.SIGKILL)
                killed = True
            time.sleep(0.01)
        if self.log is not subprocess.DEVNULL:
            self.log.close()


def group_alive(pgid):
    """Whether any process of the group is still there (a zombie counts
    until its parent reaps it; the listener's children are reaped by init)."""
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, proc, timeout=5.0):
    """Waits until a socket listens on the loopback port, without connecting
    to it (a connection would start a session of its own)."""
    want = ":%04X" % port
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise AssertionError("the listener ended with exit code %s" % proc.returncode)
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(want) and fields[3] == "0A":
                    return
        time.sleep(0.05)
    raise AssertionError("nothing listens on port %d" % port)


class TelnetSocketCaller(harness.Door):
    """A caller who connects to a listening door over loopback TCP and sees
    the bytes through a TelnetView. There is no door process of our own: the
    call ends when the connection does."""

    def __init__(self, scratch, port):
        super().__init__(scratch, fake_time=False)
        self.port = port

    def start(self):
        sock = socket.create_connection(("127.0.0.1", self.port))
        self.caller = TelnetView(sock.detach())
        self.started = time.monotonic()
        return self

    def wait_closed(self, timeout=10.0):
        self.wait_for(lambda: getattr(self.caller, "eof", False), timeout,
                      "the door to close the connection")


# -- the screens for the pictures -----------------------------------------------

def capture_screens():
    """Runs a scripted order in a scratch directory and returns the caller's
    screen (pyte's cells) at the welcome question and on the filled order form
    just before the order is processed."""
    scratch = harness.Scratch()
    door = harness.Door(scratch)
    try:
        door.start()
        examples = Examples(scratch.path)
        caller = Caller(door)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_in_its_wait("the door waiting for the first answer")
        welcome = snapshot(door.caller)
        order = Order(name="alex tester", street="1 harbour road", city="port quill",
                      state="ca", zip_code="90000", country="usa", month="11", year="29")
        c = caller
        door.send("y")
        c.card(order.card, order.visa_digits)
        c.item(order.item, examples.items[0].list_line(1))
        c.number(order.number, card_lengths(order))
        c.expiry(order.month, order.year)
        c.name(order.name)
        c.phone(order.phone)
        c.address(order.street, order.city, order.state, order.zip_code, order.country)
        c.review("y")
        c.affirm("y")
        door.wait_prompt(18, 5, "Do you want me to process this charge? Press P to",
                         fresh="Do you want me to process this charge? Press ")
        door.wait_in_its_wait("the door waiting for the last answer")
        form = snapshot(door.caller)
        door.send("a")
        door.send("y")
        door.wait_exit()
        return welcome, form
    finally:
        door.close()
        scratch.cleanup()


def snapshot(terminal):
    """The 25 × 80 cells of a pyte screen as (char, fg, bg, bold, blink)."""
    rows = []
    for y in range(25):
        line = terminal.screen.buffer[y]
        rows.append([(line[x].data, line[x].fg, line[x].bg, line[x].bold,
                      getattr(line[x], "blink", False)) for x in range(80)])
    return rows


PYTE_COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def colour_index(name, default):
    if name == "default":
        return default
    if name == "yellow":
        return 3
    return PYTE_COLOURS.index(name) if name in PYTE_COLOURS else default


def ansi_of(rows):
    """A plain ANSI screen of the cells for the renderer: each row placed with
    a cursor position, each change of colour as one SGR, the glyphs as CP437."""
    out = bytearray(b"\x1b[0m\x1b[2J")
    current = None
    for y, row in enumerate(rows, 1):
        out += b"\x1b[%d;1H" % y
        for char, fg, bg, bold, blink in row:
            attr = (colour_index(fg, 7), colour_index(bg, 0), bold, blink)
            if attr != current:
                codes = ["0"]
                if attr[2]:
                    codes.append("1")
                if attr[3]:
                    codes.append("5")
                codes += [str(30 + attr[0]), str(40 + attr[1])]
                out += ("\x1b[" + ";".join(codes) + "m").encode("ascii")
                current = attr
            out += (char or " ").encode("cp437", errors="replace")[:1]
    out += b"\x1b[0m"
    return bytes(out)
