"""No wait without a way out: a caller who stops reading (the door's sends
cannot leave) and a TCP connection that never completes. The door still
ends at once on SIGTERM or SIGHUP, the sysop's F8 still acts, and the
keyboard time-out lets the caller go."""

import os
import signal
import socket
import time
import unittest

import fault_tools
import harness
import ship_tools
import writeback
from fault_tools import END_LIMIT, ERROR_LINE
from order_model import READY_Q

# Kernel buffers the door's sends fill; kept small so a short flood fills them.
SMALL_BUFFER = 4096


class StalledCaller(ship_tools.SocketDoor):
    """The door in direct mode on a Unix socket it inherits ("fd:N" as the
    port's connection), so DOOR.SYS is read and written back as in a
    remote call, optionally with the sysop's console on a pty. The caller
    reads the screen up to a question and then stops reading."""

    def __init__(self, scratch, console=False, **kwargs):
        super().__init__(scratch, args=("tallimar.cfg",), kind="unix", **kwargs)
        self.with_console = console
        for end in (self.caller_end, self.door_end):
            end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, SMALL_BUFFER)
            end.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SMALL_BUFFER)
        self.extra_env["GATEWRIGHT_COM1"] = "fd:%d" % self.handle

    def start(self):
        if self.with_console:
            cmaster, cslave = os.openpty()
            self.console = harness.Terminal(cmaster, "utf-8", True)
            self.console_slave = cslave
            self.console_slave_path = os.ttyname(cslave)
        return super().start()

    def stop_reading(self):
        stop_reading(self)


def stop_reading(door, limit=10.0):
    """The caller types at the door without reading what it sends until the
    door takes no more: its send buffer is full and it reads nothing while
    the send waits. The caller's terminal is left out of the pump."""
    door.caller.eof = True  # the pump reads it no more
    os.set_blocking(door.caller.master, False)
    deadline = time.monotonic() + harness.scaled(limit)
    quiet_since = None
    pumped = 0.0
    while time.monotonic() < deadline:
        # One key at a time: a question asked again drops what was typed
        # ahead, so each redraw that fills the line takes a write of its own.
        try:
            os.write(door.caller.master, b"x")
            quiet_since = None
        except BlockingIOError:
            now = time.monotonic()
            quiet_since = quiet_since or now
            if now - quiet_since > 0.5:
                return
            time.sleep(0.002)
        # The console is drained now and then, not after every key: feeding
        # its screen is slower than the door's answer to a key.
        if door.console is not None and time.monotonic() - pumped > 0.01:
            door.pump(0)
            pumped = time.monotonic()
    raise AssertionError("the door kept reading a caller who reads nothing\n" + door.describe())


class StalledSendTest(harness.DoorTestCase):

    def start(self, door):
        self.addCleanup(door.close)
        door.start()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        return door

    def test_a_signal_ends_a_send_that_cannot_leave(self):
        """The BBS's signal reaches a door whose caller stopped reading: out
        within the limit, through the carrier-loss path."""
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(signo).name):
                self.scratch = harness.Scratch(self.examples)
                self.addCleanup(self.scratch.cleanup)
                door_sys = self.scratch.read("DOOR.SYS")
                door = self.start(StalledCaller(self.scratch))
                door.stop_reading()
                self.assertIsNone(door.exit_code, door.describe())
                door.signal(signo)
                fault_tools.assert_ended_by_carrier_loss(self, door, door.signal_at,
                                                         writeback.door_sys(door_sys))

    def test_a_line_that_refuses_writes_while_it_reads_is_carrier_loss(self):
        """The caller's socket stops taking the door's bytes (EPIPE) while
        its reads go on: the next send ends the call at once."""
        door_sys = self.scratch.read("DOOR.SYS")
        door = self.start(StalledCaller(self.scratch))
        # The caller's end stops reading for good: the door's writes fail.
        caller_end = socket.socket(fileno=os.dup(door.caller.master))
        caller_end.shutdown(socket.SHUT_RD)
        caller_end.close()
        door.send("x")
        sent = time.monotonic()
        fault_tools.assert_ended_by_carrier_loss(self, door, sent, writeback.door_sys(door_sys))

    def test_f8_on_the_console_acts_while_the_send_waits(self):
        door_sys = self.scratch.read("DOOR.SYS")
        door = self.start(StalledCaller(self.scratch, console=True))
        door.stop_reading()
        door.console_send("\x1b[19~")  # F8
        pressed = time.monotonic()
        self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 0, door.describe())
        # The farewell cannot leave either: the door gives up on it.
        self.assertLess(door.ended - pressed, END_LIMIT + 3.0)
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(door_sys).decode("cp437"))

    def test_keyboard_timeout_lets_a_caller_go_who_stopped_reading(self):
        """With the clock sixty times as fast, the 300 idle seconds pass in
        five: the time blocked in the send is idle time. On a socket and on
        the pseudo-terminal that BBS software hands over."""
        fast = {"FAKETIME": "@%s x60" % harness.FAKE_START_TEXT}
        lines = [("socket", lambda s: StalledCaller(s, console=True, env=fast)),
                 ("pseudo-terminal", lambda s: harness.Door(s, console=True, env=fast))]
        for label, make in lines:
            with self.subTest(line=label):
                self.scratch = harness.Scratch(self.examples)
                self.addCleanup(self.scratch.cleanup)
                door_sys = self.scratch.read("DOOR.SYS")
                door = make(self.scratch)
                door.environment = self._monotonic_too(door.environment)
                self.start(door)
                stop_reading(door)
                stopped = time.monotonic()
                self.assertEqual(door.wait_exit(60.0), 0, door.describe())
                # 300 s of the door's clock are 5 s; a door that never times out is killed at 60.
                self.assertGreater(door.ended - stopped, 3.0)
                self.assertTrue(door.console.ever_showed("Keyboard timeout after 5.0 minutes"),
                                door.describe())
                # Written back; the minutes used are the door's fast clock's, as
                # its status line last counted them: a real second is a fast
                # minute, and filling the line takes longer on a loaded machine.
                minutes = int(door.ended - door.started) + 3
                self.assertIn(self.scratch.read("DOOR.SYS").decode("cp437"),
                              [writeback.door_sys(door_sys, m).decode("cp437")
                               for m in range(minutes)])

    @staticmethod
    def _monotonic_too(environment):
        def env():
            e = environment()
            e.pop("FAKETIME_DONT_FAKE_MONOTONIC", None)
            return e
        return env


class FullBacklog:
    """A listener on loopback with a backlog of 0 that never accepts,
    filled with connections first: a further connect never completes."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        # The first connection completes and fills the queue of one; the
        # SYNs of the others (and the door's) are dropped from then on.
        first = socket.create_connection(("127.0.0.1", self.port), timeout=5.0)
        self.fillers = [first]
        for _ in range(4):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(s)
        time.sleep(0.1)

    def close(self):
        for s in self.fillers:
            s.close()
        self.listener.close()


class ConnectTest(harness.DoorTestCase):

    def backlog(self):
        b = FullBacklog()
        self.addCleanup(b.close)
        return b

    def tcp_door(self, port, env=None):
        door = harness.Door(self.scratch, args=("tallimar.cfg",),
                            env=dict({"GATEWRIGHT_COM1": "tcp:127.0.0.1:%d" % port}, **(env or {})))
        self.addCleanup(door.close)
        door.start()
        return door

    def test_a_signal_ends_a_connect_that_does_not_complete(self):
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(signo).name):
                door_sys = self.scratch.read("DOOR.SYS")
                door = self.tcp_door(self.backlog().port)
                door.wait_for(door.in_poll_to_send, 5.0, "the door in its connect")
                self.assertIsNone(door.exit_code, door.describe())
                door.signal(signo)
                fault_tools.assert_ended_by_carrier_loss(self, door, door.signal_at,
                                                         writeback.door_sys(door_sys))

    def test_a_connect_gives_up_after_ten_seconds(self):
        """Error 68 through the fatal path; the clock is sped up tenfold."""
        door = harness.Door(self.scratch, args=("tallimar.cfg",),
                            env={"GATEWRIGHT_COM1": "tcp:127.0.0.1:%d" % self.backlog().port,
                                 "FAKETIME": "@%s x10" % harness.FAKE_START_TEXT})
        door.environment = StalledSendTest._monotonic_too(door.environment)
        self.addCleanup(door.close)
        door.start()
        self.assertEqual(door.wait_exit(30.0), 1, door.describe())
        self.assertGreater(door.wall_time(), 0.8, "gave up before ten seconds of its clock")
        m = ERROR_LINE.fullmatch(self.scratch.read("GATEWR.ERR"))
        self.assertIsNotNone(m)
        self.assertEqual(int(m.group("number")), 68)


if __name__ == "__main__":
    unittest.main()
