"""Missing or short screen and item files end the door through the
fatal-error path: one line for the caller, the report, a line in GATEWR.ERR,
exit code 1, and nothing written back."""

import os
import re
import unittest

import harness
from caller import Caller
from order_model import READY_Q

CANNOT_GO_ON = "The door cannot go on; the sysop has been told."

LOG_LINE = re.compile(
    r"Gatewright: ERROR # (?P<number> \d+|-\d+)  in Line(?P<where> \d+|-\d+| [^\r\n]+?)  "
    r"ON (?P<date>\d\d-\d\d-\d{4}) AT (?P<time>\d\d:\d\d:\d\d)\r\n")


class FatalErrorTest(harness.DoorTestCase):

    def assertFatal(self, door, number, message):
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        first, last = door.fake_now_window()
        log = self.scratch.read("GATEWR.ERR").decode("cp437")
        m = LOG_LINE.fullmatch(log)
        self.assertIsNotNone(m, "GATEWR.ERR holds %r" % log)
        self.assertEqual(int(m.group("number")), number)
        self.assertEqual(m.group("date"), harness.FAKE_DATE_TEXT)
        self.assertIn(m.group("time"), harness.clock_texts(first, last))
        # With no console the report goes to standard error, in one line; the
        # caller reads one line of its own and nothing of the report.
        self.assertIn(message, door.stderr())
        self.assertEqual(len(door.stderr().splitlines()), 1, door.stderr())
        self.assertFalse(door.caller.ever_showed(message))
        self.assertFalse(door.caller.ever_showed("Aborting"))
        self.assertEqual(bytes(door.caller.raw).count(CANNOT_GO_ON.encode()), 1, door.describe())
        self.assertEqual(self.scratch.read("DOOR.SYS"), self.door_sys)
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))
        return m.group("where")

    def setUp(self):
        super().setUp()
        self.door_sys = self.scratch.read("DOOR.SYS")

    def test_missing_screen_file(self):
        self.scratch.remove("tallimar.scr")
        door = self.door()
        # No line of a file failed: the log's line field names the operation and the file.
        self.assertEqual(self.assertFatal(door, 53, "File not found"),
                         " find tallimar.scr: No such file or directory")
        self.assertFalse(door.caller.ever_showed(READY_Q))

    def test_screen_file_of_65_lines(self):
        lines = harness.dos_lines(self.scratch.read("tallimar.scr"))
        self.assertEqual(len(lines), 66)
        self.scratch.write("tallimar.scr", harness.crlf(lines[:65]))
        door = self.door()
        self.assertEqual(self.assertFatal(door, 62, "Input Past End"),
                         " 66 (tallimar.scr holds 65 lines; it needs 66)", "the missing line")
        self.assertFalse(door.caller.ever_showed(READY_Q))

    def test_missing_item_list(self):
        self.scratch.remove("subscrib.lst")
        door = self.door()
        caller = Caller(door)
        caller.ready("Y")
        caller.card("V", 13)
        self.assertFatal(door, 53, "File not found")


class PortErrorTest(harness.DoorTestCase):

    @unittest.skipIf(os.path.exists("/dev/ttyS1"), "a host with a second serial port")
    def test_a_port_that_is_not_there_is_named_in_the_error_log(self):
        """DOOR.SYS names COM2 and only GATEWRIGHT_COM1 is set: the run ends
        with error 68, and GATEWR.ERR names the port and the device, as the
        report does."""
        lines = harness.dos_lines(self.scratch.read("DOOR.SYS"))
        lines[0] = b"COM2:"
        self.scratch.write("DOOR.SYS", harness.crlf(lines))
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        door = self.door(args=("tallimar.cfg",), env={"GATEWRIGHT_COM1": os.ttyname(slave)})
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        what = "port COM2 (/dev/ttyS1, GATEWRIGHT_COM2 unset): open /dev/ttyS1: "
        m = LOG_LINE.fullmatch(self.scratch.read("GATEWR.ERR").decode("cp437"))
        self.assertIsNotNone(m)
        self.assertEqual(int(m.group("number")), 68)
        self.assertTrue(m.group("where").startswith(" " + what), m.group("where"))
        self.assertIn("fatal error 68 (Device unavailable): port COM2 (ttyS1, GATEWRIGHT_COM2 "
                      "unset): open ttyS1: ", door.stderr())


if __name__ == "__main__":
    unittest.main()
