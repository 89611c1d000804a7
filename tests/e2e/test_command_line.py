"""The program's command line: --version and --help answer and end; no
arguments, an option the program does not have, or a switch word that looks
like one is a usage error (one line naming it, the usage, exit code 2) that
writes nothing anywhere; a local run with no terminal for its console is
refused instead of running blind."""

import os
import re
import subprocess
import unittest

import fault_tools
import harness

USAGE_FIRST = b"usage: tallimar CONFIG [LOCAL] [/FD] [/IRQ]"


def manual_version(name):
    """The version in the title line of a manual page of the source tree."""
    with open(os.path.join(harness.source_dir(), "docs", name), encoding="utf-8") as f:
        title = f.readline()
    found = re.match(r'\.TH \S+ 1 "[^"]*" "\S+ (\S+)"', title)
    if not found:
        raise AssertionError("no version in the title of %s: %r" % (name, title))
    return found.group(1)


class CommandLineTest(harness.DoorTestCase):

    def run_door(self, args, env=None):
        """The door run in the scratch directory with no terminal anywhere;
        every file there must be as it was before."""
        before = fault_tools.snapshot(self.scratch.path)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        environment.update(env or {})
        done = subprocess.run([harness.binary()] + list(args), cwd=self.scratch.path,
                              env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=harness.scaled(10), start_new_session=True)
        self.assertEqual(fault_tools.snapshot(self.scratch.path), before,
                         "the run changed the door's directory")
        return done

    def test_version_is_the_one_of_the_manual_pages(self):
        done = self.run_door(["--version"])
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertRegex(done.stdout, rb"^tallimar \S+\n$")
        version = done.stdout.split()[1].decode()
        self.assertEqual(version, "4.0a")
        for page in ("tallimar.1", "tallimar-wrapper.1"):
            self.assertEqual(manual_version(page), version, page)

    def test_help_prints_the_usage(self):
        for word in ("--help", "-h"):
            with self.subTest(word):
                done = self.run_door([word])
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertTrue(done.stdout.startswith(USAGE_FIRST), done.stdout)
                for option in (b"--attach", b"--check", b"--seal-ledger", b"--version", b"--help"):
                    self.assertIn(option, done.stdout)

    def test_usage_errors_name_the_word_and_write_nothing(self):
        log = self.scratch.file("debug.log")
        cases = (
            ("no arguments", [], None),
            ("mistyped option", ["--verison"], "--verison"),
            ("short option", ["-x"], "-x"),
            ("option in another case", ["--VERSION"], "--VERSION"),
            ("a lone dash", ["-"], "-"),
            ("option after the path", ["tallimar.cfg", "--local"], "--local"),
            ("option among switches", ["tallimar.cfg", "LOCAL", "/FD", "-v"], "-v"),
            ("switches in one argument", ["tallimar.cfg", "/FD -q"], "-q"),
        )
        for name, args, word in cases:
            with self.subTest(name):
                done = self.run_door(args, env={"GATEWRIGHT_DEBUG_LOG": log})
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.splitlines()
                if word is None:
                    self.assertTrue(lines[0].startswith(USAGE_FIRST), done.stderr)
                else:
                    self.assertEqual(lines[0], b'tallimar: unknown option "%s"' % word.encode())
                    self.assertTrue(lines[1].startswith(USAGE_FIRST), done.stderr)
                self.assertFalse(os.path.exists(log), "a debug log was started")

    def test_attach_takes_only_a_node_or_list(self):
        done = self.run_door(["--attach", "--lst"],
                             env={"XDG_RUNTIME_DIR": self.scratch.file(".run")})
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertIn(b'not "--lst"', done.stderr)

    def test_local_with_no_terminal_is_refused(self):
        cases = (
            ("LOCAL", ["tallimar.cfg", "LOCAL"], {}),
            ("LOCAL /FD", ["tallimar.cfg", "LOCAL", "/FD"], {}),
            # Slash words are the door's switches, never options.
            ("local /fd /5 in one argument", ["tallimar.cfg", "local /fd /5"], {}),
            ("local, console none", ["tallimar.cfg", "local"], {"GATEWRIGHT_CONSOLE": "none"}),
        )
        for name, args, env in cases:
            with self.subTest(name):
                done = self.run_door(args, env=env)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout, b"")
                self.assertIn(b"LOCAL needs a terminal for the console", done.stderr)


if __name__ == "__main__":
    unittest.main()
