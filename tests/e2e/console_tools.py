"""The sysop's console socket from the outside: a door started without a
console (so it offers one on its socket) and `tallimar --attach` processes on
pseudo-terminals of their own, rendered with pyte like the console pty of the
harness (UTF-8). Every wait pumps the caller and every attach terminal."""

import fcntl
import os
import signal
import struct
import subprocess
import termios
import time

import harness

DETACH_KEY = b"\x1d"


def set_window(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def runtime_dir(scratch):
    """A private XDG_RUNTIME_DIR inside the scratch directory."""
    path = os.path.join(scratch.path, ".run")
    os.makedirs(path, mode=0o700, exist_ok=True)
    os.chmod(path, 0o700)
    return path


class Attacher:
    """One `tallimar --attach ARGS` on a pty of `rows` x `cols`, in a session
    of its own with that pty as its controlling terminal (so a window change
    sends it SIGWINCH)."""

    def __init__(self, env, args=(), rows=25, cols=80, preexec=None):
        master, slave = os.openpty()
        set_window(slave, rows, cols)
        self.initial_attrs = termios.tcgetattr(slave)
        self.term = harness.Terminal(master, "utf-8", True)
        if (rows, cols) != (25, 80):
            self.term.screen.resize(rows, cols)
        self.slave_fd = slave

        def become_controlled():
            if preexec:
                preexec()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(
            [harness.binary(), "--attach"] + list(args), stdin=slave, stdout=slave,
            stderr=slave, env=env, start_new_session=True, preexec_fn=become_controlled,
            close_fds=True)

    def send(self, keys):
        if isinstance(keys, str):
            keys = keys.encode("utf-8")
        os.write(self.term.master, keys)

    def resize(self, rows, cols):
        self.term.screen.resize(rows, cols)
        set_window(self.term.master, rows, cols)

    def attrs(self):
        return termios.tcgetattr(self.slave_fd)

    def ended(self):
        return self.proc.poll() is not None

    def close(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        if not self.term.closed:
            self.term.closed = True
            os.close(self.term.master)
        if self.slave_fd is not None:
            os.close(self.slave_fd)
            self.slave_fd = None


class SocketDoor(harness.Door):
    """A door under /FD with no console of its own: GATEWRIGHT_CONSOLE unset,
    its console sockets in a private runtime directory."""

    def __init__(self, scratch, **kwargs):
        env = dict(kwargs.pop("env", None) or {})
        env.setdefault("XDG_RUNTIME_DIR", runtime_dir(scratch))
        super().__init__(scratch, env=env, **kwargs)
        self.attachers = []

    def environment(self):
        env = super().environment()
        env.pop("GATEWRIGHT_CONSOLE", None)
        return env

    def attach_env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        env["XDG_RUNTIME_DIR"] = self.extra_env["XDG_RUNTIME_DIR"]
        env["TERM"] = "xterm"
        return env

    def socket_path(self, node=1):
        return os.path.join(self.extra_env["XDG_RUNTIME_DIR"], "tallimar", "node%d.sock" % node)

    def attach(self, args=(), rows=25, cols=80, **kwargs):
        a = Attacher(self.attach_env(), args, rows, cols, **kwargs)
        self.attachers.append(a)
        return a

    def _terminals(self):
        return super()._terminals() + [a.term for a in self.attachers if not a.term.closed]

    def wait_attached(self, a, text, timeout=5.0):
        self.wait_for(lambda: a.term.shows(text), timeout,
                      repr(text) + " on the attached console\n" + a.term.dump())

    def wait_ended(self, a, timeout=5.0):
        """Waits for an attach program to end, whether the door still runs or not."""
        deadline = time.monotonic() + harness.scaled(timeout)
        while not a.ended():
            if time.monotonic() >= deadline:
                raise harness.DoorTimeout("the attach program did not end\n" + a.term.dump())
            self.pump(0.05)
        while self.pump(0):
            pass

    def close(self):
        for a in self.attachers:
            a.close()
        super().close()


def capture_attached_console():
    """Runs an order to the card-number question with a console attached by
    `tallimar --attach`, and returns the attached terminal's screen (pyte's
    cells, bright colours as bold) for the README's picture."""
    import ship_tools
    from caller import Caller
    from order_model import READY_Q, Examples, Order

    scratch = harness.Scratch()
    door = SocketDoor(scratch)
    try:
        door.start()
        examples = Examples(scratch.path)
        caller = Caller(door)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        order = Order(name="alex tester", street="1 harbour road", city="port quill",
                      state="ca", zip_code="90000", country="usa", month="11", year="29")
        door.send("y")
        caller.card(order.card, order.visa_digits)
        caller.item(order.item, examples.items[0].list_line(1))
        door.wait_for(lambda: os.path.exists(door.socket_path()), 3.0, "the console socket")
        a = door.attach()
        door.wait_attached(a, "HOME=Help")
        door.wait_in_its_wait("the door waiting for the card number")
        door.wait_for(lambda: all(a.term.row(row)[:80] == door.caller.row(row) for row in range(1, 24)),
                      5.0, "the caller's screen on the console")
        rows = ship_tools.snapshot(a.term)
        return [[(ch, fg[6:] if fg.startswith("bright") else fg, bg,
                  bold or fg.startswith("bright"), blink)
                 for ch, fg, bg, bold, blink in row] for row in rows]
    finally:
        door.close()
        scratch.cleanup()
