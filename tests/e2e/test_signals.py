"""How the real door takes signals and the other ends of a call: BBS software
that signals while the door's pseudo-terminal stays open, SIGINT and SIGQUIT,
job control, a caller's Ctrl-S, local runs ended by their own terminal or a
signal, the call ending while the sysop's shell runs, and a caller who walks
away at a first question."""

import ctypes
import os
import signal
import termios
import time
import unittest

import fault_tools
import harness
import test_faults
import writeback
from fault_tools import END_LIMIT
from order_model import CARD_Q, Examples, READY_Q

F5 = b"\x1b[15~"


def pty_defaults():
    """The settings a fresh pseudo-terminal has (the harness's caller and
    console start with them)."""
    master, slave = os.openpty()
    try:
        return termios.tcgetattr(slave)
    finally:
        os.close(slave)
        os.close(master)


def raw_mode(attrs):
    return not attrs[3] & (termios.ICANON | termios.ECHO)


def process_state(pid):
    """The state letter of /proc/PID/stat ("T" stopped), None when gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def wait_until(test, predicate, timeout, what):
    deadline = time.monotonic() + harness.scaled(timeout)
    while not predicate():
        if time.monotonic() >= deadline:
            test.fail("timed out waiting for " + what)
        time.sleep(0.01)


class LocalDoor(harness.Door):
    """A door started as a sysop starts a local run from a terminal: the
    terminal is standard input and output and the controlling terminal, and
    GATEWRIGHT_CONSOLE is not set."""

    def environment(self):
        env = super().environment()
        env.pop("GATEWRIGHT_CONSOLE", None)
        return env


class BbsSignalTest(unittest.TestCase):
    """The BBS ends the call by a signal while the door's line still answers
    and is read (Synchronet: SIGHUP at once, SIGTERM 5 s later; ENiGMA½: one
    SIGHUP): the carrier-loss path at once."""

    def test_signals_while_the_line_answers(self):
        path = test_faults.order_path(Examples(harness.examples_dir()))
        S = signal
        cases = [
            ("Synchronet's SIGHUP at the ready question", ([S.SIGHUP], "ready")),
            ("Synchronet's SIGHUP at the name", ([S.SIGHUP], "name")),
            ("ENiGMA's one SIGHUP at the card question", ([S.SIGHUP], "card")),
            ("a burst of SIGHUPs and SIGTERMs", ([S.SIGHUP] * 6 + [S.SIGTERM] * 3, "ready")),
            ("SIGINT at the ready question", ([S.SIGINT], "ready")),
            ("SIGQUIT at the item", ([S.SIGQUIT], "item")),
            ("SIGTERM at the process question", ([S.SIGTERM], "process")),
        ] + [("%s, whose default would kill the door" % sig.name, ([sig], "ready"))
             for sig in (S.SIGUSR1, S.SIGUSR2, S.SIGALRM, S.SIGPIPE, S.SIGXCPU, S.SIGXFSZ,
                         S.SIGVTALRM, S.SIGPROF, S.SIGPOLL, S.SIGSTKFLT, S.SIGPWR)
        ] + [("real-time signal %d" % int(sig), ([sig], "ready"))
             for sig in (S.SIGRTMIN, S.SIGRTMIN + 1, S.SIGRTMAX)
        ] + [("%s sent with kill, no fault of the door's" % sig.name, ([sig], "ready"))
             for sig in (S.SIGILL, S.SIGTRAP, S.SIGABRT, S.SIGBUS, S.SIGFPE, S.SIGSEGV, S.SIGSYS)]
        defaults = pty_defaults()

        def run(label, case):
            signals, at = case
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            door_sys = scratch.read("DOOR.SYS")
            door = harness.Door(scratch, console=True)
            self.addCleanup(door.close)
            door.start()
            test_faults.walk(door, test_faults.upto(path, at))
            first = None
            for signo in signals:
                door.signal(signo)
                first = first or door.signal_at
            fault_tools.assert_ended_by_carrier_loss(self, door, first,
                                                     writeback.door_sys(door_sys))
            fault_tools.assert_console_restored(self, door)
            self.assertFalse(door.caller.ever_showed("Thank you for using"), label)
            self.assertEqual(termios.tcgetattr(door.caller.master), defaults,
                             "the caller's line was left in the door's mode")

        test_faults.run_side_by_side(self, cases, run)


def tgkill(pid, sig):
    """`sig` to the thread `pid` as the kernel's own fault or raise() has it
    (si_code SI_TKILL), not as kill sends it (SI_USER)."""
    libc = ctypes.CDLL(None, use_errno=True)
    SYS_tgkill = 234  # x86-64
    if libc.syscall(SYS_tgkill, pid, pid, int(sig)) != 0:
        raise OSError(ctypes.get_errno(), "tgkill")


class FaultSignalTest(unittest.TestCase):
    """A fault signal of the door's own (a breakpoint trap, a refused system
    call) still ends the door as it would, but with both terminals given back."""

    def test_fault_signals_end_the_door_with_its_terminals_back(self):
        path = test_faults.order_path(Examples(harness.examples_dir()))
        cases = [(sig.name, sig) for sig in (signal.SIGTRAP, signal.SIGSYS)]
        defaults = pty_defaults()

        def run(label, sig):
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            door = harness.Door(scratch, console=True)
            self.addCleanup(door.close)
            door.start()
            test_faults.walk(door, test_faults.upto(path, "ready"))
            tgkill(door.proc.pid, sig)
            self.assertEqual(door.wait_exit(10.0), -sig, label)
            fault_tools.assert_console_restored(self, door)
            self.assertEqual(termios.tcgetattr(door.caller.master), defaults,
                             "the caller's line was left in the door's mode")

        test_faults.run_side_by_side(self, cases, run)


class LineTest(harness.DoorTestCase):

    def test_ctrl_s_from_the_caller_does_not_stop_the_output(self):
        door = self.door()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        attrs = termios.tcgetattr(door.caller.master)
        self.assertEqual(attrs[0] & (termios.IXON | termios.IXOFF), 0)
        self.assertEqual(attrs[2] & termios.CRTSCTS, 0)
        door.send(b"\x13")
        door.send("Y")
        door.wait_prompt(19, 5, CARD_Q)
        door.send("q")
        self.assertEqual(door.wait_exit(15.0), 0, door.describe())


class JobControlTest(harness.DoorTestCase):

    def test_stop_gives_both_terminals_back_and_continue_redraws(self):
        door = self.door(console=True)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("Credit Card ready?")
        caller_raw = termios.tcgetattr(door.caller.master)
        door.signal(signal.SIGTSTP)
        wait_until(self, lambda: process_state(door.proc.pid) == "T", 5.0, "the door to stop")
        self.assertEqual(termios.tcgetattr(door.console_slave), door.console_initial_attrs)
        self.assertEqual(termios.tcgetattr(door.caller.master), pty_defaults())

        door.drain()  # stopped: all it sent is in the terminals already
        mark = len(door.console.raw)
        door.signal(signal.SIGCONT)
        door.wait_for(lambda: b"Credit Card ready?" in door.console.raw[mark:], 5.0,
                      "the console redrawn whole")
        self.assertTrue(raw_mode(termios.tcgetattr(door.console_slave)))
        self.assertEqual(termios.tcgetattr(door.caller.master), caller_raw)
        door.send("N")
        self.assertEqual(door.wait_exit(15.0), 0, door.describe())
        fault_tools.assert_console_restored(self, door)


class LocalRunTest(harness.DoorTestCase):
    """A local run: the console is the caller, so its terminal's hang-up and
    SIGHUP or SIGTERM end the run; "/FD" changes nothing in a local run."""

    def test_a_local_run_ends_with_its_terminal_or_a_signal(self):
        defaults = pty_defaults()
        cases = [("%s, %s" % (" ".join(args), end), (args, end))
                 for args in (("tallimar.cfg", "LOCAL"), ("tallimar.cfg", "LOCAL", "/FD"))
                 for end in ("terminal closed", signal.SIGTERM, signal.SIGHUP)]
        for label, (args, end) in cases:
            with self.subTest(label):
                door = LocalDoor(self.scratch, args=args)
                self.addCleanup(door.close)
                door.start()
                door.wait_for(lambda: b"Credit Card ready?" in door.caller.raw, 10.0,
                              "the first question on the local terminal")
                self.assertTrue(raw_mode(termios.tcgetattr(door.caller.master)))
                if end == "terminal closed":
                    door.hang_up()
                    since = door.hang_up_at
                else:
                    door.signal(end)
                    since = door.signal_at
                self.assertEqual(door.wait_exit(END_LIMIT + 5.0), 0, door.describe())
                self.assertLess(door.ended - since, END_LIMIT, label)
                if end != "terminal closed":
                    self.assertEqual(termios.tcgetattr(door.caller.master), defaults,
                                     "the terminal was left in the door's mode")
                    self.assertTrue(b"Returning you to DOS" in door.caller.raw, door.describe())
                door.close()


SHELL_SCRIPT = """#!/bin/sh
{trap}
echo $$ > {dir}/shell.pid
echo SHELL-IS-UP
exec sleep 30
"""
# How long the shell's group has after SIGHUP and SIGTERM before SIGKILL.
SHELL_GRACE = 2.0


class ShellAtTheEndTest(harness.DoorTestCase):

    def test_the_call_ends_while_the_shell_runs(self):
        """The caller hangs up during the sysop's shell: the drop file is
        written back, not a byte of the door is drawn over the shell, and the
        shell's process group ends with the call: at SIGHUP or SIGTERM, or
        by SIGKILL 2 s later when it ignores both."""
        for label, trap in (("ends on SIGHUP", ""), ("ignores SIGHUP and SIGTERM", "trap '' HUP TERM")):
            with self.subTest(label):
                self.scratch = harness.Scratch()
                self.addCleanup(self.scratch.cleanup)
                self.scratch.write("shell.sh", SHELL_SCRIPT.format(dir=self.scratch.path, trap=trap))
                os.chmod(self.scratch.file("shell.sh"), 0o755)
                door_sys = self.scratch.read("DOOR.SYS")
                door = self.door(console=True, env={"SHELL": self.scratch.file("shell.sh")})
                door.wait_prompt(19, 5, READY_Q, 10.0)
                door.wait_for_console("Credit Card ready?")
                door.console_send(F5)
                door.wait_for(lambda: b"SHELL-IS-UP" in door.console.raw and self.scratch.exists("shell.pid")
                              and self.scratch.read("shell.pid").strip(), 10.0, "the shell")
                shell_pid = int(self.scratch.read("shell.pid"))
                self.addCleanup(lambda: os.kill(shell_pid, signal.SIGKILL)
                                if process_state(shell_pid) not in (None, "Z") else None)
                door.wait_in_its_wait("the door waiting on the sysop's shell")
                mark = len(door.console.raw)

                door.hang_up()
                fault_tools.assert_ended_by_carrier_loss(self, door, door.hang_up_at,
                                                         writeback.door_sys(door_sys))
                self.assertEqual(bytes(door.console.raw[mark:]), b"", "the door drew over the shell")
                deadline = door.hang_up_at + SHELL_GRACE + harness.scaled(2.0)
                while process_state(shell_pid) not in (None, "Z") and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertIn(process_state(shell_pid), (None, "Z"), "the shell outlived the call")
                door.close()


class WalkAwayTest(harness.DoorTestCase):

    def test_a_caller_idle_at_the_ready_question_is_timed_out(self):
        """The ready question times out after 180 s and is asked again; the
        caller is let go by the keyboard time-out all the same. The clock runs
        sixty times fast (poll's time-outs with it)."""
        door = self.door(env={"FAKETIME": "@%s x60" % harness.FAKE_START_TEXT,
                              "FAKETIME_DONT_FAKE_MONOTONIC": "0"})
        # Not waited for at its place: at this speed the terminal's answer may
        # come after start-up's two (fast) seconds, and the door then asks
        # without ANSI.
        door.wait_for(lambda: b"Keyboard timeout after 5.0 minutes . . ." in door.caller.raw, 30.0,
                      "the keyboard time-out")
        self.assertGreaterEqual(bytes(door.caller.raw).count(READY_Q.encode()), 2,
                                "the question was not asked again before the time-out")
        self.assertEqual(door.wait_exit(15.0), 0, door.describe())
        self.assertTrue(door.caller.ever_showed("Thank you for using"))


if __name__ == "__main__":
    unittest.main()
