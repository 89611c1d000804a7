"""A caller on a loopback TCP connection the door inherits, as DOOR32.SYS's
socket form hands it over (the descriptor number in the drop file, or the
port's connection "fd:N"), hangs up while the door holds its last screen or
the fatal path's screen: the door is gone within half a second, as on a
pseudo-terminal."""

import re
import socket
import time
import unittest

import harness
import ship_tools
from caller import Caller
from order_model import Examples
from test_faults import answered, order_path, walk

RECORDED_LINE = "Your order has been recorded. Thank you!"
CANNOT_GO_ON = "The door cannot go on; the sysop has been told."
GONE_WITHIN = harness.scaled(0.5)


class SocketHangUpTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.examples = Examples(self.scratch.path)
        self.log = self.scratch.file("debug.log")

    def socket_door(self, handed_over):
        door = ship_tools.SocketDoor(self.scratch, kind="tcp",
                                     env={"GATEWRIGHT_DEBUG_LOG": self.log})
        if handed_over == "fd:N":
            # DOOR.SYS's port, with its connection named as the descriptor.
            ship_tools.use_drop_file(self.scratch, "DOOR.SYS")
            door.extra_env["GATEWRIGHT_COM1"] = "fd:%d" % door.handle
        else:
            ship_tools.use_drop_file(self.scratch, "DOOR32.SYS")
            self.scratch.write("door32.sys", ship_tools.door32_bytes(2, door.handle))
        door.end_hold = False
        self.addCleanup(door.close)
        return door.start()

    def hang_up(self, door):
        """The caller's end closes, as a telnet client that quits."""
        hung = time.monotonic()
        door.caller.closed = True
        sock = socket.socket(fileno=door.caller.master)
        sock.close()
        door.wait_exit(5.0)
        return door.ended - hung

    def held_line(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return [line for line in f if "the last screen held" in line]

    def test_a_hang_up_during_the_last_screens_hold(self):
        for handed_over in ("DOOR32.SYS", "fd:N"):
            with self.subTest(handed_over):
                door = self.socket_door(handed_over)
                walk(door, answered(order_path(self.examples), "process", "P"))
                door.wait_for_text(RECORDED_LINE, 10.0)
                door.wait_in_its_wait("the door holding the last screen")
                gone = self.hang_up(door)
                self.assertEqual(door.exit_code, 0, door.describe())
                self.assertLess(gone, GONE_WITHIN, door.describe())
                held = self.held_line()
                self.assertTrue(held and "the end of the call" in held[-1], held)
                door.close()
                for name in ("BBSTALLY.TLY", "lastcall.tly", "debug.log"):
                    if self.scratch.exists(name):
                        self.scratch.remove(name)

    def test_a_hang_up_during_the_fatal_paths_hold(self):
        # The item list missing: a fatal error once the caller is on the line.
        self.scratch.remove("subscrib.lst")
        for handed_over in ("DOOR32.SYS", "fd:N"):
            with self.subTest(handed_over):
                door = self.socket_door(handed_over)
                caller = Caller(door)
                caller.ready("Y")
                caller.card("V", 13)
                door.wait_for_text(CANNOT_GO_ON, 10.0)
                door.wait_in_its_wait("the door holding the fatal error's screen")
                gone = self.hang_up(door)
                self.assertEqual(door.exit_code, 1, door.describe())
                self.assertLess(gone, GONE_WITHIN, door.describe())
                door.close()


if __name__ == "__main__":
    unittest.main()
