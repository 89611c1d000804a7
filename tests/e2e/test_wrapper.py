"""scripts/tallimar-wrapper for BBS software that writes its drop file
elsewhere and in lower case: the door runs in its own directory on a per-node
link to the BBS's file and writes back through it, the wrapper becomes the
door (a SIGTERM or SIGHUP sent to the BBS's child reaches the door, a SIGKILL
at any moment leaves no copy of the caller behind), the door is found beside
the wrapper with no PATH, the wrapper's own messages stay off the caller's
terminal and go to its log (standard error, where some boards relay it to
the caller, gets them without absolute paths), and neither a node that is
not a number nor a drop-file name that is not a plain file name ever becomes
part of a path. It is a command like the door: --help, --version, and a bad
command line is exit status 2 with nothing written anywhere."""

import os
import select
import shutil
import signal
import stat
import subprocess
import time
import unittest

import fault_tools
import harness
import test_command_line
import ship_tools
import writeback
from caller import Caller
from order_model import READY_Q, Examples, Order


class WrapperTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)
        # The BBS's node directory, outside the door's directory.
        self.bbs = os.path.join(self.scratch.path, "bbs", "node3")
        os.makedirs(self.bbs)
        self.drop = os.path.join(self.bbs, "door.sys")
        shutil.copyfile(self.scratch.file("DOOR.SYS"), self.drop)
        os.chmod(self.drop, 0o640)
        with open(self.drop, "rb") as f:
            self.before = f.read()
        self.scratch.remove("DOOR.SYS")
        self.config_before = self.scratch.read("tallimar.cfg")

    def script(self):
        return os.path.join(harness.source_dir(), "scripts", "tallimar-wrapper")

    def wrapper(self, *args, script=None, env=None):
        env = env or {"TALLIMAR_BIN": harness.binary()}
        door = ship_tools.DoorIn(self.scratch, script or self.script(), args=args, env=env)
        self.addCleanup(door.close)
        return door.start()

    def drop_now(self):
        with open(self.drop, "rb") as f:
            return f.read()

    def assert_only_link_left(self, node="node3", name="DOOR.SYS"):
        """The node directory holds its configuration and at most a link to
        the BBS's file: no copy of the caller's record."""
        path = self.scratch.file(node)
        for entry in sorted(os.listdir(path)):
            full = os.path.join(path, entry)
            if entry == "tallimar.cfg":
                self.assertFalse(os.path.islink(full))
                continue
            self.assertEqual(entry, name, "left in %s: %s" % (node, os.listdir(path)))
            self.assertTrue(os.path.islink(full), "%s is a copy, not a link" % full)
            self.assertEqual(os.readlink(full), self.drop)

    def test_order_through_a_link_and_the_write_back_reaches_the_bbs_file(self):
        # A copy left by an earlier wrapper that was killed: replaced by the link.
        os.makedirs(self.scratch.file("node3"))
        self.scratch.write("node3/DOOR.SYS", b"a stale copy\r\n")
        order = Order()
        door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD")
        door.wait_prompt(19, 5, READY_Q, 10.0)
        # The wrapper has become the door: the BBS's child is the door itself.
        self.assertEqual(os.path.realpath("/proc/%d/exe" % door.proc.pid),
                         os.path.realpath(harness.binary()))
        ship_tools.place_order(door, self.ex, order)
        self.assertEqual(door.wait_exit(), 0, door.describe())

        node = os.path.join(self.scratch.path, "node3")
        lines = harness.dos_lines(self.scratch.read("node3/tallimar.cfg"))
        self.assertEqual(lines[0].decode(), os.path.join(node, "DOOR.SYS"))
        self.assertEqual(lines[1:], harness.dos_lines(self.config_before)[1:])
        self.assertEqual(self.scratch.read("tallimar.cfg"), self.config_before)
        # The ledger is the door directory's, shared by the nodes.
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                         order.ledger_line(self.ex.config, self.ex.items))
        self.assertEqual(self.drop_now(), writeback.door_sys(self.before))
        self.assertEqual(stat.S_IMODE(os.stat(self.drop).st_mode), 0o640)
        self.assert_only_link_left()
        # One line for the start, written before the wrapper became the door.
        log = self.scratch.read("tallimar-wrapper.log").decode().splitlines()
        self.assertEqual(len(log), 1, log)
        self.assertRegex(log[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
                         r"tallimar-wrapper\[%d\] node 3: " % door.proc.pid)
        self.assertTrue(log[0].endswith(
            ": %s as %s; running %s %s /FD (errors in %s)"
            % (self.drop, os.path.join(node, "DOOR.SYS"), harness.binary(),
               os.path.join(node, "tallimar.cfg"), self.scratch.file("GATEWR.ERR"))), log[0])
        self.assertEqual(stat.S_IMODE(os.stat(self.scratch.file("tallimar-wrapper.log")).st_mode),
                         0o600)

    def test_sigkill_at_any_moment_leaves_no_copy(self):
        """A BBS that sends SIGINT, SIGTERM and SIGKILL to its child within a
        millisecond: whenever the SIGKILL lands, there is nothing of the
        caller's to clean up and the BBS's file is whole: as it wrote it, or
        as the door writes it back when SIGTERM ends it before SIGKILL comes
        (on a busy machine the three signals can be that far apart)."""
        whole = (self.before, writeback.door_sys(self.before))
        # First at the ready question, so that later starts find the node's
        # configuration already written, as every start after a node's first.
        for delay in (None, 0.0, 0.002, 0.01, 0.03, 0.1):
            with self.subTest(delay=delay):
                with open(self.drop, "wb") as f:
                    f.write(self.before)
                door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD")
                if delay is None:
                    door.wait_prompt(19, 5, READY_Q, 10.0)
                else:
                    time.sleep(delay)
                for signo in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
                    try:
                        os.kill(door.proc.pid, signo)
                    except ProcessLookupError:
                        break
                door.proc.wait(timeout=harness.scaled(10))
                door.close()
                self.assert_only_link_left()
                self.assertIn(self.drop_now(), whole)

    def test_sigterm_or_sighup_to_the_wrapper_ends_the_door_at_once(self):
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signo.name):
                with open(self.drop, "wb") as f:
                    f.write(self.before)
                door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD")
                door.wait_prompt(19, 5, READY_Q, 10.0)
                # Only the wrapper's own process, not its group, as a BBS does.
                sent = time.monotonic()
                os.kill(door.proc.pid, signo)
                self.assertEqual(door.wait_exit(fault_tools.END_LIMIT + 5.0), 0, door.describe())
                took = door.ended - sent
                self.assertLess(took, fault_tools.END_LIMIT,
                                "the door took %.2f s to end after %s" % (took, signo.name))
                self.assertEqual(self.drop_now(), writeback.door_sys(self.before))
                self.assert_only_link_left()
                door.close()

    def test_drop_file_already_where_the_link_would_go_is_used_as_it_is(self):
        """A BBS whose node directory is the door's own: the file is not
        replaced by a link to itself."""
        os.makedirs(self.scratch.file("node3"))
        self.drop = self.scratch.file("node3/DOOR.SYS")
        with open(self.drop, "wb") as f:
            f.write(self.before)
        door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD")
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("n")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertFalse(os.path.islink(self.drop))
        self.assertEqual(self.drop_now(), writeback.door_sys(self.before))

    def test_drop_file_names_that_are_no_plain_file_name_are_refused(self):
        """The name the door is to see becomes the last part of line 1 of the
        node's configuration: a backslash (a separator to the door), a slash
        or a control byte never gets there, and the log shows it escaped."""
        weird_dir = os.path.join(self.scratch.path, "door\\dir")
        os.symlink(self.scratch.path, weird_dir)
        weird_drop = os.path.join(self.bbs, "door\\x.sys")
        shutil.copyfile(self.drop, weird_drop)
        cases = (
            ("backslash", ("-a", "NODE3\\DOOR.SYS", self.drop), "NODE3\\\\DOOR.SYS"),
            ("backslash-n", ("-a", "DOOR\\n.SYS", self.drop), "DOOR\\\\n.SYS"),
            ("slash", ("-a", "x/DOOR.SYS", self.drop), "x/DOOR.SYS"),
            ("escape", ("-a", "DOOR\x1b]0;x\x07.SYS", self.drop), "DOOR\\x1b]0;x\\x07.SYS"),
            ("line break", ("-a", "DOOR\n.SYS", self.drop), "DOOR\\x0a.SYS"),
            ("DEL", ("-a", "DOOR\x7f.SYS", self.drop), "DOOR\\x7f.SYS"),
            ("the BBS's own name", (weird_drop,), "DOOR\\\\X.SYS"),
        )
        log = self.scratch.file("tallimar-wrapper.log")
        for name, args, shown in cases:
            with self.subTest(name):
                proc = subprocess.run(
                    [self.script(), "-n", "3", "-d", self.scratch.path] + list(args) + ["/FD"],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    env=dict(os.environ, TALLIMAR_BIN=harness.binary()),
                    timeout=harness.scaled(10))
                self.assertEqual(proc.returncode, 1, proc.stderr)
                message = ("bad drop-file name: %s (a slash, a backslash or a control character)"
                           % shown)
                self.assertEqual(proc.stderr.decode(), "tallimar-wrapper: %s\n" % message)
                with open(log, "rb") as f:
                    last = f.read().decode().splitlines()[-1]
                self.assertTrue(last.endswith("node 3: " + message), last)
                self.assertFalse(self.scratch.exists("node3"))
        # The door's directory itself named with a backslash: refused the same way.
        proc = subprocess.run(
            [self.script(), "-n", "3", "-d", weird_dir, self.drop, "/FD"],
            stdin=subprocess.DEVNULL, capture_output=True,
            env=dict(os.environ, TALLIMAR_BIN=harness.binary()), timeout=harness.scaled(10))
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn(b"(a backslash or a control character)", proc.stderr)
        self.assertFalse(self.scratch.exists("node3"))

    def test_door_found_beside_the_wrapper_with_no_path(self):
        bindir = os.path.join(self.scratch.path, "bin")
        os.mkdir(bindir)
        shutil.copy(self.script(), os.path.join(bindir, "tallimar-wrapper"))
        os.symlink(harness.binary(), os.path.join(bindir, "tallimar"))
        # Beside it comes first: a TALLIMAR_BIN that leads nowhere is not used.
        env = {"PATH": "", "TALLIMAR_BIN": "/nonexistent/tallimar"}
        door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD",
                            script=os.path.join(bindir, "tallimar-wrapper"), env=env)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("n")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(self.drop_now(), writeback.door_sys(self.before))

    def test_drop_file_named_from_the_bbs_directory_goes_home_there(self):
        """A BBS that starts the wrapper in its node directory may name the
        drop file relative to it; the door runs in its own directory."""
        class DoorFrom(ship_tools.DoorIn):
            def start(inner):
                with ship_tools.popen_adding(cwd=self.bbs):
                    return super().start()

        door = DoorFrom(self.scratch, self.script(), env={"TALLIMAR_BIN": harness.binary()},
                        args=("-n", "3", "-d", self.scratch.path, "door.sys", "/FD"))
        self.addCleanup(door.close)
        door.start()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("n")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(self.drop_now(), writeback.door_sys(self.before))
        self.assertFalse(os.path.exists(os.path.join(self.scratch.path, "door.sys")))
        self.assert_only_link_left()

    def test_messages_stay_off_the_callers_terminal_and_go_to_the_log(self):
        """Under a BBS's standard I/O the wrapper's standard error is the
        caller's terminal; with standard error elsewhere (a BBS's log) the
        message goes there too, as the door's own do: a path inside the
        door's directory relative to it, any other by its last part."""
        log = self.scratch.file("tallimar-wrapper.log")
        missing = self.drop + ".missing"
        nowhere = "/nonexistent/tallimar"
        door_program = {"TALLIMAR_BIN": harness.binary()}
        cases = (
            ("no drop file", (missing,), door_program,
             "no drop file " + missing, "no drop file bbs/node3/door.sys.missing"),
            ("no configuration", ("-c", "/nonexistent/base.cfg", self.drop), door_program,
             "no configuration /nonexistent/base.cfg", "no configuration base.cfg"),
            # The shell's own "tallimar: not found" must not reach the caller either.
            ("no door program", (self.drop,), {"TALLIMAR_BIN": nowhere, "PATH": "/usr/bin:/bin"},
             "no door program: no tallimar beside %s, TALLIMAR_BIN=%s and PATH=/usr/bin:/bin"
             % (self.script(), nowhere),
             "no door program: none beside the wrapper, in TALLIMAR_BIN or on the PATH"),
        )
        if shutil.which("tallimar", path="/usr/bin:/bin"):
            self.skipTest("a tallimar is installed in /usr/bin or /bin")
        for name, args, env, message, shown_message in cases:
            for stderr_is_caller in (True, False):
                with self.subTest(name, stderr_is_caller=stderr_is_caller):
                    shown, stderr = self.run_on_pty(args, dict(os.environ, **env),
                                                    stderr_is_caller)
                    self.assertEqual(shown, b"")
                    with open(log, "rb") as f:
                        last = f.read().splitlines()[-1].decode()
                    self.assertRegex(last, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
                                     r"tallimar-wrapper\[\d+\] node 3: ")
                    self.assertTrue(last.endswith(message), last)
                    self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o600)
                    self.assertEqual(stderr, b"" if stderr_is_caller else
                                     ("tallimar-wrapper: %s\n" % shown_message).encode())
        self.assertFalse(self.scratch.exists("node3/DOOR.SYS"))

    def test_a_command_like_the_door(self):
        """--help and --version answer; a bad command line is one line naming
        what is wrong, the usage, exit status 2, and nothing written in the
        current directory or the door's; a door directory that is not there
        is a refusal that writes nothing either."""
        cwd = self.scratch.file("bbs")
        env = dict(os.environ, TALLIMAR_BIN=harness.binary())
        env.pop("TALLIMAR_HOME", None)

        def run(*args):
            before = (fault_tools.snapshot(self.scratch.path), sorted(os.listdir(cwd)))
            done = subprocess.run([self.script()] + list(args), cwd=cwd, env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=harness.scaled(10))
            self.assertEqual((fault_tools.snapshot(self.scratch.path), sorted(os.listdir(cwd))),
                             before, "the wrapper wrote something")
            return done

        for option in ("--help", "-h"):
            with self.subTest(option):
                done = run(option)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertTrue(done.stdout.startswith(b"usage: tallimar-wrapper [-n NODE] "),
                                done.stdout)
                self.assertIn(b"--version", done.stdout)
        done = run("--version")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode().split(),
                         ["tallimar-wrapper", test_command_line.manual_version("tallimar.1")])
        usage = "usage: tallimar-wrapper [-n NODE] [-d DOORDIR] [-c CONFIG] [-a NAME] DROPFILE " \
                "[SWITCH...]\n"
        cases = (
            ("no arguments", (), "no drop file named"),
            ("options only", ("-n", "3", "-d", self.scratch.path), "no drop file named"),
            ("an unknown option", ("-x", self.drop), "no option -x"),
            ("an unknown long option", ("--node=3", self.drop), "no option --node=3"),
            ("an option without its value", ("-n",), "-n needs a value"),
            ("a node that is no number", ("-n", "3x", self.drop),
             "the node must be a number: 3x"),
            ("a node with a control byte", ("-n", "\x1b[2J", self.drop),
             "the node must be a number: \\x1b[2J"),
        )
        for name, args, message in cases:
            with self.subTest(name):
                done = run(*args)
                self.assertEqual((done.returncode, done.stdout), (2, b""), done.stderr)
                self.assertEqual(done.stderr.decode(), "tallimar-wrapper: %s\n%s" % (message, usage))
        done = run("-d", "/nonexistent/doors", self.drop)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr, b"tallimar-wrapper: no door directory doors\n")

    def run_on_pty(self, args, env, stderr_is_caller):
        """Runs the wrapper with a pseudo-terminal as standard input and
        output, and as standard error too or a file; gives what the terminal
        showed and what the file got. The wrapper must fail."""
        master, slave = os.openpty()
        errpath = self.scratch.file(".wrapper-stderr")
        errfile = open(errpath, "wb")
        try:
            proc = subprocess.Popen(
                [self.script(), "-n", "3", "-d", self.scratch.path] + list(args) + ["/FD"],
                stdin=slave, stdout=slave, stderr=slave if stderr_is_caller else errfile,
                env=env, start_new_session=True)
        finally:
            os.close(slave)
            errfile.close()
        self.assertEqual(proc.wait(timeout=harness.scaled(10)), 1)
        shown = b""
        while select.select([master], [], [], 0)[0]:
            try:
                data = os.read(master, 4096)
            except OSError:
                break
            if not data:
                break
            shown += data
        os.close(master)
        with open(errpath, "rb") as f:
            return shown, f.read()

if __name__ == "__main__":
    unittest.main()
