"""Each recorded order handed to the sysop's delivery command (tallimar.deliver):
started with no shell after the files are written, the notification on its
standard input and the order's facts in TALLIMAR_* variables, under a
supervisor in a session of its own that logs a command that fails, hangs or
cannot start, while the caller goes at once and the order stays in the files.
A delivery file that cannot be trusted ends the run before the first
question. tallimar --deliver-test runs the command with a sample order; the
e-mail recipe is tried with Debian's s-nail and a sendmail that keeps its
message in a file."""

import email
import email.policy
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

import harness
from caller import Caller, card_lengths
from order_model import READY_Q, Examples, Order

RECORDED = "Your order has been recorded. Thank you!"
# A name that a shell would run: only data may come of it.
SHELL_NAME = "a;b $(touch x1) `touch x2` \"q\" 'r'"
# What the door gives the command of its own environment; a shell adds PWD.
PASSED = {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "LC_CTYPE", "TZ", "TMPDIR"}
ORDER_VARIABLES = {"TALLIMAR_NODE", "TALLIMAR_TIME", "TALLIMAR_ITEM", "TALLIMAR_AMOUNT",
                   "TALLIMAR_MASKED_NUMBER", "TALLIMAR_LEDGER", "TALLIMAR_CHARSET",
                   "TALLIMAR_NOTIFICATION"}
SUPERVISOR = re.compile(rb"delivery: supervisor (\d+) (runs|ends)")
LIMIT_MS = 1000

# Records its arguments, environment, input and process id into OUT.
RECORDER = """#!/bin/sh
printf '%s\\n' $$ > "{out}/pid"
printf '%s\\0' "$@" > "{out}/args"
env -0 > "{out}/env"
cat > "{out}/stdin"
"""


def keygen(directory):
    path = os.path.join(directory, "orders.key")
    subprocess.run(["age-keygen", "-o", path], check=True, capture_output=True)
    public = subprocess.run(["age-keygen", "-y", path], check=True, capture_output=True,
                            text=True).stdout.strip()
    return path, public


def age_decrypt(key, path_or_data):
    if isinstance(path_or_data, bytes):
        return subprocess.run(["age", "-d", "-i", key], input=path_or_data, check=True,
                              capture_output=True).stdout
    return subprocess.run(["age", "-d", "-i", key, path_or_data], check=True,
                          capture_output=True).stdout


def alive(pid):
    """True while the process is there and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def group_members(pgid):
    """The live processes of process group `pgid`."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[2]) == pgid:
            members.append(int(name))
    return members


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + harness.scaled(timeout)
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


class DeliveryTestCase(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)
        self.out = self.scratch.file("out")
        os.mkdir(self.out)
        self.log = self.scratch.file("debug.log")
        self.syslog = self.scratch.file("syslog.record")
        self.shim = os.environ.get("TALLIMAR_SYSLOG_SHIM")
        if not self.shim or not os.path.exists(self.shim):
            self.skipTest("the syslog shim is not built (TALLIMAR_SYSLOG_SHIM)")
        # Whatever a test leaves running is ended before its files go.
        self.addCleanup(self.end_leftovers)

    def script(self, name, body):
        path = self.scratch.file(name)
        with open(path, "w") as f:
            f.write(body)
        os.chmod(path, 0o700)
        return path

    def seal_to_a_new_key(self):
        """Sealing on, to a key made for the test outside the door's
        directory, as the sysop's is; returns the identity file."""
        sysop = tempfile.mkdtemp(prefix="tallimar-sysop-")
        self.addCleanup(shutil.rmtree, sysop, True)
        key, public = keygen(sysop)
        self.scratch.write("tallimar.recipients", public + "\n")
        os.chmod(self.scratch.file("tallimar.recipients"), 0o600)
        return key

    def install(self, line, mode=0o600, name="tallimar.deliver"):
        self.scratch.write(name, line + "\n")
        os.chmod(self.scratch.file(name), mode)

    def recorder(self):
        return self.script("record.sh", RECORDER.format(out=self.out))

    def door_env(self, **extra):
        env = {"GATEWRIGHT_DEBUG_LOG": self.log, "GATEWRIGHT_DELIVER_TIMEOUT_MS": str(LIMIT_MS),
               "LD_PRELOAD": harness.faketime_library() + ":" + self.shim,
               "TALLIMAR_SYSLOG_RECORD": self.syslog,
               # What a board may put into a door's environment about its caller.
               "BOARD_CALLER_NAME": "someone"}
        env.update(extra)
        return env

    def order(self, order=None, end_hold=True, **env):
        order = order or Order()
        door = self.door(env=self.door_env(**env), end_hold=end_hold)
        caller = Caller(door)
        caller.through_review(order, self.ex)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        return door

    def debug_log(self):
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def supervisors(self):
        started, ended = set(), set()
        for pid, what in SUPERVISOR.findall(self.debug_log()):
            (started if what == b"runs" else ended).add(int(pid))
        return started, ended

    def wait_delivered(self, count=1, timeout=10.0):
        """Waits until `count` supervisors have ended and are gone."""
        def done():
            started, ended = self.supervisors()
            return len(started) == count and ended == started and not any(map(alive, started))
        wait_until(done, timeout, "the delivery supervisor to end\n%s" % self.debug_log().decode(
            "ascii", "replace"))

    def end_leftovers(self):
        started, _ = self.supervisors()
        pids = set(started)
        try:
            with open(os.path.join(self.out, "pid")) as f:
                pids.add(int(f.read()))
        except (OSError, ValueError):
            pass
        for pid in pids:
            for target in [pid] + group_members(pid):
                if alive(target):
                    try:
                        os.kill(target, 9)
                    except OSError:
                        pass

    def read_out(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def command_pid(self):
        return int(self.read_out("pid"))

    def syslog_lines(self):
        try:
            with open(self.syslog, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def error_log_lines(self):
        if not self.scratch.exists("GATEWR.ERR"):
            return []
        return harness.dos_lines(self.scratch.read("GATEWR.ERR"))


class DeliveredOrderTest(DeliveryTestCase):

    def test_sealed_order_reaches_the_command_as_data_only(self):
        harness.require_tool(self, "age")
        key = self.seal_to_a_new_key()
        self.install("# mail each order\n'%s' plain 'single $HOME ;' \"double \\\"q\\\" \\$x\" "
                     "back\\ slash ''" % self.recorder())
        order = Order(name=SHELL_NAME)
        door = self.order(order)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertTrue(door.caller.ever_showed(RECORDED), door.describe())
        self.wait_delivered()

        self.assertEqual(self.read_out("args").split(b"\0")[:-1],
                         [b"plain", b"single $HOME ;", b'double "q" $x', b"back slash", b""])
        # Standard input is the notification as the host keeps it: masked.
        notice = self.read_out("stdin")
        self.assertEqual(notice, self.scratch.read("lastcall.tly"))
        self.assertIn(b"\r\n", notice)
        self.assertIn(b"4111-11**-****-1111", notice)
        self.assertNotIn(b"4111-1111-1111-1111", notice)
        self.assertIn(SHELL_NAME.upper().encode(), notice)

        env = dict(entry.split(b"=", 1) for entry in self.read_out("env").split(b"\0") if entry)
        env = {k.decode(): v for k, v in env.items()}
        self.assertLessEqual(set(env), PASSED | ORDER_VARIABLES | {"TALLIMAR_SEALED", "PWD"},
                             env)
        self.assertLessEqual(ORDER_VARIABLES | {"TALLIMAR_SEALED", "PATH"}, set(env))
        self.assertEqual(env["TALLIMAR_NODE"], b"1")
        self.assertEqual(env["TALLIMAR_CHARSET"], b"CP437")
        self.assertEqual(env["TALLIMAR_MASKED_NUMBER"], b"4111-11**-****-1111")
        self.assertEqual(env["TALLIMAR_ITEM"], self.ex.items[0].name.strip().encode())
        price = self.ex.items[0].price.strip().lstrip("$")
        whole, _, part = price.partition(".")
        self.assertEqual(env["TALLIMAR_AMOUNT"], str(int(whole) * 100 + int((part + "00")[:2])).encode())
        self.assertEqual(os.path.realpath(env["TALLIMAR_LEDGER"].decode()),
                         os.path.realpath(self.scratch.file("BBSTALLY.TLY")))
        time_line = [l for l in notice.split(b"\r\n") if b"Time & Date Ordered:" in l][0]
        hms, mdy = time_line.split(b": ")[1].split(b" ")
        self.assertEqual(env["TALLIMAR_TIME"],
                         b"%s-%s-%sT%s" % (mdy[6:10], mdy[0:2], mdy[3:5], hms))
        # The sealed record is the whole order, and age opens it.
        sealed = env["TALLIMAR_SEALED"].decode()
        self.assertEqual(os.path.dirname(sealed), os.path.realpath(self.scratch.file("sealed")))
        record = age_decrypt(key, sealed)
        self.assertTrue(record.startswith(order.ledger_line(self.ex.config, self.ex.items)), record)
        self.assertIn(b"4111-1111-1111-1111", record)
        # Nothing the caller typed ran.
        for name in ("x1", "x2"):
            for where in (self.scratch.path, self.out, "/"):
                self.assertFalse(os.path.exists(os.path.join(where, name)), where)
        self.assertEqual(self.error_log_lines(), [])
        self.assertEqual(self.syslog_lines(), [])
        self.assertFalse(alive(self.command_pid()))

    def test_the_caller_goes_within_a_second_while_a_slow_command_runs(self):
        marker = os.path.join(self.out, "finished")
        slow = self.script("slow.sh", "#!/bin/sh\ncat > /dev/null\nsleep 2\necho > '%s'\n" % marker)
        self.install(slow)
        door = self.order(end_hold=False, GATEWRIGHT_DELIVER_TIMEOUT_MS="")
        door.wait_for(door.shows_last_screen, 10.0, "the order's outcome")
        hold_end = time.monotonic()
        door.send(harness.HOLD_KEY)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertLess(door.ended - hold_end, harness.scaled(1.0))
        self.assertFalse(os.path.exists(marker), "the door waited for the command")
        self.wait_delivered(timeout=10.0)
        self.assertTrue(os.path.exists(marker))
        self.assertEqual(self.error_log_lines(), [])


    def test_the_supervisor_holds_no_whole_number_while_the_command_runs(self):
        # Sealing off: the door's memory holds the whole number; the process
        # that waits for the command is a fresh program and must not.
        ready = os.path.join(self.out, "ready")
        go = os.path.join(self.out, "go")
        waiting = self.script("wait.sh", "#!/bin/sh\ncat > /dev/null\necho > '%s'\n"
                              "i=0\nwhile [ ! -e '%s' ] && [ $i -lt 200 ]; do sleep 0.05; "
                              "i=$((i+1)); done\n" % (ready, go))
        self.install(waiting)
        door = self.order(GATEWRIGHT_DELIVER_TIMEOUT_MS="")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertIn(b"4111-1111-1111-1111", self.scratch.read("lastcall.tly"))
        wait_until(lambda: os.path.exists(ready), 10.0, "the command to start")
        try:
            [supervisor] = self.supervisors()[0]
            with open("/proc/%d/cmdline" % supervisor, "rb") as f:
                self.assertEqual(f.read().split(b"\0")[1], b"--supervise-delivery")
            # What the search can see: the command's masked number, in the
            # supervisor's copy of its input.
            self.assertEqual(memory_holds(supervisor, [b"4111-11**-****-1111"]),
                             {b"4111-11**-****-1111"})
            self.assertEqual(memory_holds(supervisor, [b"4111111111111111", b"4111-1111-1111-1111"]),
                             set(), "the supervisor holds the whole number")
        finally:
            with open(go, "w"):
                pass
        self.wait_delivered(timeout=10.0)
        self.assertEqual(self.error_log_lines(), [])


class ChattyDeliveryTest(DeliveryTestCase):

    def test_a_chatty_command_leaves_at_most_16_kib_in_the_debug_log(self):
        # 20,000 lines of 40 bytes: 800,000 bytes of output.
        chatty = self.script("chatty.sh", "#!/bin/sh\ncat > /dev/null\n"
                             "seq -f 'line %05g of a chatty delivery command' 1 20000\n")
        self.install(chatty)
        door = self.order(GATEWRIGHT_DELIVER_TIMEOUT_MS="")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.wait_delivered(timeout=15.0)
        output = [l.split(b"delivery output: ", 1)[1] for l in self.debug_log().splitlines()
                  if b"delivery output: " in l]
        lines = [l for l in output if l.startswith(b"line ")]
        self.assertGreater(len(lines), 0)
        self.assertLessEqual(sum(len(b"delivery output: ") + len(l) + 1 for l in lines),
                             16 * 1024)
        self.assertEqual(output[-1], b"%d more bytes dropped" % (800000 - 40 * len(lines)))
        self.assertEqual(self.error_log_lines(), [])


def memory_holds(pid, needles):
    """Which of `needles` the memory process `pid` made at run time holds (heap,
    stack, anonymous maps), read as root through /proc/PID/mem. The program's
    own file is left out, since its sample order holds the public test
    number, and so are the sanitizers' shadow maps of the debug build (each
    far larger than anything the program allocates)."""
    found = set()
    overlap = max(len(n) for n in needles) - 1
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for line in maps:
            fields = line.split()
            span, perms = fields[:2]
            name = fields[5] if len(fields) > 5 else ""
            if (not perms.startswith("r") or (name and not name.startswith("["))
                    or name in ("[vvar]", "[vsyscall]", "[vdso]")):
                continue
            start, end = (int(x, 16) for x in span.split("-"))
            if end - start > (1 << 30):
                continue
            tail = b""
            for at in range(start, end, 1 << 24):
                try:
                    mem.seek(at)
                    chunk = tail + mem.read(min(1 << 24, end - at))
                except OSError:
                    break
                found.update(n for n in needles if n in chunk)
                tail = chunk[-overlap:]
    return found


class FailedDeliveryTest(DeliveryTestCase):

    def test_a_failed_delivery_is_logged_and_the_order_kept(self):
        cases = [
            # name, script body, error number, what the line says
            ("fails", "#!/bin/sh\nexit 3\n", 57, "exited with status 3"),
            ("hangs", "#!/bin/sh\nexec sleep 30\n", 24, "still running after 1 s"),
            ("ignores SIGTERM", "#!/bin/sh\ntrap '' TERM\nsleep 30 & sleep 30\n", 24,
             "still running after 1 s"),
            ("is gone", "#!/bin/sh\nexit 0\n", 53, "could not be started: No such file"),
        ]
        for name, body, number, said in cases:
            with self.subTest(name):
                self.setUp_case()
                path = self.script("deliver.sh",
                                   "#!/bin/sh\nprintf '%s\\n' $$ > '" + self.out + "/pid'\n" +
                                   body.split("\n", 1)[1])
                self.install(path)
                door = self.door(env=self.door_env())
                caller = Caller(door)
                caller.ready("Y")  # start-up found the program
                if name == "is gone":
                    os.remove(path)
                order = Order()
                caller.card(order.card, order.visa_digits)
                caller.item(order.item, self.ex.items[0].list_line(1))
                caller.number(order.number, card_lengths(order))
                caller.expiry(order.month, order.year)
                caller.name(order.name)
                caller.phone(order.phone)
                caller.address(order.street, order.city, order.state, order.zip_code,
                               order.country)
                caller.review("Y")
                caller.affirm("Y")
                caller.process("P")
                self.assertEqual(door.wait_exit(), 0, door.describe())
                self.assertTrue(door.caller.ever_showed(RECORDED), door.describe())
                self.wait_delivered(timeout=15.0)

                # The order is whole in the files.
                self.assertEqual(harness.dos_lines(self.scratch.read("BBSTALLY.TLY")),
                                 [order.ledger_line(self.ex.config, self.ex.items).rstrip(b"\r\n")])
                self.assertIn(b"4111-1111-1111-1111", self.scratch.read("lastcall.tly"))
                # One line each in the system log and the error log, with the
                # node and the order's time.
                logged = self.syslog_lines()
                self.assertEqual(len(logged), 1, logged)
                message = logged[0].split("|", 3)[3]
                self.assertRegex(message, r"^delivery of the order of node 1 at %s "
                                 r"\d\d:\d\d:\d\d failed: " % harness.FAKE_DATE_TEXT)
                self.assertIn(said, message)
                errors = self.error_log_lines()
                self.assertEqual(len(errors), 1, errors)
                self.assertRegex(errors[0].decode(),
                                 r"^Gatewright: ERROR # +%d +in Line delivery of node 1's order "
                                 r"of %s \d\d:\d\d:\d\d +ON " % (number, harness.FAKE_DATE_TEXT))
                if name != "is gone":
                    pid = self.command_pid()
                    self.assertFalse(alive(pid))
                    self.assertEqual(group_members(pid), [])

    def setUp_case(self):
        """A fresh node directory for each case of the table."""
        self.end_leftovers()
        self.scratch.cleanup()
        self.scratch = harness.Scratch(self.examples)
        self.addCleanup(self.scratch.cleanup)
        self.ex = Examples(self.scratch.path)
        self.out = self.scratch.file("out")
        os.mkdir(self.out)
        self.log = self.scratch.file("debug.log")
        self.syslog = self.scratch.file("syslog.record")


class UnfitDeliveryFileTest(DeliveryTestCase):

    def test_an_unfit_delivery_file_ends_the_run_before_the_first_question(self):
        recorder = self.recorder()
        cases = [
            # name, line, mode, environment, what standard error names
            ("group-writable", recorder, 0o620, {}, "tallimar.deliver has mode 0620"),
            ("shell syntax", recorder + " > /tmp/x", 0o600, {},
             "tallimar.deliver line 1, column %d" % (len(recorder) + 2)),
            ("no such program", "no-such-delivery-program", 0o600, {},
             "tallimar.deliver line 1: the program cannot be run"),
            ("named and missing", recorder, 0o600,
             {"GATEWRIGHT_DELIVER": "elsewhere.deliver"}, "elsewhere.deliver"),
        ]
        # Programs another account could change or replace, with the orders on their input.
        open_program = self.script("open.sh", RECORDER.format(out=self.out))
        os.chmod(open_program, 0o777)
        cases.append(("a program of mode 0777", open_program, 0o600, {},
                      "open.sh has mode 0777: other accounts may change it"))
        os.mkdir(self.scratch.file("shared"))
        os.chmod(self.scratch.file("shared"), 0o777)
        shared = self.script("shared/record.sh", RECORDER.format(out=self.out))
        cases.append(("a program in a folder others may write", shared, 0o600, {},
                      "shared has mode 0777: other accounts may replace what it holds"))
        cases.append(("found through PATH in such a folder", "record.sh", 0o600,
                      {"PATH": self.scratch.file("shared") + ":/usr/bin:/bin"},
                      "shared has mode 0777"))
        if os.geteuid() == 0:
            theirs = self.script("theirs.sh", RECORDER.format(out=self.out))
            os.chown(theirs, 65534, 65534)
            cases.append(("another account's program", theirs, 0o600, {},
                          "theirs.sh belongs to another account (uid 65534)"))
        for name, line, mode, env, named in cases:
            with self.subTest(name):
                self.install(line, mode)
                door = self.door(env=self.door_env(**env))
                self.assertEqual(door.wait_exit(15.0), 1, door.describe())
                self.assertFalse(door.caller.ever_showed(READY_Q), door.describe())
                self.assertIn(named, door.stderr())
                self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))
                self.assertEqual(os.listdir(self.out), [])
                for leftover in ("GATEWR.ERR", "tallimar.deliver"):
                    if self.scratch.exists(leftover):
                        self.scratch.remove(leftover)


class DeliverTestCommandTest(DeliveryTestCase):

    def run_tool(self, *args, env=None):
        tmp = self.scratch.file("tmp")
        os.makedirs(tmp, exist_ok=True)
        full = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        full.update({"TMPDIR": tmp}, **(env or {}))
        return subprocess.run([harness.binary()] + list(args), cwd=self.scratch.path, env=full,
                              capture_output=True, timeout=harness.scaled(20))

    def test_check_names_the_command_and_runs_nothing(self):
        recorder = self.recorder()
        self.install(recorder + " 'an argument'")
        checked = self.run_tool("--check", "tallimar.cfg")
        text = checked.stdout.decode()
        self.assertIn("ok: each recorded order is delivered: %s 'an argument'" % recorder, text)
        self.assertIn("warning: sealing is off, so the file TALLIMAR_NOTIFICATION names holds each "
                      "whole card number", text)
        self.assertEqual(os.listdir(self.out), [])
        self.scratch.remove("tallimar.deliver")
        self.assertIn("note: no delivery command", self.run_tool("--check", "tallimar.cfg")
                      .stdout.decode())
        # The door reads only this spelling; the check and the test name another.
        self.install(recorder, name="TALLIMAR.DELIVER")
        checked = self.run_tool("--check", "tallimar.cfg")
        self.assertNotEqual(checked.returncode, 0)
        self.assertIn("error: no delivery command: TALLIMAR.DELIVER is here, but the door reads "
                      "its command only from tallimar.deliver, spelled so: "
                      "mv TALLIMAR.DELIVER tallimar.deliver", checked.stdout.decode())
        tried = self.run_tool("--deliver-test")
        self.assertEqual(tried.returncode, 1)
        self.assertIn(b"(TALLIMAR.DELIVER is not read", tried.stdout)
        self.assertEqual(os.listdir(self.out), [])

    def test_deliver_test_runs_the_command_with_a_sealed_sample(self):
        harness.require_tool(self, "age")
        key = self.seal_to_a_new_key()
        copy = self.script("record-and-copy.sh", RECORDER.format(out=self.out) +
                           "cp \"$TALLIMAR_SEALED\" '%s/sealed.age'\n" % self.out)
        self.install(copy)
        ran = self.run_tool("--deliver-test")
        self.assertEqual(ran.returncode, 0, ran)
        self.assertIn(b"exited with status 0", ran.stdout)
        env = dict(e.split(b"=", 1) for e in self.read_out("env").split(b"\0") if e)
        self.assertEqual(env[b"TALLIMAR_TEST"], b"1")
        self.assertIn(b"\r\n       TEST ORDER M\x9aLLER\r\n", self.read_out("stdin"))
        self.assertIn(b"4111-11**-****-1111", self.read_out("stdin"))
        self.assertIn(b'"TEST ORDER M\x9aLLER"',
                      age_decrypt(key, os.path.join(self.out, "sealed.age")))
        # The sample's sealed record is gone, and none is among the orders.
        self.assertEqual(os.listdir(self.scratch.file("tmp")), [])
        self.assertFalse(self.scratch.exists("sealed"))
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))

    def test_with_sealing_off_the_input_is_masked_and_the_file_whole(self):
        copy = self.script("record-and-copy.sh", RECORDER.format(out=self.out) +
                           "cp \"$TALLIMAR_NOTIFICATION\" '%s/notice'\n" % self.out)
        self.install(copy)
        ran = self.run_tool("--deliver-test")
        self.assertEqual(ran.returncode, 0, ran)
        self.assertIn(b"4111-11**-****-1111", self.read_out("stdin"))
        self.assertNotIn(b"4111-1111-1111-1111", self.read_out("stdin"))
        self.assertIn(b"4111-1111-1111-1111", self.read_out("notice"))
        self.assertEqual(os.listdir(self.scratch.file("tmp")), [])

    def test_sigint_at_deliver_test_ends_the_command_and_removes_the_sample(self):
        harness.require_tool(self, "age")
        self.seal_to_a_new_key()
        # It ignores SIGINT, as a command in its own session would never get it anyway.
        slow = self.script("slow.sh", "#!/bin/sh\ntrap '' INT\ncat > /dev/null\n"
                           "echo $$ > '%s/pid'\nexec sleep 30\n" % self.out)
        self.install(slow)
        tmp = self.scratch.file("tmp")
        os.makedirs(tmp, exist_ok=True)
        full = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        full["TMPDIR"] = tmp
        run = subprocess.Popen([harness.binary(), "--deliver-test"], cwd=self.scratch.path,
                               env=full, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            wait_until(lambda: os.path.exists(os.path.join(self.out, "pid"))
                       and self.read_out("pid").strip(), 10.0, "the command to start")
            command = self.command_pid()
            run.send_signal(signal.SIGINT)
            out, _ = run.communicate(timeout=harness.scaled(10))
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assertEqual(run.returncode, 128 + signal.SIGINT, out)
        self.assertIn(b"on SIGINT", out)
        wait_until(lambda: not alive(command), 5.0, "the command to end")
        self.assertEqual(os.listdir(tmp), [])

    def test_deliver_test_reports_a_failing_command(self):
        self.install(self.script("fail.sh", "#!/bin/sh\necho trouble >&2\nexit 4\n"))
        ran = self.run_tool("--deliver-test")
        self.assertEqual(ran.returncode, 1, ran)
        self.assertIn(b"exited with status 4", ran.stdout)
        self.assertIn(b"trouble", ran.stderr)
        # A command that takes only ASCII fails at the sample, whose name has
        # a letter beyond it.
        self.install(self.script("ascii.sh", "#!/bin/sh\n[ -z \"$(tr -d '\\000-\\177')\" ] "
                                 "|| { echo 8-bit input >&2; exit 3; }\n"))
        ran = self.run_tool("--deliver-test")
        self.assertEqual(ran.returncode, 1, ran)
        self.assertIn(b"exited with status 3", ran.stdout)
        self.assertIn(b"8-bit input", ran.stderr)
        self.scratch.remove("tallimar.deliver")
        ran = self.run_tool("--deliver-test")
        self.assertEqual(ran.returncode, 1, ran)
        self.assertIn(b"delivery is off", ran.stdout)


class MailRecipeTest(DeliveryTestCase):
    """The README's e-mail recipe, with s-nail handing its message to a
    sendmail stand-in, for a caller whose name has letters beyond ASCII: the
    text in UTF-8, the sealed record deleted once it is sent, and no copy of
    a message that could not be sent."""

    # Typed by a CP437 caller; the door keeps it in capitals where CP437 has
    # them (it has no capital o circumflex).
    NAME = "Ren\u00e9e C\u00f4t\u00e9"
    RECORDED_NAME = "REN\u00c9E C\u00f4T\u00c9"

    def setUp(self):
        super().setUp()
        harness.require_tool(self, "s-nail")
        harness.require_tool(self, "iconv")

    def install_recipe(self, sendmail_body):
        sendmail = self.script("sendmail", sendmail_body)
        recipe = recipe_from_readme()
        self.assertIn("s-nail", recipe)
        self.script("tallimar-mail", recipe.replace("s-nail ", "s-nail -S mta=%s " % sendmail))
        self.install("./tallimar-mail")

    def test_mail_with_the_sealed_record_attached(self):
        harness.require_tool(self, "age")
        key = self.seal_to_a_new_key()
        mail = os.path.join(self.out, "mail.eml")
        self.install_recipe("#!/bin/sh\ncat > '%s'\n" % mail)
        door = self.order(Order(name=self.NAME))
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.wait_delivered()
        self.assertEqual(self.error_log_lines(), [])

        with open(mail, "rb") as f:
            message = email.message_from_binary_file(f, policy=email.policy.default)
        self.assertIn("node 1", message["Subject"])
        self.assertEqual(message["To"], "sysop@example.org")
        self.assertTrue(message.is_multipart())
        text = message.get_body(("plain",))
        self.assertEqual(text.get_content_charset(), "utf-8")
        body = text.get_content()
        self.assertIn("\n       " + self.RECORDED_NAME + "\n", body)
        self.assertNotIn("\r", body)
        self.assertIn("4111-11**-****-1111", body)
        attachments = list(message.iter_attachments())
        self.assertEqual(len(attachments), 1)
        self.assertTrue(attachments[0].get_filename().endswith(".age"))
        record = age_decrypt(key, attachments[0].get_payload(decode=True))
        self.assertIn(b'"' + self.RECORDED_NAME.encode("cp437") + b'"', record.split(b"\r\n")[0])
        self.assertIn(b"4111-1111-1111-1111", record)
        # Delivered, so the host keeps no sealed record.
        self.assertEqual(harness.names(self.scratch.file("sealed")), [])

    def test_mail_that_cannot_be_sent_leaves_no_copy(self):
        """Sealing off, so the notification holds the whole number: a mail
        system that refuses the message makes the delivery fail visibly, and
        s-nail saves no dead.letter, neither in HOME nor in the account's
        home, nor anything in the door's directory."""
        home = self.scratch.file("home")
        os.mkdir(home)
        account_home = pwd.getpwuid(os.getuid()).pw_dir
        dead = os.path.join(account_home, "dead.letter")
        before = os.stat(dead) if os.path.exists(dead) else None
        self.install_recipe("#!/bin/sh\ncat > /dev/null\necho refused >&2\nexit 75\n")
        files = set(os.listdir(self.scratch.path))
        door = self.order(Order(name=self.NAME), HOME=home)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.wait_delivered()

        errors = self.error_log_lines()
        self.assertEqual(len(errors), 1, errors)
        self.assertRegex(errors[0].decode(), r"^Gatewright: ERROR # +57 +in Line delivery of node 1")
        self.assertIn(b"4111-1111-1111-1111", self.scratch.read("lastcall.tly"))
        self.assertEqual(os.listdir(home), [])
        after = os.stat(dead) if os.path.exists(dead) else None
        self.assertEqual(before and (before.st_ino, before.st_mtime_ns, before.st_size),
                         after and (after.st_ino, after.st_mtime_ns, after.st_size),
                         "s-nail saved the message in " + dead)
        made = set(harness.names(self.scratch.path)) - files - {".door-stderr"}
        self.assertEqual(made, {"BBSTALLY.TLY", "lastcall.tly", "GATEWR.ERR", "debug.log",
                                "syslog.record"}, made)
        self.assertIn(b"refused", self.debug_log())


def recipe_from_readme():
    """The mail script of the README, between its marker lines."""
    with open(os.path.join(harness.source_dir(), "README.md"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"```sh\n(#!/bin/sh\n# tallimar-mail:.*?)```", text, re.S)
    if not m:
        raise AssertionError("the README has no tallimar-mail recipe")
    return m.group(1)


if __name__ == "__main__":
    unittest.main()
