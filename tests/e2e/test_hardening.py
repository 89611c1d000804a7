"""The door binary carries Debian's hardening: a position-independent
executable whose relocations are all bound at start and then read-only
(BIND_NOW, RELRO), stack protection, and fortified library calls. The
sanitizer build goes without fortified calls, whose checks its own replace."""

import os
import re
import shutil
import subprocess
import unittest

import harness


def readelf(*args):
    return subprocess.run(["readelf", "-W"] + list(args) + [harness.binary()], check=True,
                          stdout=subprocess.PIPE, text=True).stdout


class HardeningTest(unittest.TestCase):
    def setUp(self):
        if shutil.which("readelf") is None:
            self.skipTest("readelf is not installed")

    def test_hardened_binary(self):
        dynamic = readelf("-d")
        dynsyms = readelf("--dyn-syms")
        fortified = set(re.findall(r"\b(__\w+_chk)@", dynsyms))
        checks = [
            ("PIE", "Position-Independent Executable" in readelf("-h")),
            ("BIND_NOW", re.search(r"\(FLAGS\)\s+BIND_NOW", dynamic) is not None
             or re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic) is not None),
            ("RELRO", "GNU_RELRO" in readelf("-l")),
            ("stack protector", "__stack_chk_fail@" in dynsyms),
        ]
        if not harness.sanitized():
            checks.append(("fortified calls", len(fortified) > 0))
        for name, present in checks:
            with self.subTest(name):
                self.assertTrue(present, "%s: no %s" % (os.path.basename(harness.binary()), name))


if __name__ == "__main__":
    unittest.main()
