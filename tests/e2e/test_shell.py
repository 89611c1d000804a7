"""The sysop's F5 on the real console: the shell runs on the console terminal
only, inherits nothing but its three standard descriptors, and the door goes
on afterwards with the console back in raw mode."""

import os
import stat
import termios
import unittest

import harness
import writeback
from order_model import READY_Q

MARKER = "SHELL-OUTPUT-MARKER-7731"
F5 = b"\x1b[15~"

SHELL_SCRIPT = """#!/bin/sh
ls -l /proc/self/fd > {dir}/shell-fds.txt
stty -a > {dir}/shell-stty.txt 2>&1
cat /proc/$$/stat > {dir}/shell-stat.txt
echo {marker}
exit 0
"""


def raw_mode(attrs):
    lflag = attrs[3]
    return not lflag & (termios.ICANON | termios.ECHO)


class SysopShellTest(harness.DoorTestCase):

    def test_f5_runs_a_shell_on_the_console_only(self):
        shell = self.scratch.file("shell.sh")
        self.scratch.write("shell.sh", SHELL_SCRIPT.format(dir=self.scratch.path, marker=MARKER))
        os.chmod(shell, 0o755)
        door_sys = self.scratch.read("DOOR.SYS")

        door = self.door(console=True, env={"SHELL": shell})
        console_before = door.console_initial_attrs
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("Credit Card ready?")
        self.assertTrue(raw_mode(termios.tcgetattr(door.console_slave)),
                        "the console is not in raw mode while the door runs")
        shell_mark = len(door.caller.raw)
        door.console_send(F5)

        door.wait_for_text("I'm back. Thanks for waiting!", timeout=10.0)
        door.wait_for_text("Press (ENTER) to Continue")
        self.assertTrue(door.caller.ever_showed("Sysop has exited to DOS ..."), door.describe())
        self.assertTrue(self.scratch.exists("shell-fds.txt"), "the shell did not run")

        # The caller got the door's own messages and nothing of the shell.
        during = bytes(door.caller.raw[shell_mark:])
        self.assertNotIn(MARKER.encode(), during)
        self.assertNotIn(b"total 0", during)
        self.assertIn(MARKER.encode(), bytes(door.console.raw))

        # The shell held the console as descriptors 0 to 2 (1 goes to the
        # listing), and no other descriptor of the door.
        console_path = door.console_slave_path
        fds = {}
        for line in self.scratch.read("shell-fds.txt").decode().splitlines():
            if " -> " in line:
                name, target = line.split(" -> ", 1)
                fds[int(name.split()[-1])] = target
        self.assertEqual(fds.get(0), console_path, fds)
        self.assertEqual(fds.get(2), console_path, fds)
        self.assertEqual(fds.get(1), self.scratch.file("shell-fds.txt"), fds)
        # The pinned clock's library keeps its own shared memory open in
        # every process it is loaded into, the shell and ls included.
        others = {fd: t for fd, t in fds.items()
                  if fd > 2 and not t.startswith("/dev/shm/faketime")}
        self.assertEqual(len(others), 1, "descriptors beyond 0-2: %s" % others)
        self.assertRegex(list(others.values())[0], r"^/proc/\d+/fd$")

        # Its own session, the console as its controlling terminal, and the
        # console in its normal mode meanwhile.
        fields = self.scratch.read("shell-stat.txt").decode().rsplit(")", 1)[1].split()
        pid = int(self.scratch.read("shell-stat.txt").decode().split()[0])
        self.assertEqual(int(fields[3]), pid, "the shell is not a session leader")
        self.assertEqual(int(fields[4]), os.stat(console_path).st_rdev,
                         "the console is not the shell's controlling terminal")
        stty = self.scratch.read("shell-stty.txt").decode().split()
        self.assertIn("icanon", stty)
        self.assertIn("echo", stty)

        # The door goes on: Enter at the pause, the question is back, "N".
        door.send("\r")
        door.wait_for(lambda: not door.caller.shows("Press (ENTER) to Continue")
                      and door.caller.text_at(19, 5, len(READY_Q)) == READY_Q,
                      what="the screen redrawn after the pause")
        door.wait_in_its_wait("the door waiting for the caller's answer")
        self.assertTrue(door.caller.shows("T A L L I M A R"), door.describe())
        self.assertTrue(raw_mode(termios.tcgetattr(door.console_slave)),
                        "the console is not back in raw mode after the shell")
        door.send("N")
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(door_sys).decode("cp437"))
        # The console terminal is given back as it was found.
        after = termios.tcgetattr(door.console_slave)
        self.assertEqual(after[3] & (termios.ICANON | termios.ECHO),
                         console_before[3] & (termios.ICANON | termios.ECHO))
        self.assertTrue(stat.S_ISCHR(os.stat(console_path).st_mode))


if __name__ == "__main__":
    unittest.main()
