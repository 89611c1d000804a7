"""tallimar --seal-ledger on ledgers as sysops keep them: lines ended by CR LF,
LF or CR alike, a ledger of years of orders, and runs killed at each of its
system calls (strace's fault injection) and run again: every order comes out
of tallimar --unseal exactly once, and no whole number is left on the host."""

import os
import re
import shutil
import subprocess
import unittest

import fault_tools
import harness
from caller import Caller
from order_model import READY_Q, Order
from test_sealing import SealingTestCase, age_decrypt, unseal

NUMBER = b"4111111111111111"
MASKED = b"411111******1111"
# The calls that change what is on disk, or that a kill between two of them tells apart.
WALKED = ("openat", "write", "pwrite64", "fsync", "fdatasync", "fchmod", "link", "rename",
          "renameat2", "unlink", "mkdir", "close", "fcntl")


def traced_env():
    """The environment, with the debug build's leak check off: it cannot run
    under strace's ptrace, and fails the run at exit."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return env


def ledger_line(n, end=b"\r\n"):
    return (b'"T","%d","4111111111111111","(555)123-4567","1228","HOLDER %d","B","C","D","E",'
            b'"F","12-22-2026"' % (n, n)) + end


class NothingWhole:
    """No file of the door's directory holds a whole number but a sealed record."""

    def assert_nothing_whole(self):
        for root, _, names in os.walk(self.scratch.path):
            for n in names:
                path = os.path.join(root, n)
                if os.path.basename(root) == "sealed" and n.endswith(".age") and n[0] != ".":
                    continue
                with open(path, "rb") as f:
                    self.assertNotIn(NUMBER, f.read(), path)


class SealLedgerTest(NothingWhole, SealingTestCase):

    def setUp(self):
        super().setUp()
        self.install_recipients(self.scratch, self.recipient + "\n")

    def seal_ledger(self, prefix=()):
        return subprocess.run(list(prefix) + [harness.binary(), "--seal-ledger"],
                              capture_output=True, cwd=self.scratch.path, env=traced_env())

    def unsealed_lines(self):
        got = unseal(self.key, self.scratch.file("sealed"))
        self.assertEqual(got.returncode, 0, got.stderr)
        return got.stdout.split(b"\r\n")[:-1]

    def test_every_line_end_is_a_line(self):
        for end in (b"\n", b"\r", b"\r\n"):
            with self.subTest(end=end):
                if os.path.isdir(self.scratch.file("sealed")):
                    shutil.rmtree(self.scratch.file("sealed"))
                self.scratch.write("BBSTALLY.TLY", b"".join(ledger_line(n, end) for n in range(3)))
                os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)
                done = self.seal_ledger()
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(b"sealed 3 clear ledger lines", done.stdout)
                self.assertEqual(self.unsealed_lines(), [ledger_line(n, b"") for n in range(3)])
                self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                                 b"".join(ledger_line(n, end) for n in range(3))
                                 .replace(NUMBER, MASKED))
                self.assert_nothing_whole()

    def test_a_ledger_of_years_of_orders(self):
        lines = [ledger_line(n) for n in range(8000)]
        self.scratch.write("BBSTALLY.TLY", b"".join(lines))
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)
        done = self.seal_ledger()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"sealed 8000 clear ledger lines into ", done.stdout)
        records = self.sealed_files()
        self.assertGreater(len(records), 1)
        for r in records:
            self.assertLessEqual(os.path.getsize(r), 1024 * 1024, r)
        self.assertEqual(b"".join(age_decrypt(self.key, r) for r in records), b"".join(lines))
        self.assertEqual(self.unsealed_lines(), [l[:-2] for l in lines])
        self.assert_nothing_whole()

    def calls_made(self):
        """Each walked call of a whole run, as (name, its count so far)."""
        trace = self.scratch.file("trace.txt")
        self.seal_ledger(["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + ",".join(WALKED)])
        seen, calls = {}, []
        with open(trace) as f:
            for line in f:
                m = re.match(r"(?:\d+\s+)?(\w+)\(", line)
                if m and m.group(1) in WALKED:
                    seen[m.group(1)] = seen.get(m.group(1), 0) + 1
                    calls.append((m.group(1), seen[m.group(1)]))
        os.remove(trace)
        return calls

    def test_killed_at_each_system_call_and_run_again(self):
        harness.require_tool(self, "strace")
        lines = [ledger_line(n) for n in range(3)]

        def fresh():
            shutil.rmtree(self.scratch.file("sealed"), ignore_errors=True)
            for n in os.listdir(self.scratch.path):
                if n.startswith(".BBSTALLY.TLY"):
                    os.remove(self.scratch.file(n))
            self.scratch.write("BBSTALLY.TLY", b"".join(lines))
            os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)

        fresh()
        calls = self.calls_made()
        self.assertIn(("rename", 1), calls)
        for name, when in calls:
            with self.subTest(call=name, when=when):
                fresh()
                killed = self.seal_ledger(["strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                           "inject=%s:signal=KILL:when=%d" % (name, when)])
                self.assertNotEqual(killed.returncode, 0)
                again = self.seal_ledger()
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertEqual(self.unsealed_lines(), [l[:-2] for l in lines])
                self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                                 b"".join(lines).replace(NUMBER, MASKED))
                self.assert_nothing_whole()

    def test_a_door_recording_meanwhile_keeps_its_newer_notification(self):
        harness.require_tool(self, "strace")
        older = b"\r\n  Card Used, Number & Exp: VISA 4111-1111-1111-1111 12/28\r\n"
        self.scratch.write("BBSTALLY.TLY", ledger_line(1))
        self.scratch.write("lastcall.tly", older)
        for name in ("BBSTALLY.TLY", "lastcall.tly"):
            os.chmod(self.scratch.file(name), 0o600)
        # The notification's rename (the second: the ledger's comes first) held
        # back 3 s, while it holds the notification's lock.
        sealing = subprocess.Popen(
            ["strace", "-f", "-qq", "-o", "/dev/null", "-e",
             "inject=rename:delay_enter=3000000:when=2", harness.binary(), "--seal-ledger"],
            cwd=self.scratch.path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=traced_env())
        try:
            door = self.door()
            caller = Caller(door)
            caller.through_review(Order(), self.ex)
            caller.review("Y")
            caller.affirm("Y")
            caller.process("P")
            self.assertEqual(door.wait_exit(), 0, door.describe())
        finally:
            out, err = sealing.communicate(timeout=harness.scaled(20))
        self.assertEqual(sealing.returncode, 0, err)
        notice = self.scratch.read("lastcall.tly")
        self.assertIn(b"4111-11**-****-1111", notice)
        self.assertNotIn(b"4111-1111-1111-1111", notice)
        self.assertIn(Order().name.upper().encode(), notice, "the newer order's notification")
        self.assert_nothing_whole()


class RecordKilledTest(NothingWhole, SealingTestCase):
    """A door killed at each system call it makes after P, then started
    again: the order is in the ledger once or named in GATEWR.ERR, sealed at
    most once, and no whole number is left on the host."""

    def setUp(self):
        super().setUp()
        harness.require_tool(self, "strace")
        self.install_recipients(self.scratch, self.recipient + "\n")

    def fresh(self):
        shutil.rmtree(self.scratch.file("sealed"), ignore_errors=True)
        shutil.rmtree(self.scratch.file(harness.TEMPORARIES), ignore_errors=True)
        for n in ("BBSTALLY.TLY", "lastcall.tly", "GATEWR.ERR"):
            if self.scratch.exists(n):
                os.remove(self.scratch.file(n))

    def order(self, strace_args, at_process=None):
        """An order placed by a door run under strace; `at_process` is called
        while the door waits at the process question."""
        env = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") +
               ":detect_leaks=0:verify_asan_link_order=0"}
        door = fault_tools.WrappedDoor(self.scratch, ["strace", "-f", "-qq"] + strace_args,
                                       fake_time=False, env=env)
        self.addCleanup(door.close)
        door.start()
        caller = Caller(door)
        caller.to_process_question(Order(), self.ex)
        caller.wait_process()
        if at_process:
            at_process()
        door.send("P")
        return door.wait_exit(15.0)

    def calls_after_p(self):
        """The calls of WALKED the door makes after P, each with its count from the start."""
        trace = self.scratch.file("trace.txt")
        mark = []

        def count_lines():
            with open(trace) as f:
                mark.append(sum(1 for _ in f))

        self.order(["-o", trace, "-e", "trace=" + ",".join(WALKED)], count_lines)
        seen, calls = {}, []
        with open(trace) as f:
            for number, line in enumerate(f):
                m = re.match(r"(?:\d+\s+)?(\w+)\(", line)
                if m and m.group(1) in WALKED:
                    seen[m.group(1)] = seen.get(m.group(1), 0) + 1
                    if number >= mark[0]:
                        calls.append((m.group(1), seen[m.group(1)]))
        os.remove(trace)
        return calls

    def test_killed_at_each_system_call_after_p_and_started_again(self):
        self.fresh()
        calls = self.calls_after_p()
        self.assertIn("link", [n for n, _ in calls])
        print("kill points after P: %d" % len(calls))
        name = Order().name.upper().encode()
        for call, when in calls:
            with self.subTest(call=call, when=when):
                self.fresh()
                self.order(["-o", "/dev/null", "-e",
                            "inject=%s:signal=KILL:when=%d" % (call, when)])
                again = self.door()
                again.wait_prompt(19, 5, READY_Q, 10.0)
                again.close()
                ledger = self.scratch.read("BBSTALLY.TLY") if self.scratch.exists(
                    "BBSTALLY.TLY") else b""
                log = self.scratch.read("GATEWR.ERR") if self.scratch.exists("GATEWR.ERR") else b""
                sealed = [n for n in harness.names(self.scratch.file("sealed"))
                          if n.endswith(".age") and not n.startswith(".")]
                self.assertLessEqual(len(sealed), 1, sealed)
                self.assertLessEqual(ledger.count(name), 1, ledger)
                if sealed and ledger.count(name) == 0:
                    self.assertIn(sealed[0].encode(), log, "a sealed order in no ledger line")
                # An empty one may be a door's that has not yet written it, so
                # it stays for a minute; one that holds anything is settled.
                for n in harness.names(self.scratch.file(harness.TEMPORARIES)):
                    self.assertEqual(self.scratch.read(os.path.join(harness.TEMPORARIES, n)), b"",
                                     "a temporary outlived the start: " + n)
                self.assert_nothing_whole()


if __name__ == "__main__":
    unittest.main()
