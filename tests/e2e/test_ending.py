"""How the door ends for the caller: the last screen held for 3 s and cut
short by a key or the end of the call, fatal errors told to the caller in one
line, standard error fit for a caller's eyes (some boards show it to the
caller), and fatal errors in the system log."""

import os
import re
import signal
import time
import unittest

import console_tools
import harness
import ship_tools
from order_model import CARD_Q, READY_Q, Examples
from test_faults import answered, order_path, walk

RECORDED_LINE = "Your order has been recorded. Thank you!"
CANNOT_GO_ON = "The door cannot go on; the sysop has been told."
LOCAL_TEXTS = ("Error reading System File", "ERROR!", "Aborting", "fatal error", "tallimar:")
# A path as a board would name it, outside the door's directory.
BOARD_DROP_FILE = "/nonexistent-board/node1/DOOR.SYS"
ABSOLUTE_PATH = re.compile(r"(^|[\s\"'(])/")
HOLD = 3.0


def raw_text(door):
    return bytes(door.caller.raw).decode("cp437")


class LastScreenHoldTest(harness.DoorTestCase):
    """The caller reads the last screen before the board draws over it."""

    def setUp(self):
        super().setUp()
        self.examples = Examples(self.scratch.path)

    def processed(self, **kwargs):
        door = self.door(end_hold=False, **kwargs)
        walk(door, answered(order_path(self.examples), "process", "P"))
        door.wait_for_text(RECORDED_LINE, 10.0)
        return door, time.monotonic()

    def test_after_p_the_outcome_is_held_for_three_seconds(self):
        door, shown = self.processed()
        self.assertEqual(door.wait_exit(HOLD + 5.0), 0, door.describe())
        self.assertGreaterEqual(door.ended - shown, HOLD - 0.5, "the outcome was not held")
        # The footer under the outcome spoke of an order still to be processed.
        self.assertFalse(door.caller.shows("Nothing is recorded until"), door.describe())
        # Written back before the hold: a board that kills the door then loses nothing.
        self.assertNotEqual(self.scratch.read("DOOR.SYS"), b"")

    def test_a_key_or_the_end_of_the_call_cuts_the_hold_short(self):
        for how in ("key", "hang-up", "signal"):
            with self.subTest(how):
                door, _ = self.processed()
                ended_by = time.monotonic()
                if how == "key":
                    door.send("x")
                elif how == "hang-up":
                    door.hang_up()
                else:
                    door.signal(signal.SIGHUP)  # as Synchronet ends a call
                self.assertEqual(door.wait_exit(HOLD + 5.0), 0, door.describe())
                self.assertLess(door.ended - ended_by, harness.scaled(1.0 if how == "key" else 2.0))
                door.close()

    def test_the_farewell_after_a_time_out_is_held(self):
        """The keyboard time-out, with both clocks sixty times fast: the
        debug log says how long the farewell was held and what ended it."""
        log = self.scratch.file("debug.log")
        door = self.door(end_hold=False,
                         env={"FAKETIME": "@%s x60" % harness.FAKE_START_TEXT,
                              "FAKETIME_DONT_FAKE_MONOTONIC": "0",
                              "GATEWRIGHT_DEBUG_LOG": log})
        self.assertEqual(door.wait_exit(30.0), 0, door.describe())
        self.assertIn("reloads.", raw_text(door))
        with open(log, encoding="utf-8", errors="replace") as f:
            held = [line for line in f if "the last screen held" in line]
        self.assertEqual(len(held), 1, held)
        m = re.search(r"held (\d+) ms, ended by its time", held[0])
        self.assertIsNotNone(m, held[0])
        self.assertGreaterEqual(int(m.group(1)), 2900)


class ClosingPausesTest(harness.DoorTestCase):
    """Every pause after the caller's last screen ends at the caller's key:
    the fatal-error path's (4 s for a missing drop file, then 2 s) and the
    one after Q."""

    def quit(self, door):
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("Y")
        door.wait_prompt(19, 5, CARD_Q)
        door.send("Q")

    def test_a_key_ends_the_pauses_after_the_last_screen(self):
        cases = [
            ("the missing drop file", lambda: self.scratch.set_config_line(1, BOARD_DROP_FILE),
             None, CANNOT_GO_ON, 1),
            ("a fatal error after start-up", lambda: self.scratch.remove("tallimar.scr"),
             None, CANNOT_GO_ON, 1),
            ("the pause after Q", lambda: None, self.quit, "Returning to the Main Menu.", 0),
        ]
        for name, prepare, walk_to, shown, code in cases:
            with self.subTest(name):
                self.scratch = harness.Scratch(self.examples)
                self.addCleanup(self.scratch.cleanup)
                prepare()
                log = self.scratch.file("debug.log")
                door = self.door(end_hold=False, env={"GATEWRIGHT_DEBUG_LOG": log})
                if walk_to:
                    walk_to(door)
                door.wait_for_text(shown, 10.0)
                door.wait_in_its_wait("the door in the first pause")
                sent = time.monotonic()
                door.send("x")
                self.assertEqual(door.wait_exit(10.0), code, door.describe())
                self.assertLess(door.ended - sent, harness.scaled(0.5), door.describe())
                with open(log, encoding="utf-8", errors="replace") as f:
                    self.assertIn("ms by the caller's key", f.read())
                door.close()


class FatalErrorForTheCallerTest(harness.DoorTestCase):
    """A fatal error as the caller and the board's log see it."""

    def test_synchronet_run_with_a_wrong_line_1(self):
        """As Synchronet runs a door: the caller on a pty, no console terminal
        (so a door that knows its node offers its console socket), standard
        error a pipe that the board logs and relays to the caller, line 1
        naming a drop file that is not there. Standard error holds the one
        report line, ended by a line feed: no notice of the console socket,
        no NUL. The board's SIGHUP during the error's pause ends the door at
        once."""
        self.scratch.set_config_line(1, BOARD_DROP_FILE)
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        door = console_tools.SocketDoor(self.scratch, end_hold=False)
        self.addCleanup(door.close)
        try:
            with ship_tools.popen_adding(stderr=write_end):
                door.start()
        finally:
            os.close(write_end)
        door.wait_for_text(CANNOT_GO_ON, 10.0)
        door.wait_in_its_wait("the door in the error's pause")
        door.signal(signal.SIGHUP)
        self.assertEqual(door.wait_exit(10.0), 1, door.describe())
        self.assertLess(door.ended - door.signal_at, harness.scaled(2.0))
        stderr = b""
        while chunk := os.read(read_end, 65536):
            stderr += chunk
        self.assertEqual(stderr, b"tallimar: fatal error 53 (File not found) at location 30: the "
                                 b"drop file DOOR.SYS, line 1 of tallimar.cfg, is missing or "
                                 b"unreadable\n")
        self.assertIsNone(ABSOLUTE_PATH.search(stderr.decode()))
        # No node known: no socket either.
        self.assertFalse(os.path.exists(os.path.join(door.extra_env["XDG_RUNTIME_DIR"], "tallimar")))
        seen = raw_text(door)
        self.assertEqual(seen.count(CANNOT_GO_ON), 1)
        for text in LOCAL_TEXTS:
            self.assertNotIn(text, seen)
        # The sysop's own file keeps the whole of it: which file, and which
        # line of the configuration names it.
        self.assertRegex(self.scratch.read("GATEWR.ERR").decode(),
                         r"^Gatewright: ERROR #  53  in Line 30 \(the drop file "
                         + re.escape(BOARD_DROP_FILE) + r", line 1 of tallimar.cfg, is missing "
                         r"or unreadable\)  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n$")

    def test_the_pause_before_any_line_is_open_ends_on_the_boards_signal(self):
        """Without /FD the caller's port is not known before the drop file is
        read: nothing is told, and SIGTERM still cuts the 4-second pause."""
        self.scratch.set_config_line(1, BOARD_DROP_FILE)
        door = self.door(args=("tallimar.cfg",), end_hold=False)
        door.wait_in_its_wait("the door in the error's pause")
        door.signal(signal.SIGTERM)
        self.assertEqual(door.wait_exit(10.0), 1, door.describe())
        self.assertLess(door.ended - door.signal_at, harness.scaled(2.0))
        self.assertEqual(bytes(door.caller.raw), b"")
        self.assertEqual(len(door.stderr().splitlines()), 1, door.stderr())

    def test_standard_error_on_the_callers_line_gets_nothing(self):
        self.scratch.remove("tallimar.scr")
        door = self.door(stderr_to_caller=True)
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        seen = raw_text(door)
        self.assertEqual(seen.count(CANNOT_GO_ON), 1, door.describe())
        for text in LOCAL_TEXTS:
            self.assertNotIn(text, seen)

    def test_fatal_error_at_start_up_tells_the_caller_and_the_system_log(self):
        shim = os.environ.get("TALLIMAR_SYSLOG_SHIM")
        if not shim or not os.path.exists(shim):
            self.skipTest("the syslog shim is not built (TALLIMAR_SYSLOG_SHIM)")
        record = self.scratch.file("syslog.record")
        self.scratch.remove("tallimar.scr")
        node = int(harness.dos_lines(self.scratch.read("DOOR.SYS"))[3])
        door = self.door(env={"LD_PRELOAD": harness.faketime_preload() + ":" + shim,
                              "TALLIMAR_SYSLOG_RECORD": record})
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        self.assertEqual(raw_text(door).count(CANNOT_GO_ON), 1, door.describe())
        report = door.stderr().splitlines()
        self.assertEqual(len(report), 1, report)
        with open(record, encoding="utf-8") as f:
            logged = f.read().splitlines()
        # LOG_USER is 8, LOG_ERR 3; the whole report, with the node.
        self.assertEqual(len(logged), 1, logged)
        ident, facility, priority, message = logged[0].split("|", 3)
        self.assertEqual((ident, facility, priority), ("tallimar", "8", "3"))
        self.assertTrue(message.startswith("tallimar: fatal error 53 (File not found): "), message)
        self.assertIn("tallimar.scr", message)
        self.assertTrue(message.endswith("(node %d)" % node), message)


if __name__ == "__main__":
    unittest.main()
