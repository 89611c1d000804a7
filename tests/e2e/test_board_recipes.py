"""The boards' mail scripts of the launch recipes, run as the recipes give
them against stand-ins of the boards' own tools that behave as the boards'
sources say: Synchronet's smbutil with an empty base and two imports in one
second, WWIV's wwivutil on a board without msgs/email.dat, ENiGMA's
oputil.js that reports a failed post but exits with status 0. Each script
must store the notification or fail visibly, so --deliver-test tells."""

import json
import os
import re
import subprocess
import unittest

import harness

# The notification as the door gives it to a delivery command: CR LF lines,
# the card number masked.
NOTIFICATION = (b"Order from node 1 at 12-22-2026 12:00:05\r\n"
                b"VISA 4111-11**-****-1111  EXP 12/28\r\n"
                b"Name: JOHN Q PUBLIC\r\n")

# smbutil, as src/sbbs3/smbutil.c and src/smblib/smbadd.c behave for `e`:
# a missing base is refused, an empty one is "Empty" with status 0 and
# nothing stored; the Message-ID is made of the second and the last message
# number the base had when smbutil opened it, and smb_addmsg refuses an ID
# it holds already. Success is printed only to a terminal. This stand-in's
# base is JSON: the status in .shd, one message a line in .sdt, 20 bytes of
# index a message in .sid. SMB_TEST_TIME fixes the second; SMB_TEST_MEET
# names a directory where two imports wait for each other between their
# open and their lock.
FAKE_SMBUTIL = r'''#!/usr/bin/env python3
import fcntl, json, os, sys, time
opts, cmd, base = {}, None, None
for a in sys.argv[1:]:
    if a.startswith("-"):
        opts[a[1]] = a[2:]
    elif cmd is None:
        cmd = a
    else:
        base = a
shd = base + ".shd"
if not os.path.exists(shd) and "c" not in opts:
    sys.stderr.write("\n%s doesn't exist (use -c to create)\n" % shd)
    sys.exit(1)
with open(shd) as f:
    text = f.read()
if not text:
    print("Empty")
    sys.exit(0)
opened = json.loads(text)
body = sys.stdin.buffer.read()
for key, prompt in (("t", "To User Name: "), ("u", "To User Number: "),
                    ("f", "From User Name: "), ("e", "From User Number: "),
                    ("s", "Subject: ")):
    if key not in opts:
        sys.stdout.write(prompt)
        opts[key] = (sys.stdin.readline() or "").strip()
now = int(os.environ.get("SMB_TEST_TIME") or time.time())
msgid = "<%08X.%d.mail@host>" % (now, opened["last_msg"] + 1)
meet = os.environ.get("SMB_TEST_MEET")
if meet:
    open(os.path.join(meet, str(os.getpid())), "w").close()
    deadline = time.monotonic() + 10
    while len(os.listdir(meet)) < 2 and time.monotonic() < deadline:
        time.sleep(0.01)
with open(shd, "r+") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    status = json.loads(f.read())
    with open(base + ".sdt") as d:
        held = [json.loads(line) for line in d if line.strip()]
    for m in held:
        if m["id"] == msgid:
            sys.stderr.write("\n!smb_addmsg returned -10: smb_addmsg duplicate Message-ID: "
                             "%s found in message #%d\n" % (msgid, m["number"]))
            print("\nReturning error code: 1")
            sys.exit(1)
    status["last_msg"] += 1
    with open(base + ".sdt", "a") as d:
        d.write(json.dumps({"id": msgid, "number": status["last_msg"], "to": opts["t"],
                            "to_number": opts["u"], "from": opts["f"],
                            "subject": opts["s"], "body": body.decode("latin1")}) + "\n")
    with open(base + ".sid", "ab") as i:
        i.write(b"\0" * 20)
    f.seek(0)
    f.truncate()
    f.write(json.dumps(status))
if sys.stderr.isatty():
    sys.stderr.write("Message (%d bytes) added to %s successfully\n" % (len(body), base))
'''

# wwivutil email add, as wwivutil/email/email.cpp and
# sdk/msgapi/message_api_wwiv.cpp behave: the arguments checked, the e-mail
# opened (both files made when data/email.dat is missing, a refusal when it
# is there and msgs/email.dat is not), the text file read whole. The
# stand-in's data/email.dat holds one JSON line an e-mail; msgs/email.dat
# must hold at least the block table (4096 bytes) for a text to be saved.
FAKE_WWIVUTIL = r'''#!/usr/bin/env python3
import json, os, sys
args = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
rest = [a for a in sys.argv[1:] if not a.startswith("--")]
if rest[:2] != ["email", "add"]:
    sys.exit(2)
files = rest[2:]
def fail(text):
    sys.stderr.write(text + "\n")
    sys.exit(1)
if not files:
    fail("Missing text filename.")
if int(args.get("from_usernum") or 0) < 1:
    fail("--from_usernum must be user number >= 1")
if not args.get("title"):
    fail("--title must be specified.")
if int(args.get("to") or 0) < 1:
    fail("--to must be user number >= 1")
data = os.path.join(args["bbsdir"], "data", "email.dat")
text = os.path.join(args["bbsdir"], "msgs", "email.dat")
if not os.path.exists(data):
    open(data, "wb").close()
    with open(text, "wb") as t:
        t.write(b"\0" * (4096 + 75 * 1024))
elif not os.path.exists(text):
    sys.stderr.write("'%s' exists, but '%s' does not! \n" % (data, text))
    fail("Error opening email message area.")
if os.path.getsize(text) < 4096:
    sys.exit(1)
with open(files[0], "rb") as f:
    lines = f.read().split(b"\n")
with open(text, "ab") as t:
    t.write(b"\r\n".join(lines) + b"\x1a")
with open(data, "a") as d:
    d.write(json.dumps({"title": args["title"], "to": args["to"],
                        "text": b"\r\n".join(lines).decode("latin1")}) + "\n")
'''

# oputil.js mb post FILE, as core/oputil/oputil_message_base.js behaves: a
# failure is reported with console.error and no exit status; a stored
# message is one line on standard output.
FAKE_OPUTIL = r'''#!/usr/bin/env python3
import json, os, sys
with open(sys.argv[-1], encoding="utf-8") as f:
    m = json.load(f)
if m["areaTag"] != "private_mail":
    sys.stderr.write('Area "%s" does not exist\n' % m["areaTag"])
    sys.exit(0)
if m["to"].lower() not in ("sysop",):
    sys.stderr.write('User "%s" does not exist.\n' % m["to"])
    sys.exit(0)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "posted.json"), "a") as f:
    f.write(json.dumps(m) + "\n")
print('Message from %s to %s: "%s" in Private Mail' % (m["from"], m["to"], m["subject"]))
'''


def recipe_script(page, name):
    """The script `name` of a launch recipe, as a sysop copies it."""
    with open(os.path.join(harness.source_dir(), "docs", "launch", page),
              encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"```sh\n(#!/bin/sh\n# %s:.*?)```" % re.escape(name), text, re.S)
    if not m:
        raise AssertionError("docs/launch/%s has no %s script" % (page, name))
    return m.group(1)


class RecipeTestCase(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.board = self.scratch.file("board")
        os.makedirs(self.board)

    def executable(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, 0o700)
        return path

    def install_recipe(self, page, name, replacements):
        """The recipe's script in the door's directory, its board paths
        pointed at the stand-in board, and named in tallimar.deliver."""
        script = recipe_script(page, name)
        for old, new in replacements:
            self.assertIn(old, script)
            script = script.replace(old, new)
        path = self.executable(self.scratch.file(name), script)
        deliver = self.scratch.file("tallimar.deliver")
        with open(deliver, "w") as f:
            f.write("./%s\n" % name)
        os.chmod(deliver, 0o600)
        return path

    def run_script(self, path, env=None, stdin=NOTIFICATION):
        environment = dict(os.environ, TALLIMAR_NODE="1", **(env or {}))
        return subprocess.run([path], input=stdin, cwd=self.scratch.path, env=environment,
                              capture_output=True, timeout=harness.scaled(20))

    def start_script(self, path, env=None):
        environment = dict(os.environ, TALLIMAR_NODE="1", **(env or {}))
        p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, cwd=self.scratch.path, env=environment)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        p.stdin.write(NOTIFICATION)
        p.stdin.close()
        return p

    def deliver_test(self):
        """`tallimar --deliver-test` in the door's directory."""
        tmp = self.scratch.file("tmp")
        os.makedirs(tmp, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if not k.startswith("GATEWRIGHT_")}
        env["TMPDIR"] = tmp
        return subprocess.run([harness.binary(), "--deliver-test"], cwd=self.scratch.path,
                              env=env, capture_output=True, timeout=harness.scaled(30))


class SynchronetMailTest(RecipeTestCase):

    def setUp(self):
        super().setUp()
        self.executable(os.path.join(self.board, "exec", "smbutil"), FAKE_SMBUTIL)
        os.makedirs(os.path.join(self.board, "data"))
        os.makedirs(os.path.join(self.board, "xtrn", "tallimar"))
        self.base = os.path.join(self.board, "data", "mail")
        self.script = self.install_recipe("synchronet.md", "tallimar-sbbs",
                                          [("sbbs=/sbbs ", "sbbs=%s " % self.board)])

    def make_base(self, last_msg=None):
        """The board's mail base: empty files on a fresh board."""
        with open(self.base + ".shd", "w") as f:
            f.write("" if last_msg is None else '{"last_msg": %d}' % last_msg)
        for ext in (".sdt", ".sid"):
            open(self.base + ext, "w").close()

    def messages(self):
        with open(self.base + ".sdt") as f:
            return [json.loads(line) for line in f if line.strip()]

    def test_the_notification_is_stored_as_mail_to_the_sysop(self):
        self.make_base(last_msg=4)
        done = self.run_script(self.script)
        self.assertEqual(done.returncode, 0, done)
        [m] = self.messages()
        self.assertEqual((m["to"], m["to_number"], m["from"]), ("Sysop", "1", "Tallimar"))
        self.assertEqual(m["subject"], "Tallimar order, node 1")
        self.assertEqual(m["body"].encode("latin1"), NOTIFICATION)

    def test_a_fresh_boards_empty_base_stops_the_script_visibly(self):
        """smbutil alone says "Empty" and exits 0 having stored nothing; the
        script says what to do and fails, and so does --deliver-test."""
        for name, setup in (("missing", lambda: None), ("empty", self.make_base)):
            with self.subTest(name):
                setup()
                done = self.run_script(self.script)
                self.assertEqual(done.returncode, 1, done)
                self.assertIn(b"send one e-mail on the board first", done.stderr)
        self.make_base()
        ran = self.deliver_test()
        self.assertEqual(ran.returncode, 1, ran)
        self.assertIn(b"exited with status 1", ran.stdout)
        self.assertIn(b"send one e-mail on the board first", ran.stderr)
        self.assertEqual(self.messages(), [])

    def test_a_base_that_takes_nothing_fails_the_script(self):
        """Whatever smbutil printed, a base whose index did not grow stored
        nothing: the script fails."""
        self.make_base(last_msg=1)
        self.executable(os.path.join(self.board, "exec", "smbutil"),
                        "#!/bin/sh\ncat >/dev/null\necho Empty\n")
        done = self.run_script(self.script)
        self.assertEqual(done.returncode, 1, done)
        self.assertIn(b"smbutil stored nothing", done.stderr)

    def test_two_orders_in_the_same_second_are_both_stored(self):
        self.make_base(last_msg=4)
        same_second = {"SMB_TEST_TIME": "1798200000"}
        first, second = (self.start_script(self.script, same_second) for _ in range(2))
        for p in (first, second):
            self.assertEqual(p.wait(timeout=harness.scaled(20)), 0, p.stderr.read())
        ids = [m["id"] for m in self.messages()]
        self.assertEqual(len(ids), 2)
        self.assertEqual(len(set(ids)), 2)

    def test_without_the_lock_the_second_of_one_second_is_lost(self):
        """Why the lock is there: two imports that open the base before
        either has added its message make one Message-ID."""
        self.make_base(last_msg=4)
        unlocked = recipe_script("synchronet.md", "tallimar-sbbs")
        unlocked = re.sub(r"\nexec 9>.*\nflock 9\n", "\n", unlocked)
        unlocked = unlocked.replace("sbbs=/sbbs ", "sbbs=%s " % self.board)
        path = self.executable(self.scratch.file("unlocked-sbbs"), unlocked)
        meet = self.scratch.file("meet")
        os.makedirs(meet)
        env = {"SMB_TEST_TIME": "1798200000", "SMB_TEST_MEET": meet}
        runs = [self.start_script(path, env) for _ in range(2)]
        codes = sorted(p.wait(timeout=harness.scaled(20)) for p in runs)
        self.assertEqual(codes, [0, 1])
        self.assertEqual(len(self.messages()), 1)


class WwivEmailTest(RecipeTestCase):

    def setUp(self):
        super().setUp()
        self.executable(os.path.join(self.board, "wwivutil"), FAKE_WWIVUTIL)
        for d in ("data", "msgs", os.path.join("doors", "tallimar")):
            os.makedirs(os.path.join(self.board, d))
        self.data = os.path.join(self.board, "data", "email.dat")
        self.msgs = os.path.join(self.board, "msgs", "email.dat")
        self.script = self.install_recipe("wwiv.md", "tallimar-wwiv",
                                          [("bbs=/wwiv ", "bbs=%s " % self.board)])

    def emails(self):
        with open(self.data) as f:
            return [json.loads(line) for line in f if line.strip()]

    def test_a_fresh_board_gets_its_first_email_file_as_wwiv_makes_it(self):
        """data/email.dat empty and msgs/email.dat missing, as before the
        first e-mail: wwivutil alone fails; the script makes the file and
        both orders are stored."""
        open(self.data, "w").close()
        for _ in range(2):
            done = self.run_script(self.script)
            self.assertEqual(done.returncode, 0, done)
        with open(self.msgs, "rb") as f:
            head = f.read(80896)
        self.assertEqual(head, b"\0" * 80896)
        emails = self.emails()
        self.assertEqual(len(emails), 2)
        self.assertEqual(emails[0]["title"], "Tallimar order, node 1")
        # The file's CR LF lines, joined again by WWIV with CR LF.
        self.assertEqual(emails[0]["text"].encode("latin1"), NOTIFICATION)

    def test_a_board_whose_email_text_is_gone_is_left_alone(self):
        with open(self.data, "w") as f:
            f.write('{"title": "an older e-mail"}\n')
        done = self.run_script(self.script)
        self.assertEqual(done.returncode, 1, done)
        self.assertIn(b"is missing: left alone", done.stderr)
        self.assertFalse(os.path.exists(self.msgs))

    def test_deliver_test_tells_a_failed_store(self):
        open(self.data, "w").close()
        ran = self.deliver_test()
        self.assertEqual(ran.returncode, 0, ran)
        self.assertIn(b"TEST ORDER", self.emails()[0]["text"].encode("latin1"))
        self.executable(os.path.join(self.board, "wwivutil"), "#!/bin/sh\nexit 1\n")
        ran = self.deliver_test()
        self.assertEqual(ran.returncode, 1, ran)
        self.assertIn(b"exited with status 1", ran.stdout)


class EnigmaMailTest(RecipeTestCase):

    def setUp(self):
        super().setUp()
        harness.require_tool(self, "node")
        self.bbs = os.path.join(self.board, "enigma-bbs")
        self.executable(os.path.join(self.bbs, "oputil.js"), FAKE_OPUTIL)
        self.script = self.install_recipe("enigma.md", "tallimar-enigma",
                                          [("cd /home/enigma/enigma-bbs", "cd %s" % self.bbs)])

    def test_the_notification_is_posted_to_private_mail(self):
        done = self.run_script(self.script)
        self.assertEqual(done.returncode, 0, done)
        with open(os.path.join(self.bbs, "posted.json")) as f:
            [m] = [json.loads(line) for line in f]
        self.assertEqual((m["to"], m["areaTag"]), ("sysop", "private_mail"))
        self.assertEqual(m["body"], NOTIFICATION.decode("latin1").replace("\r\n", "\n"))

    def test_a_failed_post_fails_the_script_though_oputil_exits_0(self):
        self.executable(os.path.join(self.bbs, "oputil.js"),
                        FAKE_OPUTIL.replace('("sysop",)', '("someone else",)'))
        done = self.run_script(self.script)
        self.assertEqual(done.returncode, 1, done)
        self.assertIn(b'User "sysop" does not exist.', done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.bbs, "posted.json")))


if __name__ == "__main__":
    unittest.main()
