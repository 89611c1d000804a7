"""What a caller cannot do: no byte sequence from the caller acts as a sysop
key (shell, chat, exit, time, toggles) or names a path, the files with card
data are the owner's alone (0600), and nothing typed changes the number of
ledger fields."""

import os
import shutil
import tempfile
import stat
import unittest

import fault_tools
import harness
import writeback
from caller import Caller
from order_model import READY_Q, Examples, Order

# What the sysop's keys send from a terminal, and the PC key codes as NUL and
# a scan code: F5 (shell), F8 (exit), F10 (chat), F9, F3, F4, F7, Home, the
# four arrows (time and security level), Alt-X and Alt-N.
SYSOP_KEYS = [
    b"\x1b[15~", b"\x1b[19~", b"\x1b[21~", b"\x1b[20~", b"\x1bOR", b"\x1bOS", b"\x1b[18~",
    b"\x1b[H", b"\x1bOH", b"\x1b[1~", b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D",
    b"\x1bOA", b"\x1bOB", b"\x1bOC", b"\x1bOD", b"\x1bx", b"\xf8", b"\xee",
    b"\x00\x3f", b"\x00\x42", b"\x00\x44", b"\x00\x43", b"\x00\x3d", b"\x00\x3e", b"\x00\x41",
    b"\x00\x47", b"\x00\x48", b"\x00\x50", b"\x00\x4b", b"\x00\x4d", b"\x00\x2d", b"\x00\x31",
    b"\x1b", b"\x1b\x1b[15~", b"\x1b[15;5~",
]

SHELL_SCRIPT = "#!/bin/sh\ntouch {marker}\n"


class CallerKeysTest(harness.DoorTestCase):

    def test_sysop_key_sequences_from_the_caller_change_nothing(self):
        """Every sysop key as the caller's terminal sends it, at the first
        question, with a sysop console attached: no shell runs, no chat
        opens, the door does not end, and the write-back shows no change of
        time or flags."""
        marker = self.scratch.file("shell-ran")
        self.scratch.write("shell.sh", SHELL_SCRIPT.format(marker=marker))
        os.chmod(self.scratch.file("shell.sh"), 0o755)
        door_sys = self.scratch.read("DOOR.SYS")
        door = self.door(console=True, env={"SHELL": self.scratch.file("shell.sh")})
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("Credit Card ready?")
        for keys in SYSOP_KEYS:
            door.send(keys)
            door.wait_took_keys(repr(keys))
        self.assertIsNone(door.exit_code, "a caller's key ended the door\n" + door.describe())
        self.assertFalse(os.path.exists(marker), "a caller's key started the shell")
        for text in ("Chat", "chat", "Sysop has exited", "Thank you for using"):
            self.assertFalse(door.caller.ever_showed(text), text + "\n" + door.describe())
        # The question is still open and takes its answer as before.
        self.assertEqual(door.caller.text_at(19, 5, len(READY_Q)), READY_Q)
        door.send("N")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(door_sys).decode("cp437"))

    def test_the_console_keys_still_work(self):
        """The same F8 on the sysop's console ends the door: the test above
        is not passing because the keys do nothing at all."""
        door = self.door(console=True)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("Credit Card ready?")
        door.console_send(b"\x1b[19~")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertTrue(door.caller.ever_showed("Thank you for using"), door.describe())
        # The farewell's rows hold the farewell alone, not the hint it lands on.
        farewell = [row.strip() for row in door.caller.rows()
                    if "Thank you for using" in row or "Please wait while" in row]
        self.assertEqual(farewell, ["Thank you for using Orvane CC Module",
                                    "Please wait while Corvanth BBS reloads."], door.describe())


class LedgerFieldsTest(harness.DoorTestCase):
    """Quotes, commas, CR and LF, ESC and control bytes, paths, in every field
    the caller types: the ledger line keeps its twelve fields."""

    HOSTILE = {
        "name": 'a"b",c,"\x01\x02\x1b[2J\nd\x7f',
        "street": '1 "x",""\x00,y\n..\\..\\etc',
        "city": '/etc/passwd","',
        "state": '",',
        "zip_code": '1",2\t3',
        "country": '"\x1b[15~\x1bx,\x07u',
    }

    def test_hostile_text_in_every_field(self):
        examples = Examples(self.scratch.path)
        order = Order(**self.HOSTILE)
        before = set(os.listdir(self.scratch.path))
        door = self.door()
        caller = Caller(door)
        caller.through_review(order, examples)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        ledger = self.scratch.read("BBSTALLY.TLY")
        self.assertEqual(ledger.count(b"\r\n"), 1, ledger)
        self.assertTrue(ledger.endswith(b"\r\n"))
        self.assertTrue(fault_tools.intact_ledger_line(ledger[:-2]), ledger)
        rows = fault_tools.ledger_rows(ledger)
        self.assertEqual(len(rows), 1)
        self.assertEqual(len(rows[0]), fault_tools.LEDGER_FIELDS, rows)
        # What reaches a field: printable text, a double quote as a single one.
        for field in rows[0]:
            self.assertTrue(all(32 <= ord(c) < 127 for c in field), repr(field))
        self.assertEqual(rows[0][5], "A'B',C,'")
        # Nothing typed became a file.
        after = set(harness.names(self.scratch.path)) - {".door-stderr"}
        self.assertEqual(after - before, {"BBSTALLY.TLY", "lastcall.tly"})


class CardDataModeTest(harness.DoorTestCase):
    """The ledger and the notification hold card numbers: 0600 whatever the
    umask, and an older, wider mode is narrowed."""

    def place(self, umask, env=None):
        examples = Examples(self.scratch.path)
        old = os.umask(umask)
        try:
            door = self.door(env=env)
        finally:
            os.umask(old)
        caller = Caller(door)
        caller.through_review(Order(), examples)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        self.assertEqual(door.wait_exit(), 0, door.describe())

    def modes(self):
        return {n: fault_tools.mode_of(self.scratch.file(n)) for n in ("BBSTALLY.TLY", "lastcall.tly")}

    def test_new_files_with_an_open_umask(self):
        self.place(0)
        self.assertEqual(self.modes(), {"BBSTALLY.TLY": 0o600, "lastcall.tly": 0o600})

    def test_wider_modes_are_narrowed(self):
        self.scratch.write("BBSTALLY.TLY", b"")
        self.scratch.write("lastcall.tly", b"old\r\n")
        for name in ("BBSTALLY.TLY", "lastcall.tly"):
            os.chmod(self.scratch.file(name), 0o666)
        self.place(0o022)
        self.assertEqual(self.modes(), {"BBSTALLY.TLY": 0o600, "lastcall.tly": 0o600})
        # The drop file keeps the mode the BBS gave it.
        self.assertEqual(stat.S_IMODE(os.stat(self.scratch.file("DOOR.SYS")).st_mode), 0o644)

    def test_no_file_of_the_run_outside_the_door_directory_is_left(self):
        """Nothing but the door's own files appears, in the directory or in
        the temporary directory (no debug log, no capture, no temporary copy).
        The door gets a temporary directory of its own, since the machine's
        /tmp is shared with whatever else runs beside the tests."""
        tmp = tempfile.mkdtemp(prefix="tallimar-e2e-tmp-")
        self.addCleanup(shutil.rmtree, tmp, True)
        self.place(0o022, env={"TMPDIR": tmp})
        names = set(harness.names(self.scratch.path)) - {".door-stderr"}
        self.assertEqual(names, set(harness.EXAMPLE_FILES) | {"BBSTALLY.TLY", "lastcall.tly"})
        self.assertEqual(os.listdir(tmp), [])

if __name__ == "__main__":
    unittest.main()
