"""Every example drop file: the door starts on it in FOSSIL mode, the caller
says "N" at the first question, the door ends with exit code 0, and the file
on disk, under its own name, is exactly what the write-back must give (or
untouched for the formats that are not written back)."""

import os
import shutil
import unittest

import harness
import pcboard
import writeback
from order_model import READY_Q

# Names the door recognises by the end of the configured path, in the order
# it tests them; the first element is a test on the upper-cased name.
KINDS = [
    ("DOOR32.SYS", lambda n: n.endswith("DOOR32.SYS")),
    ("PCBOARD.SYS", lambda n: n.endswith("PCBOARD.SYS")),
    ("USERS.SYS", lambda n: n.endswith("USERS.SYS")),
    ("DOOR.SYS", lambda n: n.endswith("DOOR.SYS")),
    ("CALLINFO.BBS", lambda n: n.endswith("CALLINFO.BBS")),
    ("CHAIN.TXT", lambda n: n.endswith("CHAIN.TXT")),
    ("DORINFO", lambda n: "DORINFO" in n[-12:]),
    ("SFDOORS.DAT", lambda n: n.endswith("SFDOORS.DAT")),
    ("USERINFO.DAT", lambda n: n.endswith("USERINFO.DAT")),
    ("GTUSER.BBS", lambda n: n.endswith("GTUSER.BBS")),
    ("TRIBBS.SYS", lambda n: n.endswith("TRIBBS.SYS")),
]
# In a directory with several drop files, the one the others come with.
PRIMARY = ["USERINFO.DAT", "USERS.SYS"]
NOT_WRITTEN_BACK = {"CHAIN.TXT", "GTUSER.BBS", "DOOR32.SYS"}


def kind_of(name):
    upper = name.upper()
    for kind, test in KINDS:
        if test(upper):
            return kind
    return None


def expected_writeback(kind, before, directory, name):
    """What the drop file must hold after the door wrote it back."""
    if kind in NOT_WRITTEN_BACK:
        return before
    if kind == "DOOR.SYS":
        return writeback.door_sys(before)
    if kind == "CALLINFO.BBS":
        return writeback.callinfo_bbs(before)
    if kind == "USERINFO.DAT":
        return writeback.userinfo_dat(before)
    if kind == "DORINFO":
        return writeback.dorinfo_def(before)
    if kind == "SFDOORS.DAT":
        return writeback.sfdoors_dat(before)
    if kind == "TRIBBS.SYS":
        return writeback.tribbs_sys(before)
    if kind == "PCBOARD.SYS":
        return pcboard.pcboard_sys(before)
    if kind == "USERS.SYS":
        return pcboard.users_sys(before, directory, name)
    raise AssertionError("no expectation for " + kind)


class Case:
    """One example drop file in a scratch directory of its own."""

    def __init__(self, label, source_dir, files, drop_name, rename=None, lf_only=False):
        self.label = label
        self.scratch = harness.Scratch()
        for f in files:
            shutil.copyfile(os.path.join(source_dir, f), self.scratch.file(f))
        self.kind = kind_of(drop_name)
        self.name = drop_name
        if rename:
            os.rename(self.scratch.file(drop_name), self.scratch.file(rename))
            self.name = rename
        if lf_only:
            lines = harness.dos_lines(self.scratch.read(self.name))
            self.scratch.write(self.name, b"".join(line + b"\n" for line in lines))
        # The configuration names the drop file as DOS software would, in
        # capitals; GTUSER.BBS takes a port and a node line after the names.
        self.scratch.set_config_line(1, drop_name.upper())
        if self.kind == "GTUSER.BBS":
            lines = harness.dos_lines(self.scratch.read("tallimar.cfg"))
            self.scratch.write("tallimar.cfg", harness.crlf(lines[:4] + [b"1", b"1"] + lines[4:]))
        self.before = {f: self.scratch.read(f) for f in self.scratch.listing()}
        self.door = None


def example_cases():
    root = os.path.join(harness.examples_dir(), "dropfiles")
    cases = []
    if not os.path.isdir(root):
        return cases
    for directory, _, files in sorted(os.walk(root)):
        drops = [f for f in files if kind_of(f)]
        if not drops:
            continue
        primary = [f for f in drops if kind_of(f) in PRIMARY] or drops
        others = [f for f in files if not f.endswith((".py", ".md", ".txt")) or kind_of(f)]
        for drop in sorted(primary) if not [f for f in drops if kind_of(f) in PRIMARY] else primary[:1]:
            label = os.path.relpath(os.path.join(directory, drop), root)
            cases.append(Case(label, directory, others, drop))
    return cases


class DropFileWriteBackTest(unittest.TestCase):

    def start_all(self, cases):
        for case in cases:
            self.addCleanup(case.scratch.cleanup)
            case.door = harness.Door(case.scratch)
            self.addCleanup(case.door.close)
            case.door.start()
        doors = [c.door for c in cases]
        for door in doors:
            door.run_beside(doors)

    def answer_no_and_check(self, cases):
        for case in cases:
            with self.subTest(case.label):
                case.door.wait_prompt(19, 5, READY_Q, 15.0)
                case.door.send("N")
        for case in cases:
            with self.subTest(case.label):
                self.assertEqual(case.door.wait_exit(), 0, case.door.describe())
                self.assertFalse(case.scratch.exists("GATEWR.ERR"), case.door.stderr())
                after = case.scratch.listing()
                for f, data in case.before.items():
                    if f == case.name:
                        expected = expected_writeback(case.kind, data, case.scratch.path, f)
                        self.assertEqual(case.scratch.read(f).decode("cp437"),
                                         expected.decode("cp437"), f)
                    else:
                        self.assertEqual(case.scratch.read(f), data, "%s changed" % f)
                new = set(after) - set(case.before) - {".door-stderr"}
                self.assertEqual(new, set(), "files written beside the drop file")

    def test_every_example_drop_file_is_written_back(self):
        cases = example_cases()
        if not cases:
            self.fail("no drop files under examples/dropfiles")
        kinds = {c.kind for c in cases}
        self.assertGreaterEqual(len(kinds), 10, "formats found: %s" % sorted(kinds))
        self.start_all(cases)
        self.answer_no_and_check(cases)

    def test_lower_case_names_and_lf_line_ends(self):
        door_dir = harness.examples_dir()
        cases = [
            Case("door.sys, LF only", door_dir, harness.EXAMPLE_FILES, "DOOR.SYS",
                 rename="door.sys", lf_only=True),
        ]
        for case in example_cases():
            if case.kind in ("DORINFO", "SFDOORS.DAT", "CALLINFO.BBS") and len(cases) < 3:
                case.scratch.cleanup()
                source = os.path.join(harness.examples_dir(), "dropfiles",
                                      os.path.dirname(case.label))
                files = [f for f in os.listdir(source) if not f.endswith((".py", ".md"))]
                cases.append(Case(case.label + ", lower case", source, files, case.name,
                                  rename=case.name.lower(), lf_only=case.kind == "DORINFO"))
            else:
                case.scratch.cleanup()
        self.start_all(cases)
        self.answer_no_and_check(cases)
        for case in cases:
            self.assertNotIn(case.name.upper(), case.scratch.listing())

    def test_com0_under_fossil_still_reaches_the_caller(self):
        case = Case("DOOR.SYS COM0:", harness.examples_dir(), harness.EXAMPLE_FILES, "DOOR.SYS")
        lines = harness.dos_lines(case.scratch.read("DOOR.SYS"))
        case.scratch.write("DOOR.SYS", harness.crlf([b"COM0:"] + lines[1:]))
        case.before["DOOR.SYS"] = case.scratch.read("DOOR.SYS")
        self.start_all([case])
        case.door.wait_prompt(19, 5, READY_Q, 15.0)
        self.assertTrue(case.door.caller.shows("T A L L I M A R"), case.door.describe())
        self.assertGreater(case.door.caller.cpr_requests, 0)
        case.door.send("N")
        self.assertEqual(case.door.wait_exit(), 0)
        written = harness.dos_lines(case.scratch.read("DOOR.SYS"))
        self.assertEqual(written[0], b"COM0:")
        self.assertEqual(case.scratch.read("DOOR.SYS"),
                         writeback.door_sys(case.before["DOOR.SYS"]))


if __name__ == "__main__":
    unittest.main()
