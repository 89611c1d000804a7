"""The README's pictures are the door's real screens: the picture script,
run against the door under test, draws exactly the committed images."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness

IMAGES = ("welcome.png", "order-form.png", "attached-console.png")


class PicturesTest(unittest.TestCase):

    def test_committed_pictures_are_what_the_script_draws_now(self):
        harness.require_tool(self, "ansilove")
        out = tempfile.mkdtemp(prefix="tallimar-pictures-")
        self.addCleanup(shutil.rmtree, out, True)
        script = os.path.join(harness.source_dir(), "scripts", "make-pictures.sh")
        env = dict(os.environ, PICTURES_DIR=out, TALLIMAR_BIN=harness.binary())
        done = subprocess.run([script], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        for name in IMAGES:
            with open(os.path.join(out, name), "rb") as f:
                drawn = f.read()
            with open(os.path.join(harness.source_dir(), "docs", "images", name), "rb") as f:
                committed = f.read()
            self.assertTrue(drawn.startswith(b"\x89PNG"), name)
            self.assertEqual(drawn, committed,
                             "docs/images/%s is out of date: run scripts/make-pictures.sh" % name)


if __name__ == "__main__":
    unittest.main()
