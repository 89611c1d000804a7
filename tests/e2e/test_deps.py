"""The package lists of scripts/deps.sh, one per purpose: trying the door
installs what building and running it needs and nothing of the suite, the
lint or the fuzzing; every other purpose builds the door too, so it holds
all of try's list; the scripts ask for their own purpose."""

import os
import subprocess
import unittest

SOURCE = os.environ.get("TALLIMAR_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEPS = os.path.join(SOURCE, "scripts", "deps.sh")

# Packages only the suite, the package check, the fuzzing or the pictures use:
# none of them belongs in the list of a sysop who only tries the door.
NOT_FOR_TRYING = ("libgtest-dev", "libgmock-dev", "googletest", "zlib1g-dev", "python3-pyte",
                  "python3-pexpect", "faketime", "lintian", "clang", "libclang-rt-14-dev",
                  "ansilove", "groff-base", "tmux", "telnet", "age", "s-nail", "strace",
                  "libbenchmark-dev", "stress-ng", "gdb", "clang-tidy")


def listed(*purposes):
    done = subprocess.run(["bash", DEPS, "--list", *purposes], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0:
        raise AssertionError("deps.sh --list %s: %s" % (" ".join(purposes), done.stderr.decode()))
    return done.stdout.decode().split()


class DepsListsTest(unittest.TestCase):

    def test_trying_needs_no_package_of_the_suite(self):
        try_list = listed("try")
        self.assertTrue(try_list)
        self.assertEqual(sorted(set(try_list) & set(NOT_FOR_TRYING)), [])
        self.assertIn("libsodium-dev", try_list)

    def test_every_purpose_holds_what_trying_holds(self):
        try_list = set(listed("try"))
        for purpose in ("test", "package", "fuzz", "bench", "lint", "all"):
            with self.subTest(purpose=purpose):
                self.assertEqual(sorted(try_list - set(listed(purpose))), [])

    def test_test_adds_to_try(self):
        self.assertLess(set(listed("try")), set(listed("test")))

    def test_all_is_every_list_each_name_once(self):
        everything = listed("all")
        self.assertEqual(len(everything), len(set(everything)), everything)
        union = set()
        for purpose in ("try", "test", "package", "fuzz", "bench", "lint"):
            union |= set(listed(purpose))
        self.assertEqual(set(everything), union)
        self.assertEqual(listed(), everything)

    def test_purposes_together_are_their_union_in_order(self):
        both = listed("test", "fuzz")
        self.assertEqual(len(both), len(set(both)))
        self.assertEqual(set(both), set(listed("test")) | set(listed("fuzz")))
        self.assertEqual(both[:len(listed("test"))], listed("test"))

    def test_an_unknown_purpose_is_refused(self):
        for purposes in (["tests"], ["try", "nonsense"]):
            with self.subTest(purposes=purposes):
                done = subprocess.run(["bash", DEPS, "--list", *purposes],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertIn(b"no such purpose", done.stderr)

    def test_each_script_asks_for_its_own_purpose(self):
        cases = (("scripts/try.sh", "scripts/deps.sh try\n"),
                 ("scripts/test.sh", "scripts/deps.sh test\n"),
                 ("scripts/lint-package.sh", "scripts/deps.sh package\n"),
                 ("scripts/fuzz.sh", "scripts/deps.sh fuzz\n"),
                 ("scripts/bench.sh", "scripts/deps.sh bench\n"),
                 ("scripts/tidy.sh", "scripts/deps.sh lint\n"),
                 (".ci/run", "scripts/deps.sh --list test fuzz package lint)"))
        for path, call in cases:
            with self.subTest(path=path):
                with open(os.path.join(SOURCE, path)) as f:
                    self.assertIn(call, f.read())


if __name__ == "__main__":
    unittest.main()
