"""The sysop's console socket and `tallimar --attach`: a door under /FD with
no console terminal offers its console on a socket, and a terminal attached
to it mid-order is the console in every respect (whole redraw, status rows,
the sysop keys, chat), lets go with Ctrl-] or a takeover, follows its
window's size, and leaves the caller's bytes as they were."""

import glob
import os
import shutil
import signal
import stat
import termios
import time
import unittest

import console_tools
import fault_tools
import harness
from caller import Caller
from console_tools import DETACH_KEY
from order_model import CARD_Q, READY_Q, VISA_Q

UP = b"\x1b[A"
F5 = b"\x1b[15~"
F10 = b"\x1b[21~"
TAKEN_OVER = "Another console took over."
SMALL_NOTICE = "The console needs a window of 80 x 24"
# The sysop's shell: says it runs with its terminal's size, echoes a line.
SHELL_SCRIPT = b"#!/bin/sh\necho shell ready $(stty size)\nread line\necho shell got $line\n"


def time_left(term):
    """The minutes left on the console's status line (row 25, before column 74)."""
    return int(term.row(25)[69:73])


class AttachTest(harness.DoorTestCase):

    def socket_door(self, **kwargs):
        door = console_tools.SocketDoor(self.scratch, **kwargs)
        self.addCleanup(door.close)
        return door.start()

    def at_ready(self, door):
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for(lambda: os.path.exists(door.socket_path()), 3.0, "the console socket")

    def assert_whole_screen(self, door, a):
        """The attached console shows the caller's rows 1-23 and both status rows."""
        door.wait_for(lambda: all(a.term.row(row)[:80] == door.caller.row(row) for row in range(1, 24))
                      and "HOME=Help" in a.term.row(25), 5.0, "the caller's screen on the console")
        for row in range(1, 24):
            self.assertEqual(a.term.row(row)[:80], door.caller.row(row), "row %d\n%s" % (row, a.term.dump()))
        self.assertIn("ALEX TESTER", a.term.row(24), a.term.dump())
        self.assertEqual(a.term.row(24)[28:49], "Orvane CC Module 4.0a", a.term.dump())
        self.assertIn("HOME=Help", a.term.row(25), a.term.dump())

    def test_attached_console_is_the_console(self):
        self.scratch.write("shell.sh", SHELL_SCRIPT)
        os.chmod(self.scratch.file("shell.sh"), 0o755)
        door = self.socket_door(env={"SHELL": self.scratch.file("shell.sh")})
        self.at_ready(door)
        run_dir = os.path.dirname(door.socket_path())
        self.assertEqual(stat.S_IMODE(os.stat(run_dir).st_mode), 0o700)
        self.assertTrue(stat.S_ISSOCK(os.stat(door.socket_path()).st_mode))

        a = door.attach()
        door.wait_attached(a, "HOME=Help")
        self.assert_whole_screen(door, a)
        self.assertFalse(a.attrs()[3] & (termios.ICANON | termios.ECHO), "attach terminal not raw")

        # Up: five more minutes, shown on the status line.
        before = time_left(a.term)
        a.send(UP)
        door.wait_for(lambda: time_left(a.term) == before + 5, 5.0, "five more minutes")

        # Chat: both sides' typing on both screens.
        a.send(F10)
        door.wait_for_text("Sysop CHAT active")
        door.send("from the caller")
        door.wait_attached(a, "from the caller")
        a.send("from the sysop")
        door.wait_for_text("from the sysop")
        door.wait_attached(a, "from the sysop")
        self.assertTrue(door.caller.shows("from the caller"), door.describe())
        a.send(b"\x1b")
        door.wait_for_text("Sysop CHAT ended")

        # Detach: the terminal as it was, the call goes on; attach again: whole.
        a.send(DETACH_KEY)
        door.wait_ended(a)
        self.assertEqual(a.proc.returncode, 0)
        self.assertEqual(a.attrs(), a.initial_attrs, "the attach terminal was not restored")
        self.assertIsNone(door.exit_code, door.describe())
        b = door.attach()
        door.wait_attached(b, "HOME=Help")
        self.assert_whole_screen(door, b)

        # A second attach takes over: the first is told and let go.
        c = door.attach()
        door.wait_attached(c, "HOME=Help")
        door.wait_ended(b)
        self.assertTrue(b.term.ever_showed(TAKEN_OVER), b.term.dump())
        self.assertEqual(b.attrs(), b.initial_attrs)
        self.assert_whole_screen(door, c)

        # F5 over an attached console: the shell on a pseudo-terminal relayed
        # to the attached terminal, at its size; the caller sees none of it.
        mark = len(door.caller.raw)
        c.send(F5)
        door.wait_attached(c, "shell ready 25 80")
        # Taken over mid-shell: the shell goes on on the new console, which
        # also answers --list meanwhile.
        listed = harness.subprocess.run([harness.binary(), "--attach", "--list"],
                                        env=door.attach_env(), capture_output=True,
                                        timeout=harness.scaled(10))
        self.assertIn(b"node 1  ALEX TESTER", listed.stdout)
        e = door.attach()
        door.wait_ended(c)
        self.assertTrue(c.term.ever_showed(TAKEN_OVER), c.term.dump())
        c = e
        c.send("typed\r")
        door.wait_for_text("I'm back. Thanks for waiting!", timeout=10.0)
        door.wait_for(lambda: b"shell got typed" in bytes(c.term.raw), 5.0,
                      "the shell's answer on the attached terminal")
        during = bytes(door.caller.raw[mark:])
        self.assertNotIn(b"shell ready", during)
        self.assertNotIn(b"typed", during)
        self.assertIn(b"Sysop has exited to DOS", during)
        door.send("\r")  # Press (ENTER) to Continue
        door.wait_attached(c, "HOME=Help")
        self.assert_whole_screen(door, c)

        # The door's end lets the console go and removes the socket.
        c.send(b"\x1b[20~")  # F9 is harmless; F8 ends the call
        c.send(b"\x1b[19~")
        self.assertEqual(door.wait_exit(), 0)
        door.wait_ended(c)
        self.assertEqual(c.attrs(), c.initial_attrs)
        self.assertFalse(os.path.exists(door.socket_path()))
        self.assertTrue(c.term.ever_showed("tallimar: The call on node 1 has ended."), c.term.dump())

    def test_window_sizes(self):
        """80 x 25 or larger: the whole screen, redrawn on every change;
        smaller than 80 x 24: one line asking for 80 x 24."""
        door = self.socket_door()
        self.at_ready(door)
        a = door.attach(rows=30, cols=100)
        door.wait_attached(a, "HOME=Help")
        self.assert_whole_screen(door, a)
        for rows, cols, whole in ((20, 60, False), (30, 100, True), (25, 80, True),
                                  (25, 79, False), (23, 80, False), (25, 80, True)):
            mark = len(a.term.raw)
            a.resize(rows, cols)
            if whole:
                door.wait_for(lambda: b"HOME=Help" in a.term.raw[mark:], 5.0,
                              "a redraw at %d x %d" % (cols, rows))
                self.assert_whole_screen(door, a)
            else:
                door.wait_attached(a, SMALL_NOTICE)
                # The notice drawn for this size, and nothing left of the
                # screen before it.
                door.wait_for(lambda: SMALL_NOTICE.encode() in a.term.raw[mark:]
                              and all(SMALL_NOTICE in r for r in a.term.rows() if r.strip()),
                              5.0, "the notice alone at %d x %d\n%s" % (cols, rows, a.term.dump()))
                shown = [r for r in a.term.rows() if r.strip()]
                self.assertEqual(len(shown), 1, a.term.dump())
        # Keys still act while the notice shows.
        a.resize(20, 60)
        door.wait_attached(a, SMALL_NOTICE)
        a.send(b"\x1b[19~")  # F8
        self.assertEqual(door.wait_exit(), 0)

    def test_caller_bytes_unchanged_by_attaching(self):
        """The same caller keys give the same caller bytes with consoles
        attached, detached, taken over and resized as without any."""
        streams = []
        for attach in (False, True):
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            door = console_tools.SocketDoor(scratch)
            self.addCleanup(door.close)
            door.start()
            self.at_ready(door)
            if attach:
                a = door.attach()
                door.wait_attached(a, "HOME=Help")
                a.resize(30, 100)
                a.send(DETACH_KEY)
                door.wait_ended(a)
                b = door.attach(rows=20, cols=60)
                door.wait_attached(b, SMALL_NOTICE)
                c = door.attach()
                door.wait_attached(c, "HOME=Help")
                door.wait_ended(b)
            caller = Caller(door)
            caller.ready("Y", first=False)
            door.wait_prompt(19, 5, CARD_Q)
            door.send("V")
            door.wait_prompt(19, 5, VISA_Q)
            door.wait_in_its_wait("the door waiting for the card's length")
            streams.append(bytes(door.caller.raw))
            door.hang_up()
            door.wait_exit()
        self.assertEqual(streams[0], streams[1])

    def test_attach_program_ends_cleanly_on_signals(self):
        """Signals that end the attach program give its terminal back and
        only detach: the call goes on, and the next attach draws it all."""
        door = self.socket_door()
        self.at_ready(door)
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signo):
                a = door.attach()
                door.wait_attached(a, "HOME=Help")
                a.proc.send_signal(signo)
                door.wait_ended(a)
                self.assertEqual(a.proc.returncode, 0)
                self.assertEqual(a.attrs(), a.initial_attrs)
                self.assertIsNone(door.exit_code, door.describe())
        b = door.attach()
        door.wait_attached(b, "HOME=Help")
        self.assert_whole_screen(door, b)

    def test_list_and_choice_of_node(self):
        door = self.socket_door()
        self.at_ready(door)
        env = door.attach_env()
        out = harness.subprocess.run([harness.binary(), "--attach", "--list"], env=env,
                                     capture_output=True, timeout=harness.scaled(10))
        self.assertEqual(out.returncode, 0, out)
        self.assertRegex(out.stdout.decode(), r"^node 1  ALEX TESTER, \d+ minutes left\n$")
        # A node with no door: said on standard error, status 1.
        out = harness.subprocess.run([harness.binary(), "--attach", "7"], env=env,
                                     capture_output=True, timeout=harness.scaled(10))
        self.assertEqual(out.returncode, 1)
        self.assertIn("node 7", out.stderr.decode())
        # With no node named, the one node running is taken.
        a = door.attach()
        door.wait_attached(a, "HOME=Help")

    def test_list_with_no_door_running_says_where_it_looked(self):
        """Run as an account no door runs as (only root can switch to one), so
        that no socket of another test's door is found in /tmp."""
        harness.require_tool(self, "setpriv")
        if os.geteuid() != 0:
            self.skipTest("running the attach program as an unused account needs root")
        uid = 3000000 + os.getpid() % 100000
        become = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--"]
        runtime = self.scratch.file(".run")
        cases = (
            ("XDG_RUNTIME_DIR set", {"XDG_RUNTIME_DIR": runtime},
             "%s/tallimar or /tmp/tallimar-%d" % (runtime, uid)),
            ("XDG_RUNTIME_DIR unset", {},
             "/tmp/tallimar-%d or /run/user/%d/tallimar" % (uid, uid)),
        )
        for name, extra, places in cases:
            with self.subTest(name):
                env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
                env.update(extra)
                out = harness.subprocess.run(become + [harness.binary(), "--attach", "--list"],
                                             env=env, capture_output=True,
                                             timeout=harness.scaled(10))
                self.assertEqual((out.returncode, out.stdout), (0, b""), out)
                self.assertEqual(out.stderr.decode(),
                                 "tallimar: no door offers a console; looked in %s\n" % places)

    def test_list_shows_control_bytes_of_the_callers_name(self):
        lines = self.scratch.read("DOOR.SYS").split(b"\r\n")
        lines[9] = b"ALEX M\x9aLLER \x1b]0;x\x07\x1b[2J\x9bTESTER"
        self.scratch.write("DOOR.SYS", b"\r\n".join(lines))
        door = self.socket_door()
        self.at_ready(door)
        # The CP437 letters in the locale's set; 0x9b is the cent sign, not CSI.
        shown = {"C": b"ALEX M\\x9aLLER \\x1b]0;x\\x07\\x1b[2J\\x9bTESTER",
                 "C.UTF-8": "ALEX M\u00dcLLER \\x1b]0;x\\x07\\x1b[2J\u00a2TESTER".encode()}
        for locale, expected in shown.items():
            with self.subTest(locale=locale):
                out = harness.subprocess.run([harness.binary(), "--attach", "--list"],
                                             env=dict(door.attach_env(), LC_ALL=locale),
                                             capture_output=True, timeout=harness.scaled(10))
                self.assertEqual(out.returncode, 0, out)
                self.assertNotIn(b"\x1b", out.stdout + out.stderr)
                self.assertNotIn(b"\x07", out.stdout + out.stderr)
                self.assertIn(b"node 1  " + expected, out.stdout)

    def list_nodes(self, env):
        started = time.monotonic()
        out = harness.subprocess.run([harness.binary(), "--attach", "--list"], env=env,
                                     capture_output=True, timeout=harness.scaled(10))
        return out, time.monotonic() - started

    def set_node(self, scratch, node, name=None):
        lines = scratch.read("DOOR.SYS").split(b"\r\n")
        lines[3] = str(node).encode()
        if name:
            lines[9] = name
        scratch.write("DOOR.SYS", b"\r\n".join(lines))

    def test_a_stopped_door_holds_up_neither_list_nor_the_next_door_on_its_node(self):
        old_log = self.scratch.file("debug.log")
        old = self.socket_door(env={"GATEWRIGHT_DEBUG_LOG": old_log})
        self.at_ready(old)
        env = old.attach_env()
        os.kill(old.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: old.proc.poll() is None and os.kill(old.proc.pid, signal.SIGCONT))
        # More queries than the stopped door's queue holds.
        for _ in range(6):
            out, took = self.list_nodes(env)
            self.assertEqual(out.returncode, 0, out)
            self.assertLess(took, harness.scaled(2.0), out)
            self.assertIn(b"node 1  (does not answer", out.stdout)
        out = harness.subprocess.run([harness.binary(), "--attach", "1"], env=env,
                                     capture_output=True, timeout=harness.scaled(10))
        self.assertEqual(out.returncode, 1)
        self.assertIn(b"node 1 does not answer", out.stderr)

        # The BBS lost track of the stopped door: the next call on node 1
        # starts at once and takes the node's socket.
        scratch = harness.Scratch()
        self.addCleanup(scratch.cleanup)
        self.set_node(scratch, 1, b"NEW CALLER")
        log = scratch.file("debug.log")
        new = console_tools.SocketDoor(scratch, env={"XDG_RUNTIME_DIR": env["XDG_RUNTIME_DIR"],
                                                     "GATEWRIGHT_DEBUG_LOG": log})
        self.addCleanup(new.close)
        new.start()
        new.wait_prompt(19, 5, READY_Q, 10.0)
        new.wait_for(lambda: ("Console socket: " + new.socket_path()).encode()
                     in scratch.read("debug.log"), 3.0, "the debug log naming the socket")
        # Standard error, which boards relay to the caller, keeps no path.
        self.assertNotIn("Console socket", new.stderr())
        out, _ = self.list_nodes(env)
        self.assertRegex(out.stdout.decode(), r"^node 1  NEW CALLER, \d+ minutes left\n$")
        a = new.attach(["1"])
        new.wait_attached(a, "NEW CALLER")

        # The older door, continued, says that it lost the socket: in its
        # debug log, not on standard error, which boards relay to the caller.
        os.kill(old.proc.pid, signal.SIGCONT)
        old.wait_for(lambda: b"a newer door on node 1 took" in self.scratch.read("debug.log"),
                     5.0, "the older door's notice")
        self.assertNotIn("Console socket", old.stderr())
        self.assertTrue(os.path.exists(new.socket_path()))
        old.hang_up()
        self.assertEqual(old.wait_exit(), 0)
        self.assertTrue(os.path.exists(new.socket_path()), "the older door removed the new socket")

    def test_attach_finds_a_door_run_without_xdg_runtime_dir(self):
        """A BBS run as a service has no XDG_RUNTIME_DIR, the sysop's login
        shell has one: the door listens in /tmp, the attach program looks
        there too. An ending signal still removes the socket."""
        node = 4000 + os.getpid() % 1000  # /tmp is shared: a node no other test uses
        self.set_node(self.scratch, node)
        log = self.scratch.file("debug.log")
        door = self.socket_door(env={"XDG_RUNTIME_DIR": "", "GATEWRIGHT_DEBUG_LOG": log})
        door.wait_prompt(19, 5, READY_Q, 10.0)
        path = "/tmp/tallimar-%d/node%d.sock" % (os.geteuid(), node)
        door.wait_for(lambda: os.path.exists(path), 3.0, "the console socket in /tmp")
        self.assertIn(("Console socket: " + path).encode(), self.scratch.read("debug.log"))
        env = door.attach_env()
        env["XDG_RUNTIME_DIR"] = console_tools.runtime_dir(self.scratch)
        out, _ = self.list_nodes(env)
        self.assertIn(b"node %d  ALEX TESTER" % node, out.stdout)
        a = console_tools.Attacher(env, [str(node)])
        door.attachers.append(a)
        door.wait_attached(a, "HOME=Help")
        door.signal(signal.SIGUSR1)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertFalse(os.path.exists(path), "the socket stayed after SIGUSR1")

    def test_node_numbers_outside_1_to_65535_get_no_socket(self):
        """A node out of range is said in the debug log; node 0 is no node,
        and nothing is said. Standard error hears of neither."""
        run = console_tools.runtime_dir(self.scratch)
        cases = [("-3", None), ("0", None), ("70000", None), ("40000", 40000), ("65535", 65535)]
        for text, node in cases:
            with self.subTest(node=text):
                scratch = harness.Scratch()
                self.addCleanup(scratch.cleanup)
                self.set_node(scratch, text)
                log = scratch.file("debug.log")
                door = console_tools.SocketDoor(scratch, env={"XDG_RUNTIME_DIR": run,
                                                              "GATEWRIGHT_DEBUG_LOG": log})
                self.addCleanup(door.close)
                door.start()
                door.wait_prompt(19, 5, READY_Q, 10.0)
                notice = b"not a node number from 1 to 65535"
                if node is None and text != "0":
                    door.wait_for(lambda: notice in scratch.read("debug.log"), 3.0, "the notice")
                if node is None:
                    door.wait_in_its_wait("the door waiting for the first answer")
                    self.assertEqual(glob.glob(os.path.join(run, "tallimar", "*")), [])
                    self.assertEqual(notice in scratch.read("debug.log"), text != "0")
                    self.assertEqual(door.stderr(), "")
                else:
                    door.wait_for(lambda: os.path.exists(door.socket_path(node)), 3.0, "the socket")
                    out, _ = self.list_nodes(door.attach_env())
                    self.assertIn(b"node %d  ALEX TESTER" % node, out.stdout)
                door.send("N")
                self.assertEqual(door.wait_exit(), 0, door.describe())

    def test_chain_txt_takes_its_node_from_the_board(self):
        """CHAIN.TXT names no node. WWIV sets WWIV_INSTANCE for what it runs
        (its %C chain, with or without the wrapper); another board's node
        comes through the wrapper's -n. The console socket and the list name
        that node."""
        wrapper = os.path.join(harness.source_dir(), "scripts", "tallimar-wrapper")
        chain = os.path.join(harness.examples_dir(), "dropfiles", "chain", "CHAIN.TXT")
        cases = [
            ("WWIV, the door itself", {"WWIV_INSTANCE": "3"}, None, 3),
            ("WWIV, through the wrapper", {"WWIV_INSTANCE": "4"}, "4", 4),
            ("another board, through the wrapper", {}, "5", 5),
        ]
        for name, board_env, wrapper_node, node in cases:
            with self.subTest(name):
                scratch = harness.Scratch()
                self.addCleanup(scratch.cleanup)
                bbs = os.path.join(scratch.path, "bbs")
                os.makedirs(bbs)
                shutil.copyfile(chain, os.path.join(bbs, "chain.txt"))
                scratch.set_config_line(1, os.path.join(bbs, "chain.txt"))
                env = dict(board_env, TALLIMAR_BIN=harness.binary())
                door = console_tools.SocketDoor(scratch, env=env)
                if wrapper_node:
                    door.command = lambda n=wrapper_node, d=scratch.path, b=bbs: [
                        wrapper, "-n", n, "-d", d, os.path.join(b, "chain.txt"), "/FD"]
                self.addCleanup(door.close)
                door.start()
                door.wait_prompt(19, 5, READY_Q, 10.0)
                door.wait_for(lambda: os.path.exists(door.socket_path(node)), 3.0,
                              "node%d.sock" % node)
                self.assertFalse(os.path.exists(door.socket_path(1)))
                out, _ = self.list_nodes(door.attach_env())
                self.assertRegex(out.stdout.decode(), r"^node %d  JOHN Q PUBLIC, " % node)
                door.send("N")
                self.assertEqual(door.wait_exit(), 0, door.describe())

    def test_console_directory_must_be_private(self):
        run = console_tools.runtime_dir(self.scratch)
        os.makedirs(os.path.join(run, "tallimar"), mode=0o755)
        os.chmod(os.path.join(run, "tallimar"), 0o755)
        door = self.socket_door(env={"GATEWRIGHT_DEBUG_LOG": self.scratch.file("debug.log")})
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for(lambda: b"Console socket refused" in self.scratch.read("debug.log"), 3.0,
                      "the notice")
        self.assertIn(b"0700", self.scratch.read("debug.log"))
        self.assertEqual(door.stderr(), "")
        self.assertFalse(os.path.exists(door.socket_path()))

    def test_no_socket_when_the_console_is_named(self):
        for value in ("none", "/dev/tty", "/dev/stdin", "/proc/self/fd/1"):
            with self.subTest(value=value):
                scratch = harness.Scratch()
                self.addCleanup(scratch.cleanup)
                door = console_tools.SocketDoor(scratch, env={"GATEWRIGHT_CONSOLE": value})
                self.addCleanup(door.close)
                door.environment = lambda d=door, v=value: dict(
                    harness.Door.environment(d), GATEWRIGHT_CONSOLE=v)
                door.start()
                door.wait_prompt(19, 5, READY_Q, 10.0)
                door.wait_in_its_wait("the door waiting for the first answer")
                self.assertFalse(os.path.exists(door.socket_path()))
                if value != "none":
                    # The caller's own terminal is refused as the console:
                    # no UTF-8 rendering reaches the caller, and it is said.
                    self.assertIn("caller's connection", door.stderr())
                    self.assertNotIn("═".encode("utf-8"), bytes(door.caller.raw))
                door.hang_up()
                door.wait_exit()

    def test_another_users_connect_is_refused(self):
        """The door runs as the unprivileged user; root, who passes any
        directory's permissions, connects and is refused on its credentials."""
        fault_tools.require_nobody(self)
        run = console_tools.runtime_dir(self.scratch)
        os.chown(run, fault_tools.NOBODY, fault_tools.NOBODY)
        fault_tools.open_to_nobody(self.scratch, writable_dir=True)
        # The door reaches the directory through its working directory (the
        # scratch directory): a private TMPDIR above it is closed to that user.
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.as_nobody(), fake_time=False,
                                       env={"XDG_RUNTIME_DIR": "/proc/self/cwd/.run"})
        self.addCleanup(door.close)
        door.environment = lambda d=door: {k: v for k, v in harness.Door.environment(d).items()
                                           if k != "GATEWRIGHT_CONSOLE"}
        door.start()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        sock = os.path.join(run, "tallimar", "node1.sock")
        door.wait_for(lambda: os.path.exists(sock), 3.0, "the console socket")
        self.assertEqual(os.stat(os.path.dirname(sock)).st_uid, fault_tools.NOBODY)
        a = console_tools.Attacher(dict(os.environ, XDG_RUNTIME_DIR=run), ["1"])
        self.addCleanup(a.close)
        door.attachers = [a]
        door._terminals = lambda: harness.Door._terminals(door) + [a.term]
        # Root refuses the directory of another user itself.
        door.wait_for(a.ended, 5.0, "the attach program to end")
        door.drain()  # what it showed before it ended
        self.assertNotIn("HOME=Help", "".join(a.term.rows()))
        # A raw connect that skips that check is closed by the door unanswered.
        import socket
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(s.close)
        s.connect(sock)
        s.settimeout(harness.scaled(5))
        try:
            # Closed on accept: the hello may already find no reader.
            s.sendall(b"A\x04\x00\x19\x00\x50")
            answer = s.recv(100)
        except (BrokenPipeError, ConnectionResetError):
            answer = b""
        self.assertEqual(answer, b"")
        self.assertIsNone(door.exit_code)


if __name__ == "__main__":
    unittest.main()
