"""The manual pages as a reader gets them: each renders through groff
without a warning, and man shows what the source means: the kinds of the
check's findings each with one colon, and every backslash that ends a line
of an example (a shell's line continuation) still there."""

import os
import re
import shutil
import subprocess
import unittest

import harness

PAGES = ("tallimar.1", "tallimar-wrapper.1")


def page_path(name):
    return os.path.join(harness.source_dir(), "docs", name)


def rendered(name):
    """The page as man shows it in an 80-column terminal, as plain text."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    if shutil.which("man"):
        command = ["man", "-l", page_path(name)]
    else:
        command = ["groff", "-man", "-Tutf8", "-P-c", "-P-b", "-P-u", "-rLL=80n",
                   page_path(name)]
    done = subprocess.run(command, env=env, capture_output=True, check=True,
                          timeout=harness.scaled(20))
    return done.stdout.decode("utf-8")


def example_lines(name):
    """The source lines of the page's no-fill blocks (.nf to .fi)."""
    lines, inside = [], False
    with open(page_path(name), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith(".nf"):
                inside = True
            elif line.startswith(".fi"):
                inside = False
            elif inside:
                lines.append(line)
    return lines


class ManualPagesTest(unittest.TestCase):

    def setUp(self):
        harness.require_tool(self, "groff")

    def test_pages_render_without_warnings(self):
        for name in PAGES:
            with self.subTest(name):
                done = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", page_path(name)],
                                      capture_output=True, timeout=harness.scaled(20))
                self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))

    def test_what_man_shows(self):
        text = {name: rendered(name) for name in PAGES}
        check = text["tallimar.1"]
        self.assertIn("each starting with ok:, note:, warning: or error:,",
                      re.sub(r"\s+", " ", check))
        for name in PAGES:
            with self.subTest(name):
                self.assertIsNone(re.search(r"\w::", text[name]), "a doubled colon")
                # A line of an example that ends in a backslash ends in one on
                # the screen too; roff would take a bare one as a line join.
                for source in example_lines(name):
                    self.assertFalse(source.endswith("\\") and not source.endswith("\\e"),
                                     "a bare backslash ends %r" % source)
                    if source.endswith("\\e"):
                        shown = source[:-2].replace("\\-", "-").lstrip()
                        self.assertTrue(any(line.strip() == shown + "\\"
                                            for line in text[name].splitlines()),
                                        "%r not shown ending in a backslash" % shown)
        cp = [line.strip() for line in check.splitlines() if line.strip().startswith("cp ")]
        self.assertEqual(cp, ["cp /usr/share/tallimar/tallimar.cfg "
                              "/usr/share/tallimar/tallimar.scr \\"])


if __name__ == "__main__":
    unittest.main()
