"""What the sysop's own commands show: tallimar --unseal opens armored age
records, names passphrase ones, prints a record's text and any file name
without letting them act on the terminal, and leaves no copy of a secret in
its memory; one limit of recipients holds for --check, sealing and --unseal;
tallimar --attach lets through only what the door's renderer draws."""

import os
import select
import socket
import subprocess
import time
import unittest

import console_tools
import harness
from caller import Caller
from order_model import Order
from test_sealing import SealingTestCase, keygen, unseal

LINE = b'"T","7","4111111111111111","(555)123-4567","1228","A","B","C","D","E","F","12-22-2026"\r\n'
BECH32 = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"


def age_seal(args, plaintext, path):
    subprocess.run(["age"] + args + ["-o", path], input=plaintext, check=True)


def age_passphrase(plaintext, path, passphrase="hunter22 hunter22"):
    """age -p reads its passphrase from the terminal: typed on a pty."""
    import pexpect
    source = path + ".txt"
    with open(source, "wb") as f:
        f.write(plaintext)
    child = pexpect.spawn("age", ["-p", "-o", path, source], timeout=harness.scaled(20))
    for _ in range(2):
        child.expect("passphrase")
        child.sendline(passphrase)
    child.expect(pexpect.EOF)
    child.close()
    os.unlink(source)
    if child.exitstatus != 0:
        raise AssertionError("age -p failed: %r" % child.before)


def identity_line(key):
    with open(key) as f:
        return [l for l in f.read().split("\n") if l.startswith("AGE-SECRET-KEY-1")][0]


def secret_bytes(identity):
    """The 32 bytes of an AGE-SECRET-KEY-1... line (its Bech32 groups, less the checksum)."""
    groups = [BECH32.index(c) for c in identity.lower()[len("age-secret-key-1"):-6]]
    acc, bits, out = 0, 0, bytearray()
    for g in groups:
        acc, bits = (acc << 5) | g, bits + 5
        if bits >= 8:
            bits -= 8
            out.append((acc >> bits) & 0xFF)
    return bytes(out)


class UnsealFormatsTest(SealingTestCase):

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.sysop, "sealed")
        os.mkdir(self.folder)

    def test_armored_records_open_and_passphrase_ones_are_named(self):
        age_seal(["-a", "-r", self.recipient], LINE + b"\r\nthe notification\r\n",
                 os.path.join(self.folder, "20261222-120000-node1-armor1.age"))
        with open(os.path.join(self.folder, "20261222-120000-node1-armor1.age"), "rb") as f:
            self.assertTrue(f.read().startswith(b"-----BEGIN AGE ENCRYPTED FILE-----\n"))
        age_passphrase(LINE, os.path.join(self.folder, "20261222-120001-node1-phrase.age"))
        got = unseal(self.key, self.folder)
        self.assertEqual(got.stdout, LINE)
        self.assertEqual(got.returncode, 1)
        err = got.stderr.decode()
        self.assertRegex(err, r"node1-phrase\.age: cannot be opened: sealed with a passphrase, not "
                              r"to a key .*: open it with age -d\n$")
        self.assertNotIn("another key", err)

    def test_keys_are_read_in_the_case_age_reads_them(self):
        lower = os.path.join(self.sysop, "lower.key")
        with open(lower, "w") as f:
            f.write(identity_line(self.key).lower() + "\n")
        got = unseal(lower, self.folder)
        self.assertEqual(got.returncode, 1)
        self.assertIn("lower.key line 1: an identity in lower case", got.stderr.decode())

        self.install_recipients(self.scratch, self.recipient.upper() + "\n")
        got = self.check()
        self.assertEqual(got.returncode, 1)
        self.assertRegex(got.stdout, r"(?m)^error: recipients file tallimar.recipients line 1: "
                                     r"an age1\.\.\. recipient in upper case")

    def check(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        return subprocess.run([harness.binary(), "--check", "tallimar.cfg"], capture_output=True,
                              text=True, cwd=self.scratch.path, env=env)

    def test_one_recipient_limit_for_check_sealing_and_unseal(self):
        # The sysop's key last of 1024: --check agrees, the door seals to all,
        # --unseal opens the record; a 13-digit VISA keeps its last four alone.
        _, other = keygen(self.sysop, "other.key")
        self.install_recipients(self.scratch, (other + "\n") * 1023 + self.recipient + "\n")
        got = self.check()
        self.assertRegex(got.stdout, r"(?m)^ok: card numbers are sealed to 1024 recipients")
        order = Order(visa_digits=13, number=("4222", "222", "222", "222"))
        door = self.door()
        caller = Caller(door)
        caller.through_review(order, self.ex)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertIn(b'"*********2222"', self.scratch.read("BBSTALLY.TLY"))
        self.assertIn(b"****-***-**2-222", self.scratch.read("lastcall.tly"))
        got = unseal(self.key, self.scratch.file("sealed"))
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertIn(b'"4222222222222"', got.stdout)

        self.install_recipients(self.scratch, (other + "\n") * 1025)
        got = self.check()
        self.assertEqual(got.returncode, 1)
        self.assertRegex(got.stdout, r"(?m)^error: recipients file tallimar.recipients line 1025: "
                                     r"more than 1024 recipients")

        # age itself seals to more; such a header, well inside 1 MiB, opens.
        many = os.path.join(self.sysop, "many.recipients")
        with open(many, "w") as f:
            f.write((other + "\n") * 1100 + self.recipient + "\n")
        age_seal(["-R", many], LINE, os.path.join(self.folder, "20261222-120000-node1-many11.age"))
        got = unseal(self.key, self.folder)
        self.assertEqual((got.returncode, got.stdout), (0, LINE), got.stderr)


class UnsealOutputTest(SealingTestCase):

    def test_escapes_in_a_record_and_a_file_name_are_shown_not_obeyed(self):
        folder = os.path.join(self.sysop, "sealed")
        os.mkdir(folder)
        hostile = (b'"T","1","4111111111111111","\x1b]0;owned\x07\x1b]52;c;ZWNobyBvd25lZA==\x07",'
                   b'"\x1b[2J\x9b2J\x1b[?1049h","B"\r\nthe notification \x1b[31m\r\n')
        age_seal(["-r", self.recipient], hostile, os.path.join(folder, "20261222-120000-node1-escape.age"))
        name = "20261222-120001-node1-\x1b]0;x\x07.age"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"not age\r\n")
        # 0x9b is a CSI byte to a terminal that is not CP437; in a record it
        # is the CP437 cent sign.
        for locale, cent in (("C", b"\\x9b"), ("C.UTF-8", "\u00a2".encode())):
            with self.subTest(locale=locale):
                got = unseal(self.key, folder, locale=locale)
                self.assertEqual(got.returncode, 1)
                self.assertEqual(got.stdout,
                                 b'"T","1","4111111111111111","\\x1b]0;owned\\x07'
                                 b'\\x1b]52;c;ZWNobyBvd25lZA==\\x07","\\x1b[2J' + cent +
                                 b'2J\\x1b[?1049h","B"\r\n')
                self.assertIn(b"node1-\\x1b]0;x\\x07.age: cannot be opened", got.stderr)
                for out in (got.stdout, got.stderr):
                    for byte in (b"\x1b", b"\x07", b"\x9b"):
                        self.assertNotIn(byte, out)

    def test_letters_of_a_record_in_the_locales_set_or_as_cp437(self):
        """A record holds its letters in CP437: shown as letters under a UTF-8
        locale, as escapes where the locale's set may lack them, and with
        --cp437 as the bytes a ledger file holds."""
        folder = os.path.join(self.sysop, "sealed")
        os.mkdir(folder)
        line = b'"T","1","4111111111111111","REN\x90E C\x93T\x90","A\xa5A","B"\r\n'
        age_seal(["-r", self.recipient], line + b"\r\nthe notification\r\n",
                 os.path.join(folder, "20261222-120000-node1-letters.age"))
        cases = [
            ("C.UTF-8", (), "\"REN\u00c9E C\u00f4T\u00c9\",\"A\u00d1A\"".encode()),
            ("C", (), b'"REN\\x90E C\\x93T\\x90","A\\xa5A"'),
            ("C.UTF-8", ("--cp437",), b'"REN\x90E C\x93T\x90","A\xa5A"'),
        ]
        for locale, options, shown in cases:
            with self.subTest(locale=locale, options=options):
                got = unseal(self.key, folder, options=options, locale=locale)
                self.assertEqual(got.returncode, 0, got.stderr)
                self.assertIn(shown, got.stdout)
        got = unseal(self.key, folder, options=("--cp437",), locale="C.UTF-8")
        self.assertEqual(got.stdout, line)


# Run under gdb to the exit: every writable mapping searched for the secrets.
MEMORY_SCAN = r'''
import gdb, os
needles = {}
for item in os.environ["SCAN_NEEDLES"].split(","):
    name, hexed = item.split("=")
    needles[name] = bytes.fromhex(hexed)
inferior = gdb.selected_inferior()
found = set()
with open("/proc/%d/maps" % inferior.pid) as maps:
    regions = [l.split() for l in maps]
for fields in regions:
    start, end = (int(x, 16) for x in fields[0].split("-"))
    if "w" not in fields[1] or end - start > (256 << 20):
        continue
    try:
        data = bytes(inferior.read_memory(start, end - start))
    except gdb.MemoryError:
        continue
    for name, needle in needles.items():
        if needle in data:
            found.add("%s in %s" % (name, fields[5] if len(fields) > 5 else "anonymous"))
print("SCANNED %d" % len(regions))
for f in sorted(found):
    print("FOUND " + f)
'''


class UnsealMemoryTest(SealingTestCase):

    def test_no_copy_of_a_secret_outlives_its_use(self):
        if harness.sanitized():
            self.skipTest("the sanitizer keeps freed memory in its own quarantine")
        harness.require_tool(self, "gdb")
        folder = os.path.join(self.sysop, "sealed")
        os.mkdir(folder)
        # Over 64 KiB: a mark in the first chunk, another in the last.
        line = LINE.replace(b"4111111111111111", b"4539578763621486")
        record = line + b"FIRST-CHUNK-MARK" + b"n" * 70000 + b"LAST-CHUNK-MARK\r\n"
        age_seal(["-r", self.recipient], record, os.path.join(folder, "20261222-120000-node1-large1.age"))
        identity = identity_line(self.key)
        key = secret_bytes(identity)
        data = identity[len("AGE-SECRET-KEY-1"):].encode()
        needles = {
            # Halves: freed memory loses its first bytes to the allocator's links.
            "card number": b"45395787", "card number's end": b"63621486",
            "first chunk": b"FIRST-CHUNK-MARK",
            "last chunk": b"LAST-CHUNK-MARK", "identity text": data, "folded identity": data.lower(),
        }
        for at in range(0, 32, 8):
            needles["key bytes %d-%d" % (at, at + 8)] = key[at:at + 8]
        script = os.path.join(self.sysop, "scan.py")
        with open(script, "w") as f:
            f.write(MEMORY_SCAN)
        env = dict(os.environ, SCAN_NEEDLES=",".join("%s=%s" % (n, v.hex()) for n, v in needles.items()))
        got = subprocess.run(["gdb", "-batch", "-nx", "-ex", "catch syscall exit_group", "-ex", "run",
                              "-ex", "source " + script, "--args", harness.binary(), "--unseal",
                              self.key, folder], capture_output=True, text=True, env=env,
                             timeout=harness.scaled(60))
        if "SCANNED" not in got.stdout:
            self.skipTest("gdb could not read the process: " + got.stderr[-300:])
        self.assertIn(line.decode().rstrip(), got.stdout)
        self.assertEqual([l for l in got.stdout.splitlines() if l.startswith("FOUND")], [])


class AttachFilterTest(harness.DoorTestCase):

    def test_a_listener_in_the_sockets_place_can_only_draw(self):
        run = console_tools.runtime_dir(self.scratch)
        folder = os.path.join(run, "tallimar")
        os.mkdir(folder, 0o700)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.bind(os.path.join(folder, "node1.sock"))
        listener.listen(1)
        env = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        env.update(XDG_RUNTIME_DIR=run, TERM="xterm")
        a = console_tools.Attacher(env, ["1"])
        self.addCleanup(a.close)
        listener.settimeout(harness.scaled(5))
        conn, _ = listener.accept()
        self.addCleanup(conn.close)
        conn.recv(256)
        conn.sendall(b"\x1b[0;97;44m\x1b[2J\x1b[1;1HDRAWN \xe2\x95\x94"
                     b"\x1b]52;c;ZWNobyBvd25lZA==\x07\x1b]0;owned\x1b\\\x1b[?1049h\x9b2J"
                     b"\x1bP$q\"p\x1b\\\x1b[6n\x1b" b"c END")
        time.sleep(0.2)
        conn.close()
        raw = bytearray()
        deadline = time.monotonic() + harness.scaled(5)
        while time.monotonic() < deadline and b"has ended" not in raw:
            if select.select([a.term.master], [], [], 0.1)[0]:
                raw += os.read(a.term.master, 4096)
        # The C1 CSI byte goes; its parameters stay as text, harmless.
        self.assertIn(b"\x1b[0;97;44m\x1b[2J\x1b[1;1HDRAWN \xe2\x95\x942J END", raw)
        for bad in (b"\x1b]", b"\x1b[?1049", b"\x9b", b"\x1bP", b"\x1b[6n", b"\x1bc"):
            self.assertNotIn(bad, raw)


if __name__ == "__main__":
    unittest.main()
