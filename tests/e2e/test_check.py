"""`tallimar --check CONFIG [--node N]`, the check a sysop runs before the
first caller: the shipped examples pass with a warning for each example name,
each kind of fault is named with a non-zero exit, and no run of the check
leaves any file changed or new behind."""

import os
import shutil
import subprocess
import unittest

import fault_tools
import harness

EXAMPLE_WARNINGS = ("line 1 is relative", "the drop file is the example shipped with the door",
                    "line 2 (BBS name)", "line 3 (sysop's first name)",
                    "line 4 (sysop's last name)", "line 27 (ledger tag)",
                    "card numbers are stored in the clear")
# What a check run as root says first (CI runs as root).
ROOT_WARNING = "warning: the check runs as root"

# The public key of the age test kit's identity: a sysop's recipient.
RECIPIENT = "age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef"


def account_warnings():
    return ("the check runs as root",) if os.geteuid() == 0 else ()


class CheckTest(harness.DoorTestCase):

    def check(self, *args, wrapper=(), env=None):
        """Runs the check in the scratch directory; (exit code, stdout lines).
        Every file in the directory must be as it was before."""
        before = fault_tools.snapshot(self.scratch.path)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")
                       and k not in ("PCBNODE", "WCNODEID", "PCBDRIVE", "PCBDIR")}
        environment.update(env or {})
        done = subprocess.run(list(wrapper) + [harness.binary(), "--check"] + list(args),
                              cwd=self.scratch.path, env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=harness.scaled(10))
        self.assertEqual(fault_tools.snapshot(self.scratch.path), before,
                         "the check changed the door's directory")
        self.assertEqual(done.stderr, b"")
        return done.returncode, done.stdout.decode("utf-8").splitlines()

    def lines_of(self, out, level):
        return [line for line in out if line.startswith(level + ": ")]

    def warnings_but_the_account(self, out):
        return [line for line in self.lines_of(out, "warning") if not line.startswith(ROOT_WARNING)]

    def node_tree(self, nodes=(1,)):
        """A BBS tree beside the door with DOOR32.SYS in each given node
        directory, and line 1 naming it through %PCBNODE%."""
        bbs = os.path.join(self.scratch.path, "bbs")
        for n in nodes:
            os.makedirs(os.path.join(bbs, "node%d" % n))
            with open(os.path.join(harness.examples_dir(), "dropfiles", "door32",
                                   "DOOR32.SYS"), "rb") as f:
                data = f.read()
            # A caller of the board's own, not the example's.
            with open(os.path.join(bbs, "node%d" % n, "door32.sys"), "wb") as f:
                f.write(data.replace(b"JOHN Q PUBLIC", b"ROBIN CALLER %d" % n))
        self.scratch.set_config_line(1, bbs + "/node%PCBNODE%/DOOR32.SYS")

    def edit_names(self):
        """The setup a sysop finishes: the example names edited and card numbers sealed."""
        for number, text in ((2, "Harbour Lights"), (3, "Robin"), (4, "Vale"), (27, "HARBOUR")):
            self.scratch.set_config_line(number, text)
        self.scratch.write("tallimar.recipients", RECIPIENT + "\n")
        os.chmod(self.scratch.file("tallimar.recipients"), 0o600)

    def caller_line_device(self):
        """A terminal this account can open, for port 1 of the example DOOR.SYS
        (the check resolves the caller's line as a run without /FD does)."""
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        return os.ttyname(slave)

    def test_shipped_examples_warn_for_each_example_name_and_pass(self):
        code, out = self.check("tallimar.cfg", env={"GATEWRIGHT_COM1": self.caller_line_device()})
        self.assertEqual(code, 0, "\n".join(out))
        warnings = self.lines_of(out, "warning")
        expected = account_warnings() + EXAMPLE_WARNINGS
        self.assertEqual(len(warnings), len(expected), "\n".join(out))
        for what, line in zip(expected, warnings):
            self.assertIn(what, line)
        self.assertEqual(self.lines_of(out, "error"), [])
        self.assertIn("ok: cards offered: VISA, MasterCard, AmEx/Optima, JCB", out)
        self.assertIn("ok: tallimar.scr: 66 lines, three screens of 22", out)
        self.assertIn("ok: subscrib.lst: 4 items", out)

    def test_edited_configuration_of_a_node_is_all_well(self):
        self.edit_names()
        self.node_tree(nodes=(1,))
        code, out = self.check("tallimar.cfg", "/FD", "--node", "1")
        self.assertEqual(code, 0, "\n".join(out))
        self.assertEqual(self.warnings_but_the_account(out) + self.lines_of(out, "error"), [])
        self.assertIn("note: the caller's line: standard input and output (/FD), no port is "
                      "opened", out)
        # Line 1 is kept as written; a name not there as written is found in
        # any case.
        path = os.path.join(self.scratch.path, "bbs", "node1", "door32.sys")
        self.assertIn("ok: drop file for node 1: %s, read as DOOR32.SYS, only read"
                      % os.path.join(os.path.dirname(path), "DOOR32.SYS"), out)
        self.assertIn("note: drop file is there now: %s" % path, out)
        self.assertTrue(any(line.startswith("ok: drop file read: caller") for line in out),
                        "\n".join(out))

    def test_a_node_directory_the_board_makes_later_is_a_note(self):
        """A board that makes a node's directory when the node first runs a
        door: before that only the node's own directory is missing."""
        self.edit_names()
        self.node_tree(nodes=(1, 2))
        code, out = self.check("tallimar.cfg", "--node", "3")
        self.assertEqual(code, 0, "\n".join(out))
        self.assertEqual(self.lines_of(out, "error"), [])
        node3 = os.path.join(self.scratch.path, "bbs", "node3")
        self.assertTrue(any(line.startswith("note: drop file is not there now, nor its node "
                                            "directory %s (" % node3) for line in out),
                        "\n".join(out))

    def test_a_bbs_relative_node_path_is_flagged(self):
        self.edit_names()
        self.scratch.set_config_line(1, "../node%PCBNODE%/DOOR32.SYS")
        code, out = self.check("tallimar.cfg", "--node", "1")
        self.assertEqual(code, 1, "\n".join(out))
        self.assertTrue(any(line.startswith("warning: line 1 is relative") and
                            "needs its absolute form" in line for line in out), "\n".join(out))

    def test_gtuser_settings_start_two_lines_later(self):
        """GTUSER.BBS takes lines 5 and 6 for the port and node, so the card
        lines and the ledger tag are named two lines further down."""
        self.edit_names()
        gtuser = os.path.join(harness.examples_dir(), "dropfiles", "gtuser", "GTUSER.BBS")
        lines = harness.dos_lines(self.scratch.read("tallimar.cfg"))
        lines[0] = gtuser.encode()
        lines[4:4] = [b"1", b"2"]
        lines[20] = b"y"
        self.scratch.write("tallimar.cfg", harness.crlf(lines))
        code, out = self.check("tallimar.cfg")
        self.assertEqual(code, 0, "\n".join(out))
        self.assertIn("ok: cards offered: MasterCard, AmEx/Optima, JCB", out)
        self.assertIn('warning: line 21 "y": VISA is not offered; only a capital Y alone '
                      'offers it', out)
        self.assertIn('ok: line 29 (ledger tag): "HARBOUR"', out)
        self.assertTrue(any(line.startswith("ok: drop file read: caller") and "node 2" in line
                            for line in out), "\n".join(out))

    def test_each_fault_is_named_with_a_non_zero_exit(self):
        def missing_screens():
            self.scratch.remove("tallimar.scr")

        def short_item_list():
            lines = harness.dos_lines(self.scratch.read("subscrib.lst"))
            self.scratch.write("subscrib.lst", harness.crlf(lines[:1 + 6 * 2]))

        def ledger_others_read():
            self.scratch.write("BBSTALLY.TLY", b"")
            os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o644)

        def no_board_tree():
            # Neither the node's directory nor the one above it.
            self.scratch.set_config_line(1, "/nonexistent-board/node%PCBNODE%/DOOR32.SYS")

        def short_settings():
            lines = harness.dos_lines(self.scratch.read("tallimar.cfg"))
            self.scratch.write("tallimar.cfg", harness.crlf(lines[:20]))

        def no_card():
            for number in (19, 20, 21, 22):
                self.scratch.set_config_line(number, "N")

        def unknown_drop_file():
            self.scratch.set_config_line(1, "/srv/bbs/node1/DROP.TXT")

        def three_lines():
            lines = harness.dos_lines(self.scratch.read("tallimar.cfg"))
            self.scratch.write("tallimar.cfg", harness.crlf(lines[:3]))

        def unreadable_drop_file():
            # Two bytes of a PCBOARD.SYS: no connect speed, no call.
            self.scratch.set_config_line(1, "PCBOARD.SYS")
            self.scratch.write("PCBOARD.SYS", b"-1")

        def notification_others_read():
            self.scratch.write("lastcall.tly", b"")
            os.chmod(self.scratch.file("lastcall.tly"), 0o604)

        cases = (
            ("unknown drop-file name", unknown_drop_file, (), "error: line 1: drop file "
             "\"/srv/bbs/node1/DROP.TXT\" ends in none of USERS.SYS, PCBOARD.SYS, DOOR.SYS, "
             "CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, "
             "TRIBBS.SYS and DOOR32.SYS"),
            ("configuration of three lines", three_lines, (), "error: configuration "
             "tallimar.cfg: 3 lines; the door needs at least 4"),
            ("a drop file the door cannot read", unreadable_drop_file, (), "error: drop file "
             "PCBOARD.SYS: the door ends at start reading it"),
            ("a notification others can read", notification_others_read, (),
             "error: notification lastcall.tly: mode 0604, others can read it"),
            ("missing screen file", missing_screens, (), "error: tallimar.scr: cannot be read, "
             "error 53 (File not found)"),
            ("short item list", short_item_list, (), "error: subscrib.lst: announces 4 items "
             "and ends before the last one"),
            ("a ledger others can read", ledger_others_read, (), "error: ledger BBSTALLY.TLY: "
             "mode 0644, others can read it"),
            ("drop file of node 3 on no board", no_board_tree, ("--node", "3"),
             "does not resolve"),
            ("settings cut short", short_settings, (), "error: configuration tallimar.cfg holds "
             "16 of the 23 door settings lines"),
            ("no card offered", no_card, (), "error: no card is offered (lines 19 to 22 of "
             "tallimar.cfg)"),
        )
        for name, damage, extra, expected in cases:
            with self.subTest(name):
                self.scratch.cleanup()
                self.scratch = harness.Scratch(self.examples)
                self.addCleanup(self.scratch.cleanup)
                self.edit_names()
                damage()
                code, out = self.check("tallimar.cfg", *extra)
                self.assertEqual(code, 1, "\n".join(out))
                errors = self.lines_of(out, "error")
                self.assertEqual(len(errors), 2, "\n".join(out))
                self.assertIn(expected, errors[0], "\n".join(out))
                # The examples' line 1 and caller (and a run as root) add warnings,
                # counted apart from the one error.
                warnings = len(self.lines_of(out, "warning"))
                self.assertGreater(warnings, 0)
                self.assertEqual(out[-1], "error: not ready for callers (1 error and %d warning%s "
                                 "above)" % (warnings, "" if warnings == 1 else "s"))

    def test_line_1_faults_are_warned(self):
        """Line 1 relative, naming the example drop file shipped with the door,
        or naming one node's file literally, checked for that node."""
        def relative():
            pass  # the examples' own line 1, "DOOR.SYS"

        def example_by_absolute_path():
            self.scratch.set_config_line(1, self.scratch.file("DOOR.SYS"))

        def node_1_literally():
            self.node_tree(nodes=(1, 2))
            self.scratch.set_config_line(1, os.path.join(self.scratch.path, "bbs", "node1",
                                                         "DOOR32.SYS"))

        cases = (
            ("relative", relative, (), "warning: line 1 is relative: it is found from the "
             "door's directory "),
            ("the example drop file", example_by_absolute_path, (), "warning: the drop file is "
             "the example shipped with the door (its caller is \"ALEX TESTER\")"),
            ("node 1's file for node 1", node_1_literally, ("/fd", "--node", "1"), "warning: line 1 "
             "does not change with the node: every node would read this one drop file"),
        )
        for name, setup, extra, expected in cases:
            with self.subTest(name):
                self.scratch.cleanup()
                self.scratch = harness.Scratch(self.examples)
                self.addCleanup(self.scratch.cleanup)
                self.edit_names()
                setup()
                code, out = self.check("tallimar.cfg", *extra,
                                       env={"GATEWRIGHT_COM1": self.caller_line_device()})
                self.assertEqual(code, 0, "\n".join(out))
                self.assertTrue(any(w.startswith(expected) for w in out), "\n".join(out))

    def test_another_nodes_folder_in_line_1_is_an_error(self):
        """A configuration for node 1 (line 1 fixed to node 1's folder) checked
        for another node: that node's callers would start as node 1's."""
        self.edit_names()
        self.node_tree(nodes=(1, 2))
        node1 = os.path.join(self.scratch.path, "bbs", "node1")
        cases = (
            ("Synchronet's node folder", os.path.join(node1, "DOOR32.SYS"), "2", node1),
            ("Mystic's temp folder", "/mystic/temp1/DOOR32.SYS", "2", "/mystic/temp1"),
            ("a temp folder per node", "/home/talisman/temp/1/DOOR32.SYS", "3",
             "/home/talisman/temp/1"),
        )
        for name, line1, node, folder in cases:
            with self.subTest(name):
                self.scratch.set_config_line(1, line1)
                code, out = self.check("tallimar.cfg", "--node", node)
                self.assertEqual(code, 1, "\n".join(out))
                self.assertEqual(self.lines_of(out, "error")[0],
                                 "error: line 1 names node 1's folder %s (drop file %s), not "
                                 "node %s's: node %s would read node 1's caller; use %%PCBNODE%% "
                                 "in place of the node's number, or give node %s a "
                                 "configuration of its own" % (folder, line1, node, node, node))
                self.assertFalse(any("does not change with the node" in line for line in out))

    def test_a_relative_line_1_naming_no_file_says_every_call_fails(self):
        self.edit_names()
        self.scratch.remove("DOOR.SYS")
        code, out = self.check("tallimar.cfg", "--node", "1")
        # Some boards start the door where they write the drop file: a warning.
        self.assertEqual(code, 0, "\n".join(out))
        self.assertIn("warning: line 1 is relative: it is found from the door's directory %s, "
                      "where DOOR.SYS is no file: every call ends with error 53 (File not "
                      "found) unless the BBS starts the door in the folder where it writes the "
                      "drop file (the launch recipes say which boards do); give the drop "
                      "file's absolute path" % self.scratch.path, out)
        self.assertFalse(any("the BBS writes it when a caller starts the door" in line
                             for line in out), "\n".join(out))

    def test_the_pcboard_example(self):
        """The PCBOARD.SYS example passes from a copy of the examples folder; from
        anywhere else its users file (a relative line 29 of PCBOARD.DAT) is
        named with what to change."""
        self.edit_names()
        shutil.copytree(os.path.join(harness.examples_dir(), "dropfiles"),
                        self.scratch.file("dropfiles"))
        self.scratch.set_config_line(1, "dropfiles/pcboard/PCBOARD.SYS")
        code, out = self.check("tallimar.cfg")
        self.assertEqual((code, self.lines_of(out, "error")), (0, []), "\n".join(out))
        self.assertIn('ok: drop file read: caller "JOHN Q PUBLIC", node 1, 60 minutes left', out)

        shutil.rmtree(self.scratch.file("dropfiles"))
        shipped = os.path.join(harness.examples_dir(), "dropfiles", "pcboard")
        self.scratch.set_config_line(1, os.path.join(shipped, "PCBOARD.SYS"))
        code, out = self.check("tallimar.cfg")
        self.assertEqual(code, 1, "\n".join(out))
        dat = os.path.join(shipped, "PCBOARD.DAT")
        self.assertEqual(self.lines_of(out, "error")[0],
                         'error: users file "dropfiles/pcboard/USERS", line 29 of %s, is not '
                         "there: error 76 (Path not found) at start; the path is relative, "
                         "found from the door's directory %s: make line 29 the users file's "
                         "absolute path (a file of that name is beside %s: %s)"
                         % (dat, self.scratch.path, dat, os.path.join(shipped, "USERS")))

    def test_an_account_other_than_the_directorys_owner_is_warned(self):
        self.edit_names()
        if os.geteuid() == 0:
            code, out = self.check("tallimar.cfg")
            self.assertTrue(out[1].startswith(
                "warning: the check runs as root, for whom every file is readable and "
                "writable: run it as the BBS's account"), "\n".join(out))
            self.assertIn("belongs to root, who can write it (mode 0700)", out[1])
        fault_tools.require_nobody(self)
        fault_tools.open_to_nobody(self.scratch, writable_dir=False)
        code, out = self.check("tallimar.cfg", wrapper=fault_tools.as_nobody())
        self.assertIn("warning: the check runs as nobody, not as the account that owns the "
                      "door's directory: run it as the BBS's account; the door's directory %s "
                      "belongs to root, who can write it (mode 0755)" % self.scratch.path, out)

    def test_unwritable_ledger_directory(self):
        fault_tools.require_nobody(self)
        self.edit_names()
        fault_tools.open_to_nobody(self.scratch, writable_dir=False)
        code, out = self.check("tallimar.cfg", wrapper=fault_tools.as_nobody())
        self.assertEqual(code, 1, "\n".join(out))
        errors = self.lines_of(out, "error")
        self.assertIn("error: ledger BBSTALLY.TLY: not there, and the directory %s is not "
                      "writable by this account: the door cannot create it" % self.scratch.path,
                      errors, "\n".join(out))
        self.assertTrue(any(e.startswith("error: notification lastcall.tly") for e in errors))
        # DOOR.SYS (root's, 0644) cannot take the write-back either.
        self.assertIn("error: drop file DOOR.SYS cannot be written by this account: the "
                      "write-back at exit fails", errors)

    def test_the_callers_line_is_resolved_as_a_run_resolves_it(self):
        """The drop file's port, its GATEWRIGHT_COM<n> or the default device, and
        the run's switches: a line the run could not open is an error naming
        the port and the device."""
        tty = self.caller_line_device()
        cases = (
            ("COM2 with only COM1 set", "COM2:", {"GATEWRIGHT_COM1": tty}, (), 1,
             "error: the caller's line: port COM2 (/dev/ttyS1, GATEWRIGHT_COM2 unset): "
             "/dev/ttyS1 is not there: the run ends with error 68 (Device unavailable); if the "
             "BBS gives the door /FD, give it to --check as well"),
            ("COM2 set to a terminal", "COM2:", {"GATEWRIGHT_COM2": tty}, (), 0,
             "ok: the caller's line: port COM2 (GATEWRIGHT_COM2): %s is a device this account "
             "can open" % tty),
            ("COM2 set to a file", "COM2:", {"GATEWRIGHT_COM2": "tallimar.scr"}, (), 1,
             "error: the caller's line: port COM2 (GATEWRIGHT_COM2): tallimar.scr is not a "
             "device"),
            ("COM2 under /FD", "COM2:", {}, ("/FD",), 0,
             "note: the caller's line: standard input and output (/FD), no port is opened"),
            ("COM0, a local call", "COM0:", {}, (), 0,
             "note: the caller's line: the drop file says local, no line is opened"),
            ("COM2 under LOCAL", "COM2:", {}, ("local",), 0,
             "note: the caller's line: LOCAL, no line is opened"),
        )
        for name, port_line, env, switches, want_code, want in cases:
            with self.subTest(name):
                if "/dev/ttyS1 is not there" in want and os.path.exists("/dev/ttyS1"):
                    continue  # a host with a second serial port
                self.scratch.cleanup()
                self.scratch = harness.Scratch(self.examples)
                self.addCleanup(self.scratch.cleanup)
                drop = self.scratch.read("DOOR.SYS").split(b"\r\n")
                drop[0] = port_line.encode()
                self.scratch.write("DOOR.SYS", b"\r\n".join(drop))
                code, out = self.check("tallimar.cfg", *switches, env=env)
                self.assertEqual(code, want_code, "\n".join(out))
                self.assertTrue(any(line.startswith(want) for line in out), "\n".join(out))

    def test_settings_it_sees_are_explained(self):
        self.edit_names()
        env = {"GATEWRIGHT_TELNET": "yes", "GATEWRIGHT_CONSOLE": "none",
               "GATEWRIGHT_COM2": "tcp:nowhere", "GATEWRIGHT_COM1": "/dev/nonexist",
               "GATEWRIGHT_COM3": "/dev/null", "GATEWRIGHT_COLOUR": "1",
               "GATEWRIGHT_CHARSET": "latin1"}
        code, out = self.check("tallimar.cfg", env=env)
        self.assertEqual(code, 1, "\n".join(out))
        self.assertIn("note: GATEWRIGHT_CONSOLE=none: no sysop console", out)
        self.assertIn("warning: GATEWRIGHT_TELNET=yes: only 1 switches telnet on; this value "
                      "does nothing", out)
        self.assertIn("warning: GATEWRIGHT_COLOUR=1: not a setting the door knows; it does "
                      "nothing", out)
        self.assertTrue(any(line.startswith("error: GATEWRIGHT_COM2=tcp:nowhere") for line in out))
        self.assertIn("error: GATEWRIGHT_COM1=/dev/nonexist: no such device: error 68 when the "
                      "door opens port 1", out)
        self.assertIn("note: GATEWRIGHT_COM3=/dev/null: port 3 without /FD is this connection",
                      out)
        self.assertIn("warning: GATEWRIGHT_CHARSET=latin1: not auto, cp437 or utf-8: each "
                      "caller's terminal is asked, as with auto", out)
        code, out = self.check("tallimar.cfg", env={"GATEWRIGHT_CHARSET": "UTF-8"})
        self.assertIn("note: GATEWRIGHT_CHARSET=UTF-8: every caller gets UTF-8, its terminal "
                      "not asked", out)
        # The node a board's wrapper names is a setting the door reads.
        for value, want in (("3", "note: GATEWRIGHT_NODE=3: the node the board runs the door on"),
                            ("0", "warning: GATEWRIGHT_NODE=0: not a node number from 1 to "
                                  "65535: the door goes on as if it were unset")):
            code, out = self.check("tallimar.cfg", env={"GATEWRIGHT_NODE": value})
            self.assertIn(want, out)

    def test_control_bytes_from_the_files_are_shown_not_obeyed(self):
        """A caller name or a configuration line 1 holding a window title,
        a screen clear or C1 bytes reaches the sysop's terminal as visible
        escapes."""
        # The CP437 letter U umlaut and 0x9b, a CSI byte to a terminal that
        # is not CP437 and the CP437 cent sign.
        hostile = b"M\x9aLLER\x1b]0;x\x07\x1b[2J\x9b"
        cases = [("the caller's name in DOOR.SYS", 10, "DOOR.SYS"),
                 ("configuration line 1", 1, "tallimar.cfg")]
        shown = {"C": "M\\x9aLLER\\x1b]0;x\\x07\\x1b[2J\\x9b",
                 "C.UTF-8": "M\u00dcLLER\\x1b]0;x\\x07\\x1b[2J\u00a2"}
        for label, line, name in cases:
            for locale, expected in shown.items():
                with self.subTest(label, locale=locale):
                    self.scratch = harness.Scratch()
                    self.addCleanup(self.scratch.cleanup)
                    lines = self.scratch.read(name).split(b"\r\n")
                    lines[line - 1] += hostile
                    self.scratch.write(name, b"\r\n".join(lines))
                    _, out = self.check("tallimar.cfg", env={"LC_ALL": locale})
                    text = "\n".join(out)
                    self.assertNotIn("\x1b", text)
                    self.assertNotIn("\x07", text)
                    self.assertIn(expected, text)

    def test_bad_command_line(self):
        for args in ((), ("tallimar.cfg", "--node", "x3"), ("tallimar.cfg", "--nod", "3"),
                     ("tallimar.cfg", "/X")):
            with self.subTest(args=args):
                before = fault_tools.snapshot(self.scratch.path)
                done = subprocess.run([harness.binary(), "--check"] + list(args),
                                      cwd=self.scratch.path, capture_output=True,
                                      timeout=harness.scaled(10))
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(fault_tools.snapshot(self.scratch.path), before)


if __name__ == "__main__":
    unittest.main()
