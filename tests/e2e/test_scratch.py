"""The harness's own clean-up changes nothing outside a scratch directory:
tests plant links to files elsewhere, and a clean-up or a mode change that
followed one would change that file for every account on the machine."""

import os
import tempfile
import unittest

import fault_tools
import harness


class ScratchCleanUpTest(unittest.TestCase):
    def test_links_to_files_outside_are_not_followed(self):
        outside = tempfile.mkdtemp(prefix="tallimar-outside-")
        self.addCleanup(harness.remove_tree, outside)
        target = os.path.join(outside, "file")
        with open(target, "w") as f:
            f.write("kept")
        os.chmod(target, 0o640)
        os.chmod(outside, 0o750)

        scratch = harness.Scratch(copy=())
        tree = scratch.path
        os.symlink(target, scratch.file("to-file"))
        os.symlink(outside, scratch.file("to-folder"))
        os.mkdir(scratch.file("closed"))
        os.symlink(target, scratch.file("closed/to-file"))
        os.chmod(scratch.file("closed"), 0)
        # The helpers that open a scratch directory to the unprivileged user.
        fault_tools.open_to_nobody(scratch, writable_dir=True)
        with self.assertRaises(ValueError):
            fault_tools.give_to_nobody(scratch, "to-file")
        scratch.cleanup()

        self.assertFalse(os.path.lexists(tree))
        self.assertEqual(os.stat(target).st_mode & 0o7777, 0o640)
        self.assertEqual(os.stat(target).st_uid, os.geteuid())
        self.assertEqual(os.stat(outside).st_mode & 0o7777, 0o750)
        with open(target) as f:
            self.assertEqual(f.read(), "kept")


if __name__ == "__main__":
    unittest.main()
