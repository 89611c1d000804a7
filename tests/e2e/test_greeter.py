"""The example door built on the framework alone: it greets the caller by the
drop file's name, shows the minutes left, asks its one question through the
framework's input (the sysop's keys and the watches acting meanwhile),
appends the answer to a file of its directory and writes the drop file
back."""

import os
import shutil
import unittest

import harness
import writeback

UP = b"\x1b[A"
# BBS software sends SIGKILL a few seconds after the hang-up.
LIMIT = harness.scaled(2.0)


def greeter_binary():
    path = os.environ.get("TALLIMAR_GREETER_BIN")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("TALLIMAR_GREETER_BIN does not name the built example door")
    return path


class GreeterDoor(harness.Door):

    def __init__(self, scratch, **kwargs):
        kwargs.setdefault("args", ("greeter.cfg", "/FD"))
        super().__init__(scratch, **kwargs)

    def command(self):
        return [greeter_binary()] + self.args


def console_minutes(door):
    """The minutes left on the console's status line (row 25, before column 74)."""
    return int(door.console.row(25)[69:73])


class GreeterTest(harness.DoorTestCase):

    examples = ("DOOR.SYS",)

    def setUp(self):
        super().setUp()
        shutil.copy(os.path.join(harness.examples_dir(), "greeter", "greeter.cfg"),
                    self.scratch.file("greeter.cfg"))
        self.door_sys = self.scratch.read("DOOR.SYS")

    def greeter(self, **kwargs):
        door = GreeterDoor(self.scratch, **kwargs)
        self.addCleanup(door.close)
        return door.start()

    def test_greets_asks_and_writes_the_drop_file_back(self):
        door = self.greeter(console=True)
        door.wait_for_text("Hello, ALEX, and welcome to Corvanth BBS.")
        self.assertTrue(door.caller.shows("You have 60 minutes left today."), door.describe())
        door.wait_for_text("What is your favourite colour? ")
        # The sysop's key acts during the question: five more minutes.
        door.wait_for_console("What is your favourite colour? ")
        before = console_minutes(door)
        door.console_send(UP)
        door.wait_for(lambda: console_minutes(door) == before + 5, 5.0, "five more minutes")
        door.send("blue\r")
        door.wait_for_text("blue it is. Goodbye!")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(self.door_sys, minutes_in_door=-5).decode("cp437"))
        self.assertFalse(self.scratch.exists("GATEWR.ERR"))
        # The answer, appended under the framework's lock with the caller's name.
        self.assertEqual(self.scratch.read("ANSWERS.TXT"), b"ALEX TESTER: blue\r\n")

    def test_hang_up_at_the_question_ends_through_the_watches(self):
        door = self.greeter()
        door.wait_for_text("What is your favourite colour? ")
        door.hang_up()
        self.assertEqual(door.wait_exit(LIMIT + 3.0), 0, door.describe())
        self.assertLess(door.ended - door.hang_up_at, LIMIT)
        self.assertFalse(door.caller.ever_showed("Goodbye!"))
        self.assertFalse(self.scratch.exists("ANSWERS.TXT"))
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(self.door_sys).decode("cp437"))

    def test_a_short_configuration_ends_through_the_error_path(self):
        self.scratch.write("greeter.cfg", b"DOOR.SYS\r\n")
        door = self.greeter()
        door.wait_for_text("The door cannot go on; the sysop has been told.")
        self.assertEqual(door.wait_exit(), 1, door.describe())
        self.assertIn("ERROR #  62  in Line 2", self.scratch.read("GATEWR.ERR").decode("cp437"))
        # The report on standard error carries the running door's name.
        self.assertIn("greeter: fatal error 62", door.stderr())

if __name__ == "__main__":
    unittest.main()
