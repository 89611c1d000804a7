"""Faults of the real door: the caller hanging up at every question and in
the pauses, SIGHUP and SIGTERM, a ledger that cannot be written, a drop file
that cannot be written back, and drop and data files that are empty,
truncated, binary, with other line ends or with huge lines."""

import concurrent.futures
import os
import random
import signal
import time
import unittest

import fault_tools
import harness
import test_dropfiles
import writeback
from fault_tools import END_LIMIT, ERROR_LINE
from order_model import (ABORT_Q1, ADDRESS_FIELDS, AFFIRM_Q1, BLOCK_Q, CARD_Q, EXPIRED_Q,
                         EXPIRY_Q, NAME_Q, NUMBER_Q1, NUMBER_Q2, PHONE_Q, PROCESS_Q1, READY_Q,
                         REVIEW_Q, VISA_Q, Examples, Order)

# Doors run side by side in the tables below.
PARALLEL = 3 if harness.sanitized() else 6

HANG_UP = "hang up"


def question(row, col, text, fresh=None, timeout=5.0):
    """A step that waits for a question at its place."""
    return lambda door: door.wait_prompt(row, col, text, timeout, fresh=fresh)


def item_list(examples):
    return question(8, 6, examples.items[0].list_line(1))


def order_path(examples):
    """The questions of a whole VISA order with the answers given to each."""
    order = Order()
    path = [
        ("ready", question(19, 5, READY_Q, timeout=10.0), "Y"),
        ("card", question(19, 5, CARD_Q), "V"),
        ("VISA length", question(19, 5, VISA_Q), "16"),
        ("item", item_list(examples), "1\r"),
        ("card number", question(18, 5, NUMBER_Q1, fresh="Please enter your card number or "),
         "".join(order.number)),
        ("card number again", question(18, 5, NUMBER_Q2), "".join(order.number)),
        ("expiry", question(18, 5, EXPIRY_Q), order.month + order.year),
        ("name", question(18, 5, NAME_Q), order.name + "\r"),
        ("phone", question(18, 5, PHONE_Q), "".join(order.phone)),
    ]
    for q, value in zip(ADDRESS_FIELDS, (order.street, order.city, order.state, order.zip_code,
                                         order.country)):
        path.append((q.split()[-1].rstrip(":").lower(), question(18, 5, q), value + "\r"))
    path += [
        ("review", question(18, 5, REVIEW_Q), "Y"),
        ("affirm", question(18, 5, AFFIRM_Q1), "Y"),
        ("process", question(18, 5, PROCESS_Q1,
                             fresh="Do you want me to process this charge? Press "), "P"),
    ]
    return path


def upto(path, label):
    """The path up to and including the question `label`, left unanswered."""
    for i, (name, wait, _) in enumerate(path):
        if name == label:
            return path[:i] + [(name, wait, None)]
    raise KeyError(label)


def answered(path, label, answer):
    """The path up to `label`, given `answer` there instead."""
    steps = upto(path, label)
    name, wait, _ = steps[-1]
    return steps[:-1] + [(name, wait, answer)]


def hang_up_cases(examples):
    """Every point at which the caller hangs up: each question of the order
    unanswered, half an answer typed, the questions off the main path, and
    the pause after "Q"."""
    path = order_path(examples)
    cases = [("at " + name, upto(path, name)) for name, _, _ in path]
    cases += [
        ("half-way through the card number",
         answered(path, "card number", "41111111") + [("typed", None, None)]),
        ("half-way through the name", answered(path, "name", "john q") + [("typed", None, None)]),
        ("at the expired-date question",
         answered(path, "expiry", "0120") + [("expired", question(18, 5, EXPIRED_Q), None)]),
        ("at the block to correct",
         answered(path, "review", "N") + [("block", question(18, 5, BLOCK_Q), None)]),
        ("at the abort question",
         answered(path, "process", "A") + [("abort", question(18, 5, ABORT_Q1), None)]),
        ("in the pause after Q",
         answered(path, "card", "q")
         + [("pause", lambda door: door.wait_for_text("Returning to the Main Menu."), None)]),
    ]
    return cases


def walk(door, steps):
    """Answers the steps; the last one is left unanswered."""
    for name, wait, answer in steps:
        if wait is not None:
            wait(door)
        if answer is not None:
            door.send(answer)
        elif name == "typed":
            door.wait_took_keys("the keys typed so far")


def run_side_by_side(test, cases, run):
    """Runs `run(label, case)` for every case on a few threads; reports each
    failure under its own label."""
    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        futures = {pool.submit(run, label, case): label for label, case in cases}
        for future in concurrent.futures.as_completed(futures):
            with test.subTest(futures[future]):
                future.result()


class HangUpTest(unittest.TestCase):
    """The caller hangs up, or the BBS signals, at a point of the dialogue."""

    def new_scratch(self):
        scratch = harness.Scratch()
        self.addCleanup(scratch.cleanup)
        return scratch

    def start(self, scratch, **kwargs):
        door = harness.Door(scratch, **kwargs)
        self.addCleanup(door.close)
        return door.start()

    def test_hang_up_at_every_question_and_pause(self):
        examples = Examples(harness.examples_dir())
        cases = hang_up_cases(examples)

        def run(label, steps):
            scratch = self.new_scratch()
            door_sys = scratch.read("DOOR.SYS")
            door = self.start(scratch, console=True)
            walk(door, steps)
            door.hang_up()
            fault_tools.assert_ended_by_carrier_loss(self, door, door.hang_up_at,
                                                     writeback.door_sys(door_sys))
            fault_tools.assert_console_restored(self, door)
            self.assertEqual(set(harness.names(scratch.path)) - {".door-stderr"},
                             set(harness.EXAMPLE_FILES), "files left behind")

        run_side_by_side(self, cases, run)
        print("hang-up points tried: %d" % len(cases))

    def test_hang_up_as_the_order_is_processed(self):
        """"P" and the hang-up at once: the order is recorded whole (ledger
        line and notification) or not at all."""
        examples = Examples(harness.examples_dir())
        scratch = self.new_scratch()
        door = self.start(scratch)
        walk(door, answered(order_path(examples), "process", "P"))
        door.hang_up()
        self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 0, door.describe())
        self.assertLess(door.ended - door.hang_up_at, END_LIMIT)
        ledger = scratch.read("BBSTALLY.TLY") if scratch.exists("BBSTALLY.TLY") else b""
        if ledger:
            self.assertEqual(ledger, Order().ledger_line(examples.config, examples.items))
            self.assertTrue(scratch.exists("lastcall.tly"), "a ledger line without its notification")
        else:
            self.assertFalse(scratch.exists("lastcall.tly"), "a notification without its ledger line")

    def test_signals_at_a_question(self):
        """SIGTERM from the BBS at a question ends the door through the
        carrier-loss path; so does SIGHUP once the call is gone."""
        examples = Examples(harness.examples_dir())
        path = order_path(examples)
        cases = [("%s at %s" % (signal.Signals(signo).name, at), (signo, at))
                 for signo in (signal.SIGTERM, signal.SIGHUP) for at in ("ready", "name", "process")]

        def run(label, case):
            signo, at = case
            scratch = self.new_scratch()
            door_sys = scratch.read("DOOR.SYS")
            door = self.start(scratch, console=True)
            walk(door, upto(path, at))
            if signo == signal.SIGHUP:
                # The BBS's SIGHUP after the caller's line has dropped: the
                # pty is closed on the door's side too.
                door.caller.closed = True
                os.close(door.caller.master)
            door.signal(signo)
            fault_tools.assert_ended_by_carrier_loss(self, door, door.signal_at,
                                                     writeback.door_sys(door_sys))
            fault_tools.assert_console_restored(self, door)
            self.assertFalse(door.caller.ever_showed("Thank you for using"))

        run_side_by_side(self, cases, run)

    def test_sighup_from_the_bbs_with_the_line_still_up(self):
        """BBS software signals the hang-up while the door's line still
        answers (Synchronet keeps the pseudo-terminal open): the SIGHUP alone
        ends the call through the carrier-loss path."""
        scratch = self.new_scratch()
        door_sys = scratch.read("DOOR.SYS")
        door = self.start(scratch)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.signal(signal.SIGHUP)
        fault_tools.assert_ended_by_carrier_loss(self, door, door.signal_at,
                                                 writeback.door_sys(door_sys))

    def test_the_console_hanging_up_leaves_the_call_alone(self):
        """The sysop's terminal goes away in a remote run: only the console
        goes; the caller carries on and the door ends normally after."""
        scratch = self.new_scratch()
        door_sys = scratch.read("DOOR.SYS")
        door = self.start(scratch, console=True)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("Credit Card ready?")
        door.console.closed = True
        os.close(door.console.master)
        os.close(door.console_slave)
        door.console_slave = None
        door.wait_for(lambda: not door.holds_console() and door.in_its_wait(), 5.0,
                      "the door to let the console go and wait again")
        door.drain()
        self.assertIsNone(door.exit_code, door.describe())
        door.send("N")
        self.assertEqual(door.wait_exit(10.0), 0, door.describe())
        self.assertEqual(scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(door_sys).decode("cp437"))

    def test_hang_up_in_the_pause_of_the_fatal_path(self):
        """The item list is missing: the fatal path pauses, the caller hangs up
        in that pause, and the path goes on to its log line and exit code 1
        within the pause, with nothing written back."""
        scratch = self.new_scratch()
        scratch.remove("subscrib.lst")
        door_sys = scratch.read("DOOR.SYS")
        door = self.start(scratch)
        examples = Examples(harness.examples_dir())
        walk(door, answered(order_path(examples), "VISA length", "16"))
        # The report goes to standard error (no console); the pause follows it.
        door.wait_for(lambda: "File not found" in door.stderr(), 5.0, "the fatal report")
        door.hang_up()
        self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 1, door.describe())
        self.assertLess(door.ended - door.hang_up_at, END_LIMIT)
        self.assertRegex(scratch.read("GATEWR.ERR"), ERROR_LINE)
        self.assertEqual(int(ERROR_LINE.fullmatch(scratch.read("GATEWR.ERR")).group("number")), 53)
        self.assertEqual(scratch.read("DOOR.SYS"), door_sys)


class LedgerWriteFailureTest(harness.DoorTestCase):
    """The ledger cannot take the order's line: the ledger stays byte for byte
    as it was, the error log gets its line where it can be written, no
    notification is written, and the door ends with exit code 1."""

    EARLIER = [b'"CORVANTH","500","4111111111111111","(555)000-0001","1228","EARLIER ONE","1 A ST",'
               b'"X","Y","1","USA","12-01-2026"\r\n',
               b'"CORVANTH","2500","5500000000000004","(555)000-0002","0129","EARLIER TWO","2 B ST",'
               b'"X","Y","2","USA","12-02-2026"\r\n']

    def setUp(self):
        super().setUp()
        self.examples = Examples(self.scratch.path)
        self.door_sys = self.scratch.read("DOOR.SYS")

    def place_order(self, door):
        walk(door, answered(order_path(self.examples), "process", "P"))

    def assertFailedCleanly(self, door, ledger_before, error_number, log_written=True):
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        after = self.scratch.read("BBSTALLY.TLY") if self.scratch.exists("BBSTALLY.TLY") else None
        self.assertEqual(after, ledger_before, "the ledger changed")
        self.assertFalse(self.scratch.exists("lastcall.tly"))
        if log_written:
            log = self.scratch.read("GATEWR.ERR")
            m = fault_tools.error_entry(log)
            self.assertIsNotNone(m, log)
            self.assertTrue(fault_tools.ORDER_NOTE.search(log), "the order is not named")
            self.assertEqual(int(m.group("number")), error_number)
        self.assertEqual(self.scratch.read("DOOR.SYS"), self.door_sys, "written back on the fatal path")
        left = set(harness.names(self.scratch.path)) - set(harness.EXAMPLE_FILES) - {
            ".door-stderr", "BBSTALLY.TLY", "GATEWR.ERR"}
        self.assertEqual(left, set(), "temporary files left behind")

    def test_file_size_limit_mid_line(self):
        """The limit falls inside the new line: the part written is taken back."""
        require_tool(self, "prlimit")
        before = b"".join(self.EARLIER)
        self.scratch.write("BBSTALLY.TLY", before)
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.file_size_limit(len(before) + 40))
        self.addCleanup(door.close)
        door.start()
        self.place_order(door)
        self.assertFailedCleanly(door, before, 61)

    def test_file_size_limit_on_a_new_ledger(self):
        require_tool(self, "prlimit")
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.file_size_limit(100))
        self.addCleanup(door.close)
        door.start()
        self.place_order(door)
        self.assertEqual(door.wait_exit(15.0), 1, door.describe())
        # No line, not even a part of one, and no empty ledger either.
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))
        self.assertFalse(self.scratch.exists("lastcall.tly"))
        self.assertEqual(int(ERROR_LINE.fullmatch(self.scratch.read("GATEWR.ERR")).group("number")), 61)

    def test_directory_the_door_may_not_write(self):
        """As an unprivileged user in a directory it may only read: neither
        the ledger nor the error log can be created."""
        fault_tools.require_nobody(self)
        fault_tools.open_to_nobody(self.scratch, writable_dir=False)
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.as_nobody(), fake_time=False)
        self.addCleanup(door.close)
        door.start()
        self.place_order(door)
        self.assertFailedCleanly(door, None, 70, log_written=False)
        self.assertFalse(self.scratch.exists("GATEWR.ERR"))
        self.assertIn("Permission denied", door.stderr())

    def test_ledger_the_door_may_not_open(self):
        """The ledger belongs to another user (0600); the directory is open,
        so the error log gets its line."""
        fault_tools.require_nobody(self)
        before = b"".join(self.EARLIER)
        self.scratch.write("BBSTALLY.TLY", before)
        fault_tools.open_to_nobody(self.scratch, writable_dir=True)
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.as_nobody(), fake_time=False)
        self.addCleanup(door.close)
        door.start()
        self.place_order(door)
        self.assertFailedCleanly(door, before, 70)


class WriteBackFailureTest(harness.DoorTestCase):
    """The drop file cannot be written back: the write-back's error takes the
    fatal-error path (exit code 1, its log line where the log can be
    written), and the BBS finds the old file whole, never a part of the new
    one, with no temporary file left beside it."""

    def run_and_answer_no(self, door):
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("N")
        return door.wait_exit(15.0)

    def assertOldFileKept(self, before, error_number, log_written):
        after = fault_tools.snapshot(self.scratch.path)
        log = after.pop("GATEWR.ERR", None)
        self.assertEqual(after, before)
        if log_written:
            m = ERROR_LINE.fullmatch(log or b"")
            self.assertIsNotNone(m, log)
            self.assertEqual(int(m.group("number")), error_number)
        else:
            self.assertIsNone(log)

    def test_directory_read_only_for_the_door(self):
        fault_tools.require_nobody(self)
        fault_tools.open_to_nobody(self.scratch, writable_dir=False)
        # The drop file itself is the door's to write; the directory is not.
        fault_tools.give_to_nobody(self.scratch, "DOOR.SYS")
        before = fault_tools.snapshot(self.scratch.path)
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.as_nobody(), fake_time=False)
        self.addCleanup(door.close)
        door.start()
        self.assertEqual(self.run_and_answer_no(door), 1, door.describe())
        self.assertOldFileKept(before, 70, log_written=False)
        self.assertIn("Permission denied", door.stderr())

    def test_killed_at_any_moment_of_the_write_back(self):
        """SIGKILL a little later each time after the caller's last answer:
        the BBS finds the old DOOR.SYS or the complete new one, nothing else
        under its name (a temporary file may stay behind a SIGKILL)."""
        old = self.scratch.read("DOOR.SYS")
        new = writeback.door_sys(old)
        seen = []

        def run(label, delay):
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            door = harness.Door(scratch)
            self.addCleanup(door.close)
            door.start()
            door.wait_prompt(19, 5, READY_Q, 10.0)
            door.send("N")
            deadline = time.monotonic() + delay
            while time.monotonic() < deadline:
                pass
            try:
                os.kill(door.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            door.wait_exit(10.0)
            got = scratch.read("DOOR.SYS")
            self.assertIn(got, (old, new), "a part of the new DOOR.SYS")
            seen.append(got == new)

        run_side_by_side(self, [("after %.1f ms" % (d * 1000), d)
                                for d in (i * 0.0005 for i in range(16))], run)
        print("kills during the write-back: %d, new file found after %d" % (len(seen), sum(seen)))

    def test_file_size_limit_inside_the_new_file(self):
        require_tool(self, "prlimit")
        before = fault_tools.snapshot(self.scratch.path)
        new = writeback.door_sys(before["DOOR.SYS"])
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.file_size_limit(len(new) // 2))
        self.addCleanup(door.close)
        door.start()
        self.assertEqual(self.run_and_answer_no(door), 1, door.describe())
        self.assertOldFileKept(before, 61, log_written=True)


# -- files that are not what they should be ----------------------------------

LONG = 100_000


def variants(data, binary_record):
    """The damaged forms of a file."""
    rng = random.Random(len(data))
    lines = harness.dos_lines(data)
    out = {
        "empty": b"",
        "truncated": data[:len(data) // 2],
        "binary": bytes(rng.randrange(256) for _ in range(600)),
    }
    if binary_record:
        out["100,000 bytes after the record"] = data + b"\xff" * LONG
    else:
        out["LF"] = b"".join(line + b"\n" for line in lines)
        out["CR"] = b"".join(line + b"\r" for line in lines)
        long = list(lines)
        long[min(1, len(long) - 1)] = b"W" * LONG
        out["a 100,000-character line"] = harness.crlf(long)
        long[min(1, len(long) - 1)] = b"@^*|%{" * (LONG // 6)
        out["a 100,000-character line of colour codes"] = harness.crlf(long)
    return out


def damaged_file_cases():
    """(label, subdir, drop file, file to damage, binary record) for every
    example drop file, the PCBoard companions and the door's data files."""
    cases = []
    root = os.path.join(harness.examples_dir(), "dropfiles")
    for sub in sorted(os.listdir(root)):
        for name in sorted(os.listdir(os.path.join(root, sub))):
            kind = test_dropfiles.kind_of(name)
            drops = [n for n in os.listdir(os.path.join(root, sub)) if test_dropfiles.kind_of(n)]
            primary = [n for n in drops if test_dropfiles.kind_of(n) in test_dropfiles.PRIMARY]
            drop = (primary or drops)[0]
            binary = name in ("PCBOARD.SYS", "USERS.SYS", "USERS")
            # The USERS.SYS directory's companions are the PCBoard directory's.
            companion = sub == "pcboard" and name in ("PCBOARD.DAT", "USERS")
            if (kind and not (sub == "userssys" and name == "PCBOARD.SYS")) or companion:
                cases.append(("%s/%s" % (sub, name), "dropfiles/" + sub, drop, name, binary))
    for name in ("tallimar.cfg", "tallimar.scr", "subscrib.lst"):
        cases.append((name, None, "DOOR.SYS", name, False))
    return cases


BAD_OUTPUT = ("AddressSanitizer", "runtime error", "terminate called", "Segmentation", "LeakSanitizer")


class DamagedFileTest(unittest.TestCase):
    """A clear error or a correct read, never a crash or a hang: the door
    ends by itself with exit code 0 or 1, and with LF or CR line ends it
    reads the file as with CR LF."""

    def run_case(self, label, case):
        subdir, drop, damaged, data, want_item_list = case
        c = test_dropfiles.Case(label, subdir, drop)
        self.addCleanup(c.scratch.cleanup)
        rel = os.path.join(subdir, damaged) if subdir else damaged
        c.scratch.write(rel, data)
        door = harness.Door(c.scratch)
        self.addCleanup(door.close)
        door.start()
        # Answers as far as the files allow: "N" at the first question, or
        # up to the item list when the item list is the file under test.
        try:
            door.wait_for(lambda: door.exit_code is not None or door.caller.shows(READY_Q), 15.0,
                          "the first question or the end")
            if door.exit_code is None:
                if want_item_list:
                    walk(door, answered(self.path, "VISA length", "16"))
                    door.wait_for(lambda: door.exit_code is not None or door.took_keys(), 10.0,
                                  "the item list's outcome")
                    door.drain()
                    if door.exit_code is None:
                        door.hang_up()
                else:
                    door.send("N")
        except harness.DoorTimeout:
            if door.exit_code is None:
                raise
        code = door.wait_exit(15.0)
        err = door.stderr()
        for bad in BAD_OUTPUT:
            self.assertNotIn(bad, err, "%s: %s" % (label, err[-1500:]))
        self.assertIn(code, (0, 1), "%s ended with %s\n%s" % (label, code, door.describe()))
        if code == 1 and c.scratch.exists("GATEWR.ERR"):
            self.assertRegex(c.scratch.read("GATEWR.ERR"), ERROR_LINE)
        return c, code

    def test_damaged_files(self):
        self.path = order_path(Examples(harness.examples_dir()))
        runs = []
        for label, subdir, drop, damaged, binary in damaged_file_cases():
            source = os.path.join(harness.examples_dir(), subdir or "", damaged)
            with open(source, "rb") as f:
                data = f.read()
            runs.append((label + " as written", (subdir, drop, damaged, data, damaged == "subscrib.lst")))
            for vname, vdata in variants(data, binary).items():
                runs.append(("%s, %s" % (label, vname),
                             (subdir, drop, damaged, vdata, damaged == "subscrib.lst")))
        results = {}

        def run(label, case):
            results[label] = self.run_case(label, case)

        run_side_by_side(self, runs, run)
        # Other line ends read the same: the door ends the same way and the
        # drop file is written back the same (a format that is not written
        # back keeps its own line ends).
        for label, (c, code) in results.items():
            for ends in ("LF", "CR"):
                if not label.endswith(", " + ends):
                    continue
                base = label[:-len(ends) - 2] + " as written"
                c0, code0 = results[base]
                with self.subTest(label):
                    self.assertEqual(code, code0)
                    if not (c.kind in test_dropfiles.NOT_WRITTEN_BACK
                            and label.split(",")[0].endswith(c.name)):
                        self.assertEqual(c.scratch.read(c.rel), c0.scratch.read(c0.rel))
        print("damaged-file runs: %d" % len(runs))


def require_tool(test, name):
    harness.require_tool(test, name)


if __name__ == "__main__":
    unittest.main()
