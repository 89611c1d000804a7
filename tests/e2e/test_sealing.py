"""Orders sealed to the sysop's age key: with tallimar.recipients in the door's
directory, each order goes whole into its own age file under sealed/, which
Debian's age opens, and the ledger and the notification keep the card number
masked. tallimar --unseal opens sealed records to the clear ledger. A recipients
file that cannot be trusted ends the run before the caller is asked anything."""

import os
import re
import shutil
import stat
import subprocess
import tempfile
import threading
import unittest

import fault_tools
import harness
from caller import Caller
from order_model import READY_Q, Examples, Order

NOT_RECORDED = "Your order was NOT recorded. The sysop has been told."
SEALED_NAME = re.compile(r"(\d{8})-(\d{6})-node(\d+)-[a-z0-9]{6}\.age")
MANY_DOORS = 8 if harness.sanitized() else 20


def keygen(directory, name="orders.key"):
    """A new age identity file in `directory`; its path and public recipient."""
    path = os.path.join(directory, name)
    subprocess.run(["age-keygen", "-o", path], check=True, capture_output=True)
    public = subprocess.run(["age-keygen", "-y", path], check=True, capture_output=True,
                            text=True).stdout.strip()
    return path, public


def age_decrypt(key, path):
    return subprocess.run(["age", "-d", "-i", key, path], check=True, capture_output=True).stdout


def unseal(key, directory, cwd=None, options=(), locale=None):
    """--unseal run as the sysop would; `locale` (LANG, no LC_ variable) fixes
    how letters print."""
    env = None
    if locale is not None:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        env["LANG"] = locale
    return subprocess.run([harness.binary(), "--unseal"] + list(options) + [key, directory],
                          capture_output=True, cwd=cwd, env=env)


def masked_ledger_line(order, examples):
    digits = order.card_digits()
    clear = order.ledger_line(examples.config, examples.items)
    first = 6 if len(digits) >= 16 else 0
    masked = digits[:first] + "*" * (len(digits) - 4 - first) + digits[-4:]
    return clear.replace(b'"%s"' % digits.encode(), b'"%s"' % masked.encode(), 1)


def files_under(directory):
    for root, _, names in os.walk(directory):
        for n in names:
            yield os.path.join(root, n)


class SealingTestCase(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        for tool in ("age", "age-keygen"):
            harness.require_tool(self, tool)
        # The sysop's own computer: the secret key never enters the door's directory.
        self.sysop = tempfile.mkdtemp(prefix="tallimar-sysop-")
        self.addCleanup(shutil.rmtree, self.sysop, True)
        self.key, self.recipient = keygen(self.sysop)
        self.ex = Examples(self.scratch.path)

    def install_recipients(self, scratch, text, mode=0o600):
        scratch.write("tallimar.recipients", text)
        os.chmod(scratch.file("tallimar.recipients"), mode)

    def sealed_files(self, scratch=None):
        folder = (scratch or self.scratch).file("sealed")
        return sorted(os.path.join(folder, n) for n in harness.names(folder))


class SealedOrderTest(SealingTestCase):

    def test_order_is_sealed_whole_and_kept_masked(self):
        other_key, other = keygen(self.sysop, "second.key")
        self.install_recipients(self.scratch, "# the sysop's keys\n%s\n\n%s\n" % (self.recipient, other))
        order = Order()
        door = self.door()
        caller = Caller(door)
        caller.through_review(order, self.ex)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        self.assertEqual(door.wait_exit(), 0, door.describe())

        sealed = self.sealed_files()
        self.assertEqual(len(sealed), 1, sealed)
        m = SEALED_NAME.fullmatch(os.path.basename(sealed[0]))
        self.assertIsNotNone(m, sealed[0])
        self.assertEqual(m.group(1), harness.FAKE_START.strftime("%Y%m%d"))
        self.assertEqual(m.group(3), "1")
        self.assertEqual(fault_tools.mode_of(sealed[0]), 0o600)
        self.assertEqual(fault_tools.mode_of(self.scratch.file("sealed")), 0o700)

        # Every recipient opens the whole ledger line and the whole notification.
        record = age_decrypt(self.key, sealed[0])
        self.assertEqual(age_decrypt(other_key, sealed[0]), record)
        clear_line = order.ledger_line(self.ex.config, self.ex.items)
        self.assertTrue(record.startswith(clear_line), record)
        notice = record[len(clear_line):]
        lines = notice.decode("cp437").split("\r\n")
        self.assertEqual(len(lines), 20, notice)
        self.assertEqual(lines[11], "  Card Used, Number & Exp: VISA 4111-1111-1111-1111 12/28")
        self.assertEqual(m.group(2), lines[9][27:35].replace(":", ""))

        # The host keeps the same texts with the number masked.
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"), masked_ledger_line(order, self.ex))
        self.assertIn(b'"411111******1111"', self.scratch.read("BBSTALLY.TLY"))
        masked_notice = notice.replace(b"4111-1111-1111-1111", b"4111-11**-****-1111")
        self.assertEqual(self.scratch.read("lastcall.tly"), masked_notice)
        for path in files_under(self.scratch.path):
            with open(path, "rb") as f:
                data = f.read()
            for whole in (b"4111111111111111", b"4111-1111-1111-1111"):
                self.assertNotIn(whole, data, path)

        # The sysop's --unseal prints the clear ledger.
        got = unseal(self.key, "sealed", cwd=self.scratch.path)
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout, clear_line)


class UnsealTest(SealingTestCase):

    def test_unseal_opens_age_files_in_name_order_and_names_the_bad_ones(self):
        folder = os.path.join(self.sysop, "sealed")
        os.mkdir(folder)
        lines = [b'"T","%d","4111111111111111","(555)123-4567","1228","A","B","C","D","E","F",'
                 b'"12-22-2026"\r\n' % n for n in range(3)]
        for n, line in enumerate(lines):
            subprocess.run(["age", "-r", self.recipient, "-o",
                            os.path.join(folder, "2026122%d-120000-node1-abcdef.age" % (n + 1))],
                           input=line + b"\r\nthe notification\r\n", check=True)
        with open(os.path.join(folder, "20261221-120000-node1-abcdef.age"), "rb") as f:
            data = bytearray(f.read())
        data[-5] ^= 1
        names = {
            "20261220-000000-node1-tamper.age": bytes(data),
            "20261220-000001-node1-cutcut.age": bytes(data[:len(data) // 2]),
            "20261220-000002-node1-notage.age": b"BBSTALLY\r\n",
        }
        for name, body in names.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(body)
        _, stranger = keygen(self.sysop, "stranger.key")
        subprocess.run(["age", "-r", stranger, "-o",
                        os.path.join(folder, "20261220-000003-node1-other1.age")],
                       input=lines[0], check=True)
        with open(os.path.join(folder, "notes.txt"), "wb") as f:
            f.write(b"not a record")

        got = unseal(self.key, folder)
        self.assertEqual(got.returncode, 1)
        self.assertEqual(got.stdout, b"".join(lines))
        err = got.stderr.decode()
        for name in list(names) + ["20261220-000003-node1-other1.age"]:
            self.assertIn(name, err)
        self.assertIn("sealed to another key", err)
        self.assertEqual(len(err.strip().split("\n")), 4, err)
        # The wrong key's line says so once, with what was tried.
        stranger = [line for line in err.splitlines() if "other1.age" in line]
        self.assertEqual(len(stranger), 1, err)
        self.assertEqual(stranger[0].count("another key"), 1, stranger[0])
        self.assertTrue(stranger[0].endswith(": cannot be opened: sealed to another key (no "
                                             "recipient stanza opens with the identities given)"),
                        stranger[0])

        missing = unseal(self.key, os.path.join(self.sysop, "not-there"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn(b"not-there", missing.stderr)


class RefusedRecipientsTest(SealingTestCase):
    """Each unfit recipients file ends the run through the fatal-error path
    before the first question, and nothing but the error line is written.
    The doors run side by side, since the error report pauses two seconds."""

    def test_each_unfit_recipients_file_is_refused_before_the_first_question(self):
        good = self.recipient
        bad_checksum = good[:-1] + ("q" if good[-1] != "q" else "p")
        with open(self.key) as f:
            secret = [l for l in f.read().split("\n") if l.startswith("AGE-SECRET-KEY-1")][0]
        root = os.geteuid() == 0
        cases = [
            # name, recipients text (None: none written), mode, env, what stderr names
            ("checksum", "# keys\n%s\n%s\n" % (good, bad_checksum), 0o600, {}, "tallimar.recipients line 3"),
            ("other key type", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAA sysop\n", 0o600, {},
             "tallimar.recipients line 1"),
            ("short key", "age1qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\n", 0o600, {},
             "tallimar.recipients line 1"),
            ("secret key pasted", secret + "\n", 0o600, {}, "tallimar.recipients line 1"),
            ("no recipient", "# only a comment\n\n", 0o600, {}, "tallimar.recipients"),
            ("group may write", good + "\n", 0o620, {}, "tallimar.recipients"),
            ("others may write", good + "\n", 0o602, {}, "tallimar.recipients"),
            ("a directory", None, 0o700, {}, "tallimar.recipients"),
            ("named and missing", None, 0, {"GATEWRIGHT_RECIPIENTS": "keys/orders.recipients"},
             "keys/orders.recipients"),
            # Only "no such file" means sealing is off.
            ("a link to itself", None, 0, {}, "tallimar.recipients"),
            ("a link to nowhere", None, 0, {}, "tallimar.recipients"),
            # The folder of sealed records, by the same rules.
            ("sealed/ a link into a sticky folder", good + "\n", 0o600, {}, "every account may write"),
            ("sealed/ a file", good + "\n", 0o600, {}, "not a directory"),
        ]
        if root:
            cases.append(("another account's", good + "\n", 0o600, {}, "another account"))
            cases.append(("sealed/ another account's", good + "\n", 0o600, {}, "another account"))
        runs = []
        for name, text, mode, env, names in cases:
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            if name == "a directory":
                os.mkdir(scratch.file("tallimar.recipients"))
            elif name == "a link to itself":
                os.symlink("tallimar.recipients", scratch.file("tallimar.recipients"))
            elif name == "a link to nowhere":
                os.symlink("keys/gone", scratch.file("tallimar.recipients"))
            elif text is not None:
                self.install_recipients(scratch, text, mode)
            if name == "sealed/ a link into a sticky folder":
                os.mkdir(scratch.file("tmp"))
                os.chmod(scratch.file("tmp"), 0o1777)
                os.mkdir(scratch.file("tmp/sealed"), 0o700)
                os.symlink("tmp/sealed", scratch.file("sealed"))
            elif name == "sealed/ a file":
                scratch.write("sealed", "")
            elif name == "sealed/ another account's":
                os.mkdir(scratch.file("sealed"), 0o700)
                os.chown(scratch.file("sealed"), fault_tools.NOBODY, fault_tools.NOBODY)
            if name == "another account's":
                os.chown(scratch.file("tallimar.recipients"), fault_tools.NOBODY, fault_tools.NOBODY)
            before = fault_tools.snapshot(scratch.path)
            door = harness.Door(scratch, env=env)
            self.addCleanup(door.close)
            runs.append((name, scratch, before, door.start(), names))
        if root and shutil.which("setpriv"):
            # Unreadable to the account that runs the door, though its own.
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            self.install_recipients(scratch, good + "\n")
            fault_tools.open_to_nobody(scratch, writable_dir=True)
            fault_tools.give_to_nobody(scratch, "tallimar.recipients", 0o200)
            before = fault_tools.snapshot(scratch.path)
            door = fault_tools.WrappedDoor(scratch, fault_tools.as_nobody(), fake_time=False)
            self.addCleanup(door.close)
            runs.append(("unreadable", scratch, before, door.start(), "tallimar.recipients"))
            # In a folder the account cannot search.
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            os.mkdir(scratch.file("keys"), 0o700)
            with open(scratch.file("keys/orders"), "w") as f:
                f.write(good + "\n")
            os.chmod(scratch.file("keys/orders"), 0o600)
            os.symlink("keys/orders", scratch.file("tallimar.recipients"))
            fault_tools.open_to_nobody(scratch, writable_dir=True)
            before = fault_tools.snapshot(scratch.path)
            door = fault_tools.WrappedDoor(scratch, fault_tools.as_nobody(), fake_time=False)
            self.addCleanup(door.close)
            runs.append(("closed folder", scratch, before, door.start(), "tallimar.recipients"))

        for name, scratch, before, door, names in runs:
            with self.subTest(name):
                self.assertEqual(door.wait_exit(harness.scaled(10)), 1, door.describe())
                self.assertFalse(door.caller.ever_showed(READY_Q), door.describe())
                self.assertIn(names, door.stderr(), door.describe())
                after = fault_tools.snapshot(scratch.path)
                log = after.pop("GATEWR.ERR", b"")
                self.assertRegex(log, fault_tools.ERROR_LINE)
                # The line field names the operation and the file.
                self.assertNotIn(b" in Line 0 ", log)
                self.assertEqual(after, before, "files written")


class LeftoverTest(SealingTestCase):
    """A door killed (SIGKILL) while recording leaves its record under a
    temporary name: the check and --unseal name it, and the next door start
    takes it up before the caller is asked anything."""

    def test_leftovers_of_a_killed_door_are_named_then_taken_up(self):
        # Where this door keeps them, and beside the files, where older doors did.
        for kept in (harness.TEMPORARIES + "/", ""):
            with self.subTest(kept=kept):
                for n in ("BBSTALLY.TLY", "lastcall.tly", "GATEWR.ERR"):
                    if self.scratch.exists(n):
                        os.remove(self.scratch.file(n))
                for n in ("sealed", harness.TEMPORARIES):
                    shutil.rmtree(self.scratch.file(n), ignore_errors=True)
                self.leftovers_named_then_taken_up(kept)

    def leftovers_named_then_taken_up(self, kept):
        self.install_recipients(self.scratch, self.recipient + "\n")
        line = (b'"T","2995","411111******1111","(555)123-0100","1228","A","B","C","D","E","F",'
                b'"12-22-2026"\r\n')
        earlier = line.replace(b'"A"', b'"EARLIER"')
        self.scratch.write("BBSTALLY.TLY", earlier)
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)
        os.mkdir(self.scratch.file("sealed"), 0o700)
        if kept:
            os.mkdir(self.scratch.file(kept), 0o700)
            os.mkdir(self.scratch.file("sealed/" + kept), 0o700)
        self.scratch.write(kept + ".BBSTALLY.TLY.Ab12Cd", line)
        # A rewrite of a ledger of years, killed before its rename: larger
        # than any text file the door reads, removed all the same.
        rewrite = kept + ".BBSTALLY.TLY.new.Rr5Tt6"
        self.scratch.write(rewrite, line * (1200 * 1024 // len(line)))
        os.chmod(self.scratch.file(rewrite), 0o600)
        meant = "20261222-140509-node1-abc123.age"
        temporary = self.scratch.file("sealed/" + kept + "." + meant + ".zZ9aA0")
        subprocess.run(["age", "-r", self.recipient, "-o", temporary],
                       input=line.replace(b"******", b"111111") + b"\r\nthe notification\r\n",
                       check=True)

        check = subprocess.run([harness.binary(), "--check", "tallimar.cfg"], capture_output=True,
                               text=True, cwd=self.scratch.path)
        self.assertRegex(check.stdout, r"(?m)^warning: left over by a door killed while recording: "
                                       r".*\.BBSTALLY\.TLY\.Ab12Cd holds whole ledger lines")
        self.assertRegex(check.stdout, r"(?m)^warning: left over .*\.BBSTALLY\.TLY\.new\.Rr5Tt6 is a "
                                       r"replacement")
        self.assertRegex(check.stdout, r"(?m)^warning: left over .*\.%s\.zZ9aA0 is a sealed record"
                         % re.escape(meant))
        got = unseal(self.key, self.scratch.file("sealed"))
        self.assertEqual(got.returncode, 1)
        self.assertEqual(got.stdout, b"")
        self.assertIn(b"." + meant.encode() + b".zZ9aA0: left over", got.stderr)
        self.assertIn(b".BBSTALLY.TLY.Ab12Cd: left over", got.stderr)

        door = self.door()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"), earlier + line)
        self.assertFalse(self.scratch.exists(kept + ".BBSTALLY.TLY.Ab12Cd"))
        self.assertFalse(self.scratch.exists(rewrite))
        self.assertEqual(harness.names(self.scratch.file("sealed")), [meant])
        # Its order had no ledger line when it was sealed: the start names it.
        self.assertIn(meant.encode(), self.scratch.read("GATEWR.ERR"))
        door.close()
        got = unseal(self.key, self.scratch.file("sealed"))
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout, line.replace(b"******", b"111111"))
        # The folders of temporaries are there now, so the next start reads only them.
        self.assertTrue(os.path.isdir(self.scratch.file(harness.TEMPORARIES)))
        self.assertTrue(os.path.isdir(self.scratch.file("sealed/" + harness.TEMPORARIES)))


class SealingFaultTest(SealingTestCase):

    def test_full_disk_while_sealing_leaves_no_temporary_file_and_no_ledger_line(self):
        harness.require_tool(self, "prlimit")
        self.install_recipients(self.scratch, self.recipient + "\n")
        # Room for the error log's line, none for a sealed record.
        door = fault_tools.WrappedDoor(self.scratch, fault_tools.file_size_limit(200))
        self.addCleanup(door.close)
        door.start()
        caller = Caller(door)
        caller.through_review(Order(), self.ex)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        door.wait_for_at(18, 5, NOT_RECORDED)
        self.assertEqual(door.wait_exit(), 1, door.describe())
        self.assertEqual(harness.names(self.scratch.file("sealed")), [])
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))
        self.assertFalse(self.scratch.exists("lastcall.tly"))
        m = fault_tools.ERROR_LINE.fullmatch(self.scratch.read("GATEWR.ERR"))
        self.assertIsNotNone(m)
        self.assertEqual(int(m.group("number")), 61)


class ManySealingDoorsTest(SealingTestCase):

    def test_doors_recording_at_once_each_leave_a_sealed_file_and_a_masked_line(self):
        self.install_recipients(self.scratch, self.recipient + "\n")
        self.scratch.set_config_line(1, "NODE%PCBNODE%\\DOOR.SYS")
        nodes = list(range(1, MANY_DOORS + 1))
        for node in nodes:
            os.mkdir(self.scratch.file("node%d" % node))
            shutil.copyfile(self.scratch.file("DOOR.SYS"), self.scratch.file("node%d/DOOR.SYS" % node))
        moment = threading.Barrier(len(nodes))
        failures = {}
        orders = {n: Order(name="caller %d" % n, number=("4111", "1111", "%04d" % n, "1111"))
                  for n in nodes}

        def place(node):
            door = harness.Door(self.scratch, env={"PCBNODE": str(node)})
            door.stderr_path = self.scratch.file("node%d/.stderr" % node)
            self.addCleanup(door.close)
            door.start()
            try:
                Caller(door).to_process_question(orders[node], self.ex)
                moment.wait(harness.scaled(60))
                door.send("P")
                failures[node] = None if door.wait_exit(30.0) == 0 else door.describe()
            except BaseException as e:  # reported below, under the node's number
                moment.abort()
                failures[node] = "%s\n%s" % (e, door.describe())

        threads = [threading.Thread(target=place, args=(n,)) for n in nodes]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual({n: f for n, f in failures.items() if f}, {})

        sealed = self.sealed_files()
        self.assertEqual(len(sealed), len(nodes), sealed)
        # Every DOOR.SYS here says node 1, and the orders share their second:
        # the names' random part keeps the records apart.
        for path in sealed:
            self.assertRegex(os.path.basename(path), SEALED_NAME)
        ledger = self.scratch.read("BBSTALLY.TLY")
        self.assertEqual(sorted(ledger.split(b"\r\n")[:-1]),
                         sorted(masked_ledger_line(o, self.ex)[:-2] for o in orders.values()))
        got = unseal(self.key, self.scratch.file("sealed"))
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(sorted(got.stdout.split(b"\r\n")[:-1]),
                         sorted(o.ledger_line(self.ex.config, self.ex.items)[:-2]
                                for o in orders.values()))


class NoCoreDumpTest(harness.DoorTestCase):

    def test_a_running_door_dumps_no_core_and_keeps_its_memory_to_itself(self):
        doors = [self.door()]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            # Run as another account, the door's /proc files show whether it
            # may be dumped: a process that may not is shown as root's.
            scratch = harness.Scratch()
            self.addCleanup(scratch.cleanup)
            fault_tools.open_to_nobody(scratch, writable_dir=True)
            door = fault_tools.WrappedDoor(scratch, fault_tools.as_nobody(), fake_time=False)
            self.addCleanup(door.close)
            doors.append(door.start())
        for door in doors:
            door.wait_prompt(19, 5, READY_Q, 10.0)
            with open("/proc/%d/limits" % door.proc.pid) as f:
                core = [l.split()[4:6] for l in f if l.startswith("Max core file size")]
            self.assertEqual(core, [["0", "0"]])
        if len(doors) > 1:
            self.assertEqual(os.stat("/proc/%d/environ" % doors[1].proc.pid).st_uid, 0)


class SealingCheckTest(SealingTestCase):

    def check(self, env=None):
        run_env = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        run_env.update(env or {})
        return subprocess.run([harness.binary(), "--check", "tallimar.cfg"], capture_output=True,
                              text=True, cwd=self.scratch.path, env=run_env)

    def test_check_says_whether_card_numbers_are_sealed(self):
        got = self.check()
        self.assertRegex(got.stdout, r"(?m)^warning: card numbers are stored in the clear.*age-keygen")

        _, other = keygen(self.sysop, "second.key")
        self.install_recipients(self.scratch, "%s\n%s\n" % (self.recipient, other))
        got = self.check()
        self.assertRegex(got.stdout, r"(?m)^ok: card numbers are sealed to 2 recipients")
        self.assertNotIn("stored in the clear", got.stdout)

        self.install_recipients(self.scratch, "%s\nage1nonsense\n" % self.recipient)
        got = self.check()
        self.assertEqual(got.returncode, 1)
        self.assertRegex(got.stdout, r"(?m)^error: recipients file tallimar.recipients line 2: ")
        self.assertFalse(self.scratch.exists("sealed"))

        os.symlink("tallimar.recipients.lnk", self.scratch.file("tallimar.recipients.lnk"))
        os.remove(self.scratch.file("tallimar.recipients"))
        os.symlink("tallimar.recipients.lnk", self.scratch.file("tallimar.recipients"))
        got = self.check()
        self.assertEqual(got.returncode, 1)
        self.assertRegex(got.stdout, r"(?m)^error: recipients file: .*tallimar.recipients.*symbolic")
        self.assertNotIn("stored in the clear", got.stdout)

    def test_seal_ledger_seals_the_clear_numbers_of_earlier_orders(self):
        clear = [b'"T","%d","4111111111111111","(555)123-4567","1228","A","B","C","D","E","F",'
                 b'"12-22-2026"\r\n' % n for n in range(2)]
        masked = (b'"T","9","411111******1111","(555)123-4567","1228","A","B","C","D","E","F",'
                  b'"12-22-2026"\r\n')
        self.scratch.write("BBSTALLY.TLY", clear[0] + masked + clear[1])
        notice = b"\r\n  Card Used, Number & Exp: VISA 4111-1111-1111-1111 12/28\r\n"
        self.scratch.write("lastcall.tly", notice)
        for name in ("BBSTALLY.TLY", "lastcall.tly"):
            os.chmod(self.scratch.file(name), 0o600)
        self.install_recipients(self.scratch, self.recipient + "\n")
        got = self.check()
        self.assertEqual(got.returncode, 1)
        self.assertRegex(got.stdout, r"(?m)^error: the ledger BBSTALLY.TLY still holds 2 card "
                                     r"numbers in the clear.*tallimar --seal-ledger")
        self.assertRegex(got.stdout, r"(?m)^error: the notification lastcall.tly still holds")

        done = subprocess.run([harness.binary(), "--seal-ledger"], capture_output=True, text=True,
                              cwd=self.scratch.path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^tallimar --seal-ledger: sealed 2 clear ledger lines and "
                                      r"the notification into "
                                      r"sealed/\d{8}-\d{6}-node0-ledger\d+-[0-9a-f]{32}-0001\.age")
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                         clear[0].replace(b"4111111111111111", b"411111******1111") + masked
                         + clear[1].replace(b"4111111111111111", b"411111******1111"))
        self.assertNotIn(b"4111-1111-1111-1111", self.scratch.read("lastcall.tly"))
        self.assertEqual(fault_tools.mode_of(self.scratch.file("BBSTALLY.TLY")), 0o600)
        [record] = self.sealed_files()
        self.assertEqual(age_decrypt(self.key, record), b"".join(clear) + notice)
        got = unseal(self.key, self.scratch.file("sealed"))
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout, b"".join(clear))
        got = self.check()
        self.assertNotIn("in the clear", got.stdout)
        again = subprocess.run([harness.binary(), "--seal-ledger"], capture_output=True, text=True,
                               cwd=self.scratch.path)
        self.assertIn("nothing was in the clear", again.stdout)
        self.assertEqual(len(self.sealed_files()), 1)

    def test_check_judges_the_sealed_folder_as_start_up_does(self):
        self.install_recipients(self.scratch, self.recipient + "\n")
        os.mkdir(self.scratch.file("sealed"))
        os.chmod(self.scratch.file("sealed"), 0o777)
        got = self.check()
        self.assertRegex(got.stdout, r"(?m)^warning: .*sealed has mode 0777: the door narrows it "
                                     r"to 0700 at start$")
        self.assertEqual(fault_tools.mode_of(self.scratch.file("sealed")), 0o777)
        # The door narrows it at start.
        door = self.door()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        self.assertEqual(fault_tools.mode_of(self.scratch.file("sealed")), 0o700)
        door.close()

        shutil.rmtree(self.scratch.file("sealed"))
        os.mkdir(self.scratch.file("tmp"))
        os.chmod(self.scratch.file("tmp"), 0o1777)
        os.mkdir(self.scratch.file("tmp/sealed"), 0o700)
        os.symlink("tmp/sealed", self.scratch.file("sealed"))
        got = self.check()
        self.assertEqual(got.returncode, 1)
        self.assertRegex(got.stdout, r"(?m)^error: .*sealed is a symbolic link into .*tmp, which "
                                     r"every account may write \(mode 1777\)")


if __name__ == "__main__":
    unittest.main()
