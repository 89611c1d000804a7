"""Every example drop file: the door starts on it in FOSSIL mode, the caller
says "N" at the first question, the door ends with exit code 0, and the file
on disk, under its own name, is exactly what the write-back must give (or
untouched for the formats that are not written back)."""

import os
import shutil
import stat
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
TEXT_KINDS = {"DOOR.SYS", "CALLINFO.BBS", "USERINFO.DAT", "DORINFO", "SFDOORS.DAT", "TRIBBS.SYS"}


def kind_of(name):
    upper = name.upper()
    for kind, test in KINDS:
        if test(upper):
            return kind
    return None


def expected_files(case):
    """Every file the write-back changes, with the bytes it must hold."""
    data = case.before[case.rel]
    text_writers = {
        "DOOR.SYS": writeback.door_sys,
        "CALLINFO.BBS": writeback.callinfo_bbs,
        "USERINFO.DAT": writeback.userinfo_dat,
        "DORINFO": writeback.dorinfo_def,
        "SFDOORS.DAT": writeback.sfdoors_dat,
        "TRIBBS.SYS": writeback.tribbs_sys,
    }
    if case.kind in NOT_WRITTEN_BACK:
        return {}
    if case.kind in text_writers:
        return {case.rel: text_writers[case.kind](data)}
    return pcboard.expected_files(case.scratch.path, case.rel, case.kind, case.before)


def shown(data):
    """Text files compare as text, for a readable difference; records as bytes."""
    if all(b >= 32 or b in (9, 10, 13) for b in data):
        return data.decode("cp437")
    return data


class Case:
    """One example drop file, in a scratch directory of its own that mirrors
    examples/ (the PCBoard files name the users file from there)."""

    def __init__(self, label, subdir, drop_name, rename=None, lf_only=False):
        self.label = label
        self.scratch = harness.Scratch()
        source = os.path.join(harness.examples_dir(), subdir) if subdir else None
        self.dir = os.path.join(self.scratch.path, subdir) if subdir else self.scratch.path
        if source:
            shutil.copytree(source, self.dir)
        self.kind = kind_of(drop_name)
        self.name = drop_name
        if rename:
            os.rename(os.path.join(self.dir, drop_name), os.path.join(self.dir, rename))
            self.name = rename
        self.rel = os.path.join(subdir, self.name) if subdir else self.name
        if lf_only:
            lines = harness.dos_lines(self.scratch.read(self.rel))
            self.scratch.write(self.rel, b"".join(line + b"\n" for line in lines))
        # The configuration names the drop file as DOS software would: in
        # capitals, with backslashes. GTUSER.BBS takes a port and a node line
        # after the names.
        dos_path = "\\".join(([subdir.replace("/", "\\")] if subdir else []) + [drop_name.upper()])
        self.scratch.set_config_line(1, dos_path)
        if self.kind == "GTUSER.BBS":
            lines = harness.dos_lines(self.scratch.read("tallimar.cfg"))
            self.scratch.write("tallimar.cfg", harness.crlf(lines[:4] + [b"1", b"1"] + lines[4:]))
        self.before = self.snapshot()
        self.identity = os.stat(self.scratch.file(self.rel))
        self.door = None

    def snapshot(self):
        files = {}
        for directory, _, names in os.walk(self.scratch.path):
            for n in names:
                path = os.path.relpath(os.path.join(directory, n), self.scratch.path)
                files[path] = self.scratch.read(path)
        return files


def example_cases(lf_only=False):
    """One case per directory of examples/dropfiles, for its main drop file."""
    root = os.path.join(harness.examples_dir(), "dropfiles")
    cases = []
    for sub in sorted(os.listdir(root)) if os.path.isdir(root) else []:
        files = sorted(os.listdir(os.path.join(root, sub)))
        drops = [f for f in files if kind_of(f)]
        primary = [f for f in drops if kind_of(f) in PRIMARY] or drops
        if primary:
            text = kind_of(primary[0]) not in ("PCBOARD.SYS", "USERS.SYS")
            cases.append(Case(os.path.join(sub, primary[0]) + (", LF only" if lf_only else ""),
                              os.path.join("dropfiles", sub), primary[0],
                              lf_only=lf_only and text))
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
                after = case.snapshot()
                changed = expected_files(case)
                for f, data in case.before.items():
                    self.assertEqual(shown(after.get(f, b"")), shown(changed.get(f, data)), f)
                now = os.stat(case.scratch.file(case.rel))
                if case.kind in NOT_WRITTEN_BACK:
                    self.assertEqual((now.st_ino, now.st_mtime_ns),
                                     (case.identity.st_ino, case.identity.st_mtime_ns),
                                     "%s was rewritten" % case.rel)
                elif case.kind in TEXT_KINDS:
                    # A text drop file is replaced whole, never edited in place.
                    self.assertNotEqual(now.st_ino, case.identity.st_ino,
                                        "%s was not written back" % case.rel)
                    self.assertEqual(stat.S_IMODE(now.st_mode), stat.S_IMODE(case.identity.st_mode))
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

    def test_every_example_drop_file_with_lf_line_ends(self):
        cases = example_cases(lf_only=True)
        self.start_all(cases)
        self.answer_no_and_check(cases)

    def test_lower_case_names_and_lf_line_ends(self):
        cases = [
            Case("door.sys with LF line ends", None, "DOOR.SYS", rename="door.sys", lf_only=True),
            Case("dorinfo1.def with LF line ends", "dropfiles/dorinfo", "DORINFO1.DEF",
                 rename="dorinfo1.def", lf_only=True),
            Case("Sfdoors.dat", "dropfiles/sfdoors", "SFDOORS.DAT", rename="Sfdoors.dat"),
        ]
        self.start_all(cases)
        self.answer_no_and_check(cases)
        for case in cases:
            self.assertNotIn(os.path.basename(case.name).upper(), os.listdir(case.dir))

    def test_com0_under_fossil_still_reaches_the_caller(self):
        case = Case("DOOR.SYS COM0:", None, "DOOR.SYS")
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
