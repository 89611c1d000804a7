"""DOOR32.SYS through the real door: which connection its first two lines
give with and without "/FD", as today's BBS software fills them; a malformed
file; and the file is never written back. Every file here has bare LF line
ends and a lower-case name, as Linux BBS software writes it, while the
configuration names it in upper case."""

import os
import re
import tempfile
import unittest

import harness
import ship_tools
from caller import Caller
from order_model import READY_Q, Examples, Order

DROP = "door32.sys"
# The line names what failed (the drop file's connection, the port), never
# a bare line number.
LOG_68 = re.compile(r"Gatewright: ERROR #  68  in Line (?!-?\d+  ON)[^\r\n]+  ON "
                    r"\d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n")
CRASH_SIGNS = ("AddressSanitizer", "runtime error", "Segmentation", "core dumped", "terminate called")


class Door32Test(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)
        ship_tools.use_drop_file(self.scratch, "DOOR32.SYS")

    def write_drop(self, comm_type, handle, line_end="\n"):
        data = ship_tools.door32_bytes(comm_type, handle, line_end)
        self.scratch.write(DROP, data)
        return data

    def start(self, door):
        self.addCleanup(door.close)
        return door.start()

    def assertNoCrash(self, door):
        err = door.stderr()
        for sign in CRASH_SIGNS:
            self.assertNotIn(sign, err, door.describe())
        self.assertIn(door.exit_code, (0, 1), door.describe())

    def assertDeclinedAtOnce(self, door, drop_before):
        """The caller sees the welcome question, says "N", and the door ends
        with exit code 0, leaving DOOR32.SYS as it was."""
        Caller(door).ready("N")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertNoCrash(door)
        self.assertEqual(self.scratch.read(DROP), drop_before)
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))

    def assertRecorded(self, order):
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                         order.ledger_line(self.ex.config, self.ex.items))

    # -- the connection lines -------------------------------------------------

    def test_local_call_when_no_connection_is_named(self):
        """Comm type 0 with no usable handle and no "/FD" is a local call: the
        sysop places the order at the console, nothing goes to standard
        output. The handle is -1, empty, a closed number, or a regular file."""
        order = Order()
        regular = tempfile.TemporaryFile(dir=self.scratch.path)
        self.addCleanup(regular.close)
        cases = [("-1", -1, ()), ("empty", "", ()), ("closed", 77, ()),
                 ("regular file", regular.fileno(), (regular.fileno(),))]
        for label, handle, fds in cases:
            with self.subTest(handle=label):
                before = self.write_drop(0, handle)
                door = ship_tools.FdDoor(self.scratch, args=("tallimar.cfg",), console=True,
                                         pass_fds=fds)
                self.start(door).local_view()
                if label == "-1":
                    ship_tools.place_order(door, self.ex, order)
                    self.assertEqual(door.wait_exit(), 0, door.describe())
                    self.assertRecorded(order)
                    self.scratch.remove("BBSTALLY.TLY")
                    self.scratch.remove("lastcall.tly")
                else:
                    Caller(door).ready("N")
                    self.assertEqual(door.wait_exit(), 0, door.describe())
                self.assertNoCrash(door)
                self.assertEqual(bytes(door.console.raw), b"",
                                 "a local call sent bytes to standard output")
                self.assertEqual(self.scratch.read(DROP), before)

    def test_telnet_call_on_a_descriptor_the_door_inherits(self):
        """Comm type 2 with the number of an inherited loopback TCP socket in
        line 2 and no "/FD": the whole order goes over that socket."""
        order = Order(card="m", number=("5500", "0000", "0000", "0004"), name="pat quill")
        door = ship_tools.SocketDoor(self.scratch, kind="tcp")
        before = self.write_drop(2, door.handle)
        self.start(door)
        ship_tools.place_order(door, self.ex, order)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertNoCrash(door)
        self.assertRecorded(order)
        self.assertEqual(door.stdout(), b"")
        self.assertEqual(self.scratch.read(DROP), before)

    def test_first_lines_as_bbs_software_writes_them(self):
        """The three pairs met in the field, and a terminal as the handle."""
        cases = [
            # comm type 2, no handle, "/FD": standard input and output.
            ("2 and -1 with /FD", "stdio", 2),
            # comm type 0 with a live socket in line 2, no "/FD": that socket.
            ("0 with a live socket", "socket", 0),
            # comm type 0, no handle, "/FD": still standard input and output,
            # not a local call.
            ("0 and -1 with /FD", "stdio", 0),
            # a pseudo-terminal that is not the console, named in line 2.
            ("2 with a terminal", "tty", 2),
        ]
        for label, where, comm_type in cases:
            with self.subTest(label):
                if where == "stdio":
                    before = self.write_drop(comm_type, -1)
                    door = self.start(harness.Door(self.scratch))
                elif where == "socket":
                    door = ship_tools.SocketDoor(self.scratch)
                    before = self.write_drop(comm_type, door.handle)
                    self.start(door)
                else:
                    master, slave = os.openpty()
                    before = self.write_drop(comm_type, slave)
                    door = ship_tools.FdDoor(self.scratch, args=("tallimar.cfg",), pass_fds=(slave,))
                    self.start(door)
                    os.close(slave)
                    # The caller is on the passed terminal; standard input
                    # takes the console's place, to be read and closed too.
                    door.console = door.caller
                    door.caller = harness.Terminal(master, "cp437", True)
                self.assertDeclinedAtOnce(door, before)
                if where == "socket":
                    self.assertEqual(door.stdout(), b"")
                if where == "tty":
                    self.assertFalse(door.console.ever_showed(READY_Q))

    def test_serial_or_telnet_type_with_no_usable_connection_ends_with_error_68(self):
        regular = tempfile.TemporaryFile(dir=self.scratch.path)
        self.addCleanup(regular.close)
        cases = [(2, "-1", ()), (1, "", ()), (2, 77, ()),
                 (2, regular.fileno(), (regular.fileno(),))]
        for comm_type, handle, fds in cases:
            with self.subTest(comm_type=comm_type, handle=handle):
                before = self.write_drop(comm_type, handle)
                door = self.start(ship_tools.FdDoor(self.scratch, args=("tallimar.cfg",),
                                                    pass_fds=fds))
                self.assertEqual(door.wait_exit(15.0), 1, door.describe())
                self.assertNoCrash(door)
                log = self.scratch.read("GATEWR.ERR").decode("cp437")
                self.assertRegex(log, LOG_68)
                self.assertIn("Device unavailable", door.stderr())
                self.assertFalse(door.caller.ever_showed(READY_Q))
                self.assertEqual(self.scratch.read(DROP), before)
                self.scratch.remove("GATEWR.ERR")

    # -- the file itself ------------------------------------------------------

    def test_crlf_file_and_upper_case_name_read_the_same(self):
        self.scratch.write("DOOR32.SYS", ship_tools.door32_bytes(2, -1, "\r\n"))
        before = self.scratch.read("DOOR32.SYS")
        door = self.start(harness.Door(self.scratch))
        Caller(door).ready("N")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(self.scratch.read("DOOR32.SYS"), before)
        self.assertFalse(self.scratch.exists(DROP))

    def test_malformed_file_ends_clearly_or_reads_never_crashes(self):
        """Whatever the bytes, the door either runs (the caller is greeted and
        may leave) or ends with exit code 1 and a line in GATEWR.ERR."""
        cases = [
            ("empty", b""),
            ("one line", b"2\n"),
            ("binary", bytes(range(256)) * 4),
            ("no line ends", b"x" * 100000),
            ("words for numbers", b"telnet\nsocket\nfast\nBBS\nme\n\n\n\n\n\n\n"),
            ("huge numbers", b"99999999999999999999\n-99999999999999999999\n" * 6),
        ]
        for label, data in cases:
            with self.subTest(label):
                self.scratch.write(DROP, data)
                door = self.start(harness.Door(self.scratch))
                door.wait_for(lambda: door.exit_code is not None or door.caller.shows(READY_Q),
                              10.0, "the welcome question or the end")
                if door.exit_code is None:
                    door.send("N")
                code = door.wait_exit(15.0)
                self.assertNoCrash(door)
                if code == 1:
                    self.assertTrue(self.scratch.exists("GATEWR.ERR"), door.describe())
                    self.scratch.remove("GATEWR.ERR")
                self.assertEqual(self.scratch.read(DROP), data)


if __name__ == "__main__":
    unittest.main()
