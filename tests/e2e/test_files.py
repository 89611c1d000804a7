"""Files as boards leave them, and an order whose outcome is seen: linked and
twin drop files, oversize and short ones, ledgers that are pipes or belong to
others, a full disk, what the caller reads after P, the board named in the
affirmation, the sysop's one-line report and the debug log."""

import fcntl
import os
import signal
import stat
import subprocess
import time
import unittest

import fault_tools
import harness
import writeback
from fault_tools import END_LIMIT, ERROR_LINE
from order_model import NOT_RECORDED_LINE, RECORDED_LINE, Examples, Order, affirm_q2
from test_faults import answered, order_path, question, walk
from order_model import AFFIRM_Q1, READY_Q

BOARD = "Harbor Lights BBS"
MIB = 1024 * 1024


def error_number(scratch):
    """The number of the error log's one entry: its line, and for an order
    that could not be recorded the line naming it."""
    m = fault_tools.error_entry(scratch.read("GATEWR.ERR"))
    return int(m.group("number")) if m else None


class OrderOutcomeTest(harness.DoorTestCase):
    """What the caller reads once P is pressed, and which board is named."""

    def setUp(self):
        super().setUp()
        # The board of configuration line 2, blanks around it as sysops type them.
        self.scratch.set_config_line(2, "  " + BOARD + "   ")
        self.examples = Examples(self.scratch.path)

    def path_to_process(self):
        return answered(order_path(self.examples), "process", "P")

    def test_recorded_order_is_confirmed_and_names_the_configured_board(self):
        door = self.door()
        path = answered(order_path(self.examples), "affirm", None)
        walk(door, path)
        door.wait_for_at(19, 5, affirm_q2(BOARD))
        door.send("Y")
        walk(door, [order_path(self.examples)[-1]])
        self.assertEqual(door.wait_exit(15.0), 0, door.describe())
        self.assertTrue(door.caller.shows(RECORDED_LINE), door.describe())
        self.assertEqual(door.caller.text_at(18, 5, len(RECORDED_LINE)), RECORDED_LINE)
        order = Order()
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                         order.ledger_line(self.examples.config, self.examples.items))
        lines = harness.dos_lines(self.scratch.read("lastcall.tly"))
        self.assertEqual(lines[14].decode("cp437"),
                         "           on their credit card as being from %s." % BOARD)

    def test_ledger_that_is_a_named_pipe_ends_at_once_through_the_error_path(self):
        os.mkfifo(self.scratch.file("BBSTALLY.TLY"), 0o600)
        door = self.door()
        walk(door, self.path_to_process())
        pressed = time.monotonic()
        self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 1, door.describe())
        took = door.ended - pressed
        # The fatal-error path pauses two seconds for its report.
        self.assertLess(took, 2.0 + END_LIMIT, "the door waited on the pipe for %.2f s" % took)
        self.assertTrue(stat.S_ISFIFO(os.stat(self.scratch.file("BBSTALLY.TLY")).st_mode))
        self.assertFalse(self.scratch.exists("lastcall.tly"))
        self.assertEqual(error_number(self.scratch), 75)
        self.assertEqual(door.caller.text_at(18, 5, len(NOT_RECORDED_LINE)), NOT_RECORDED_LINE,
                         door.describe())
        self.assertRegex(door.stderr(), r"tallimar: fatal error 75 .*BBSTALLY\.TLY is a named pipe")

    def hold_lock(self, name, data=b""):
        """Another process's lock on `name` (a sysop's script, a backup tool),
        held until the test ends."""
        f = open(self.scratch.file(name), "ab")
        if data:
            f.write(data)
            f.flush()
        self.addCleanup(f.close)
        fcntl.lockf(f, fcntl.LOCK_EX)

    def test_a_signal_while_the_ledger_is_locked_loses_no_order(self):
        """The board's SIGTERM or SIGHUP while another process holds the
        ledger after P: the door waits a second more for the lock. Let go
        within it, the order goes in whole; held on, the order is named (node,
        time, item, masked number) in the error log, the system log and the
        debug log before the door ends, within the usual bound plus that
        second."""
        shim = os.environ.get("TALLIMAR_SYSLOG_SHIM")
        if not shim or not os.path.exists(shim):
            self.skipTest("the syslog shim is not built (TALLIMAR_SYSLOG_SHIM)")
        order = Order()
        cases = [(signal.SIGTERM, None), (signal.SIGHUP, None), (signal.SIGTERM, 0.3)]
        for signo, let_go_after in cases:
            with self.subTest(signal=signal.Signals(signo).name, let_go_after=let_go_after):
                self.scratch = harness.Scratch()
                self.addCleanup(self.scratch.cleanup)
                self.scratch.set_config_line(2, BOARD)
                examples = Examples(self.scratch.path)
                node = int(harness.dos_lines(self.scratch.read("DOOR.SYS"))[3])
                before = b'"EARLIER","1"\r\n'
                held = open(self.scratch.file("BBSTALLY.TLY"), "ab")
                self.addCleanup(held.close)
                held.write(before)
                held.flush()
                fcntl.lockf(held, fcntl.LOCK_EX)
                record, log = self.scratch.file("syslog.record"), self.scratch.file("debug.log")
                door = self.door(env={"LD_PRELOAD": harness.faketime_library() + ":" + shim,
                                      "TALLIMAR_SYSLOG_RECORD": record,
                                      "GATEWRIGHT_DEBUG_LOG": log})
                walk(door, self.path_to_process())
                door.wait_for(door.in_lock_wait, 5.0, "the door waiting for the lock")
                self.assertIsNone(door.exit_code,
                                  "the door did not wait for the lock\n" + door.describe())
                door.signal(signo)
                if let_go_after is not None:
                    time.sleep(let_go_after)
                    held.close()
                    self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 0, door.describe())
                    self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                                     before + order.ledger_line(examples.config, examples.items))
                    self.assertTrue(self.scratch.exists("lastcall.tly"))
                    self.assertFalse(self.scratch.exists("GATEWR.ERR"))
                    continue
                self.assertEqual(door.wait_exit(END_LIMIT + 6.0), 1, door.describe())
                took = door.ended - door.signal_at
                self.assertLess(took, END_LIMIT + 1.0, "the door took %.2f s to end" % took)
                self.assertEqual(self.scratch.read("BBSTALLY.TLY"), before)
                masked = order.number[0] + order.number[1][:2] + "******" + order.number[3]
                named = ("order not recorded in the ledger: node %d, " % node).encode()
                error_log = self.scratch.read("GATEWR.ERR")
                lines = error_log.split(b"\r\n")
                self.assertEqual(len(lines), 3, error_log)
                m = ERROR_LINE.fullmatch(lines[0] + b"\r\n")
                self.assertIsNotNone(m, error_log)
                self.assertEqual(int(m.group("number")), 70)
                self.assertTrue(lines[1].startswith(b"Gatewright: " + named), error_log)
                self.assertIn(b", card " + masked.encode(), lines[1])
                with open(record, "rb") as f:
                    logged = f.read()
                for where, text in (("system log", logged), ("debug log", self.scratch.read("debug.log"))):
                    self.assertIn(named, text, where)
                    self.assertIn(masked.encode(), text, where)
                for text in (error_log, logged):
                    self.assertNotIn("".join(order.number).encode(), text, "the whole number")

    def test_a_ledger_locked_for_good_is_a_failed_record_after_ten_seconds(self):
        self.hold_lock("BBSTALLY.TLY")
        door = self.door()
        walk(door, self.path_to_process())
        pressed = time.monotonic()
        self.assertEqual(door.wait_exit(10.0 + 2.0 + END_LIMIT + 5.0), 1, door.describe())
        self.assertGreater(door.ended - pressed, 10.0 - 0.5)
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"), b"")
        self.assertFalse(self.scratch.exists("lastcall.tly"))
        self.assertEqual(door.caller.text_at(18, 5, len(NOT_RECORDED_LINE)), NOT_RECORDED_LINE,
                         door.describe())
        self.assertEqual(error_number(self.scratch), 70)
        self.assertRegex(door.stderr(), r"fatal error 70 .*BBSTALLY\.TLY is locked by another")

    def test_a_locked_error_log_holds_the_fatal_error_path_no_longer_than_a_signal(self):
        os.mkfifo(self.scratch.file("BBSTALLY.TLY"), 0o600)
        self.hold_lock("GATEWR.ERR")
        log = self.scratch.file("debug.log")
        door = self.door(env={"GATEWRIGHT_DEBUG_LOG": log})
        walk(door, self.path_to_process())
        # The report's two seconds, then the wait on the error log's lock.
        door.wait_for(door.in_lock_wait, 10.0, "the door waiting for the error log's lock")
        self.assertIsNone(door.exit_code, "the door did not wait for the lock\n" + door.describe())
        door.signal(signal.SIGTERM)
        self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 1, door.describe())
        self.assertLess(door.ended - door.signal_at, END_LIMIT)
        self.assertEqual(self.scratch.read("GATEWR.ERR"), b"")
        # Standard error keeps its one report line; the console and the debug
        # log hear that the error log was not written.
        self.assertEqual(len(door.stderr().splitlines()), 1, door.stderr())
        self.assertIn(b"GATEWR.ERR could not be written", self.scratch.read("debug.log"))

    def test_another_accounts_ledger_that_others_can_read_gets_no_card_data(self):
        fault_tools.require_nobody(self)
        before = b'"CORVANTH","500","4111111111111111","(555)000-0001","1228","EARLIER ONE",' \
                 b'"1 A ST","X","Y","1","USA","12-01-2026"\r\n'
        self.scratch.write("BBSTALLY.TLY", before)
        fault_tools.open_to_nobody(self.scratch, writable_dir=True)
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o666)  # root's, open to all
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.as_nobody(), fake_time=False)
        self.addCleanup(door.close)
        door.start()
        walk(door, self.path_to_process())
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"), before, "card data written")
        self.assertEqual(fault_tools.mode_of(self.scratch.file("BBSTALLY.TLY")), 0o666)
        self.assertFalse(self.scratch.exists("lastcall.tly"))
        self.assertEqual(error_number(self.scratch), 70)
        self.assertRegex(door.stderr(),
                         r"fatal error 70 .*BBSTALLY\.TLY has mode 0666 and belongs to another")
        self.assertEqual(door.caller.text_at(18, 5, len(NOT_RECORDED_LINE)), NOT_RECORDED_LINE)

    def test_full_disk_leaves_no_empty_file_behind(self):
        harness.require_tool(self, "prlimit")
        # Room for no line at all: neither the ledger's nor the error log's.
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.file_size_limit(16))
        self.addCleanup(door.close)
        door.start()
        walk(door, self.path_to_process())
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        self.assertEqual(self.scratch.listing(), sorted(harness.EXAMPLE_FILES + (".door-stderr",)))
        self.assertEqual(door.caller.text_at(18, 5, len(NOT_RECORDED_LINE)), NOT_RECORDED_LINE)


class DropFilesAsBoardsLeaveThemTest(harness.DoorTestCase):

    def run_and_answer_no(self, door):
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("N")
        return door.wait_exit(15.0)

    def test_linked_door_sys_is_written_back_through_the_link(self):
        os.makedirs(self.scratch.file("bbs/node1"))
        target = self.scratch.file("bbs/node1/DOOR.SYS")
        before = self.scratch.read("DOOR.SYS")
        os.rename(self.scratch.file("DOOR.SYS"), target)
        os.symlink("bbs/node1/DOOR.SYS", self.scratch.file("DOOR.SYS"))
        door = self.door()
        self.assertEqual(self.run_and_answer_no(door), 0, door.describe())
        self.assertTrue(os.path.islink(self.scratch.file("DOOR.SYS")), "the link was replaced")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), writeback.door_sys(before))
        self.assertEqual(os.listdir(self.scratch.file("bbs/node1")), ["DOOR.SYS"])

    def test_fresh_door_sys_beside_a_stale_upper_case_twin(self):
        self.scratch.set_config_line(1, "door.sys")
        stale = self.scratch.read("DOOR.SYS")
        lines = harness.dos_lines(stale)
        lines[9] = b"FRESH CALLER"
        fresh = harness.crlf(lines)
        self.scratch.write("door.sys", fresh)
        stale_mtime = os.stat(self.scratch.file("DOOR.SYS")).st_mtime_ns
        door = self.door()
        self.assertEqual(self.run_and_answer_no(door), 0, door.describe())
        self.assertEqual(self.scratch.read("door.sys"), writeback.door_sys(fresh))
        self.assertEqual(self.scratch.read("DOOR.SYS"), stale)
        self.assertEqual(os.stat(self.scratch.file("DOOR.SYS")).st_mtime_ns, stale_mtime)

    def test_huge_drop_file_is_refused_without_reading_it(self):
        with open(self.scratch.file("DOOR.SYS"), "r+b") as f:
            f.truncate(100 * MIB)  # sparse: the lines, then 100 MB of NULs
        probe = harness.Door(self.scratch, fake_time=False)
        proc = subprocess.Popen(probe.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.scratch.path,
                                env=probe.environment())
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdin.close)
        # wait4 gives this door's own peak, not that of every door run before it.
        deadline = time.monotonic() + 20.0
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                proc.kill()
                self.fail("the door did not end on a 100 MB drop file")
            time.sleep(0.02)
        proc.returncode = os.waitstatus_to_exitcode(status)
        err = proc.stderr.read().decode("utf-8", "replace")
        self.assertEqual(proc.returncode, 1, err)
        self.assertLess(usage.ru_maxrss * 1024, 64 * MIB, "peak resident memory")
        self.assertRegex(err, r"fatal error 14 .*DOOR\.SYS is larger than 1024 KiB")
        self.assertEqual(os.path.getsize(self.scratch.file("DOOR.SYS")), 100 * MIB)

    def test_empty_and_one_line_door_sys_are_refused(self):
        for label, data, held in (("empty", b"", "0 lines"), ("one line", b"COM1:\r\n", "1 line")):
            with self.subTest(label):
                self.scratch.write("DOOR.SYS", data)
                if self.scratch.exists("GATEWR.ERR"):
                    self.scratch.remove("GATEWR.ERR")
                door = self.door()
                self.assertEqual(door.wait_exit(15.0), 1, door.describe())
                self.assertEqual(self.scratch.read("DOOR.SYS"), data, "rewritten")
                self.assertEqual(error_number(self.scratch), 62)
                self.assertIn("the drop file DOOR.SYS has %s; its format needs at least 19" % held,
                              door.stderr())


class SysopReportTest(harness.DoorTestCase):

    def test_missing_screens_file_is_named_on_standard_error(self):
        self.scratch.remove("tallimar.scr")
        door = self.door()
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        report = [line for line in door.stderr().splitlines() if "fatal error" in line]
        self.assertEqual(len(report), 1, door.stderr())
        self.assertRegex(report[0], r"^tallimar: fatal error 53 \(File not found\): .*tallimar\.scr")
        self.assertEqual(error_number(self.scratch), 53)

    def test_debug_log_is_private_and_holds_no_answers(self):
        log = self.scratch.file("debug.log")
        door = self.door(env={"GATEWRIGHT_DEBUG_LOG": log})
        examples = Examples(self.scratch.path)
        walk(door, answered(order_path(examples), "process", "P"))
        self.assertEqual(door.wait_exit(15.0), 0, door.describe())
        self.assertEqual(fault_tools.mode_of(log), 0o600)
        with open(log, "rb") as f:
            text = f.read()
        self.assertIn(b"end, exit code 0", text)
        order = Order()
        answers = [order.card_digits(), "".join(order.number[:2]), order.name, order.name.upper(),
                   order.street, order.street.upper(), order.city.upper(), order.zip_code,
                   "".join(order.phone), order.month + order.year]
        for answer in answers:
            self.assertNotIn(answer.encode("cp437"), text, "an answer in the debug log")

    def test_debug_log_holds_the_lines_of_every_part_of_the_run(self):
        """The run opens one log and hands it on: the file service's lines
        (a folder of temporaries that is not one) and the fatal report reach
        the same file as the run's own start and end."""
        log = self.scratch.file("debug.log")
        self.scratch.write(harness.TEMPORARIES, b"not a folder\r\n")
        self.scratch.remove("tallimar.scr")
        door = self.door(env={"GATEWRIGHT_DEBUG_LOG": log})
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        with open(log, "rb") as f:
            text = f.read()
        for line in (b"start, pid", b".temporaries is not this account's own closed folder",
                     b"tallimar.scr", b"end, exit code 1"):
            self.assertIn(line, text)


if __name__ == "__main__":
    unittest.main()
