"""What a sysop installs: `cmake --install` into a scratch prefix puts the
door, its examples (without the example caller's DOOR.SYS), the compressed
manual pages and the launch recipes in place, and the installed door runs a
whole order from a node directory made of the installed examples; CPack
builds a Debian package that holds the same files, with a copyright file and
a changelog, at the door's own version."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
import ship_tools
from order_model import Examples, Order

EXAMPLES = ("tallimar.cfg", "tallimar.scr", "subscrib.lst", "telnet-demo",
            "dropfiles/doorsys/DOOR.SYS")
PAGES = ("tallimar.1", "tallimar-wrapper.1")
LAUNCH = ("synchronet.md", "enigma.md", "mystic.md", "wwiv.md", "talisman.md", "lbbs.md",
          "generic.md")


def build_dir():
    """The build directory of the door under test: where TALLIMAR_BIN lives."""
    path = os.path.dirname(os.path.abspath(harness.binary()))
    if not os.path.exists(os.path.join(path, "CMakeCache.txt")):
        raise unittest.SkipTest("%s is not a CMake build directory" % path)
    return path


def run(argv, cwd=None, timeout=300):
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=timeout)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(argv), done.returncode,
                                                     done.stdout.decode(errors="replace")[-3000:]))
    return done.stdout.decode(errors="replace")


class InstallTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if shutil.which("cmake") is None:
            raise unittest.SkipTest("cmake is not installed")
        cls.build = build_dir()
        cls.prefix = tempfile.mkdtemp(prefix="tallimar-install-")
        run(["cmake", "--install", cls.build, "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_files_in_their_places(self):
        door = self.installed("bin", "tallimar")
        self.assertTrue(os.access(door, os.X_OK), "bin/tallimar is not executable")
        for name in EXAMPLES:
            self.assertTrue(os.path.isfile(self.installed("share", "tallimar", name)), name)
        # A copy of the examples must not start every caller as the example one.
        self.assertFalse(os.path.exists(self.installed("share", "tallimar", "DOOR.SYS")))
        self.assertTrue(os.access(self.installed("share", "tallimar", "telnet-demo"), os.X_OK),
                        "the telnet demo lost its execute bit")
        for name in LAUNCH:
            self.assertTrue(os.path.isfile(self.installed("share", "doc", "tallimar", "launch", name)),
                            name)
        for name in PAGES:
            with gzip.open(self.installed("share", "man", "man1", name + ".gz")) as f:
                page = f.read()
            if shutil.which("groff"):
                done = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=page,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual((done.returncode, done.stderr), (0, b""),
                                 "%s does not format cleanly" % name)

    def test_installed_readme_says_where_what_it_names_is(self):
        """The README names files of the source tree (scripts/, HACKING.md, ...);
        the installed copy says first which are installed where and that the
        rest is in the source tree only, and each one it names is covered."""
        with open(self.installed("share", "doc", "tallimar", "README.md")) as f:
            installed = f.read()
        with open(os.path.join(harness.source_dir(), "README.md")) as f:
            readme = f.read()
        self.assertTrue(installed.endswith(readme))
        note = installed[:len(installed) - len(readme)]
        self.assertIn("source tree only", note)
        # Every folder or file of the source tree's top level the README names.
        named = set()
        for match in re.finditer(r"(?:`|\]\()\.?/?([A-Za-z0-9_.-]+)(/[^`)\s]*)?[`)]", readme):
            top, rest = match.group(1), match.group(2)
            path = os.path.join(harness.source_dir(), top)
            if rest and os.path.isdir(path):
                named.add(top + "/")
            elif not rest and os.path.isfile(path) and top.endswith(".md") and top != "README.md":
                named.add(top)
        self.assertIn("scripts/", named)
        for name in sorted(named):
            with self.subTest(name=name):
                self.assertIn("`%s" % name, note)

    def test_the_manifest_of_an_install_removes_it_whole(self):
        """The README's way back: each file `cmake --install` placed is in the
        build directory's install_manifest.txt; removing those, and the two
        folders of the door's own, leaves nothing of the door."""
        prefix = tempfile.mkdtemp(prefix="tallimar-uninstall-")
        self.addCleanup(shutil.rmtree, prefix, True)
        run(["cmake", "--install", self.build, "--prefix", prefix])
        with open(os.path.join(self.build, "install_manifest.txt")) as f:
            placed = f.read().split("\n")
        placed = [p for p in placed if p]
        self.assertIn(os.path.join(prefix, "bin", "tallimar"), placed)
        for path in placed:
            self.assertTrue(path.startswith(prefix + "/"), path)
            os.remove(path)
        for folder in (("share", "tallimar"), ("share", "doc", "tallimar")):
            shutil.rmtree(os.path.join(prefix, *folder))
        left = [os.path.join(root, name) for root, _, names in os.walk(prefix) for name in names]
        self.assertEqual(left, [])

    def test_installed_door_takes_a_whole_order_from_the_installed_examples(self):
        scratch = harness.Scratch(copy=())
        self.addCleanup(scratch.cleanup)
        for name in ("tallimar.cfg", "tallimar.scr", "subscrib.lst"):
            shutil.copyfile(self.installed("share", "tallimar", name), scratch.file(name))
        shutil.copyfile(self.installed("share", "tallimar", "dropfiles", "doorsys", "DOOR.SYS"),
                        scratch.file("DOOR.SYS"))
        examples = Examples(scratch.path)
        order = Order()
        door = ship_tools.DoorIn(scratch, self.installed("bin", "tallimar"))
        self.addCleanup(door.close)
        door.start()
        ship_tools.place_order(door, examples, order)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(scratch.read("BBSTALLY.TLY"),
                         order.ledger_line(examples.config, examples.items))
        self.assertTrue(scratch.exists("lastcall.tly"))

    def test_debian_package_holds_the_door_the_manual_and_the_examples(self):
        if shutil.which("dpkg-deb") is None:
            self.skipTest("dpkg-deb is not installed (Debian package dpkg): the package is not checked")
        if shutil.which("cpack") is None:
            self.skipTest("cpack is not installed (it comes with cmake)")
        out = tempfile.mkdtemp(prefix="tallimar-deb-")
        self.addCleanup(shutil.rmtree, out, True)
        run(["cpack", "-G", "DEB", "--config", os.path.join(self.build, "CPackConfig.cmake"),
             "-B", out], cwd=out)
        debs = sorted(f for f in os.listdir(out) if f.endswith(".deb"))
        self.assertEqual([f.split("_")[0] for f in debs], ["libgatewright-dev", "tallimar"],
                         os.listdir(out))
        deb = os.path.join(out, debs[1])
        listing = run(["dpkg-deb", "-c", deb])
        names = {line.split()[-1].lstrip(".") for line in listing.splitlines() if line.strip()}
        want = ["/usr/bin/tallimar", "/usr/bin/tallimar-wrapper",
                "/usr/share/doc/tallimar/copyright", "/usr/share/doc/tallimar/changelog.gz"]
        want += ["/usr/share/man/man1/%s.gz" % name for name in PAGES]
        want += ["/usr/share/tallimar/" + name for name in EXAMPLES]
        want += ["/usr/share/doc/tallimar/launch/" + name for name in LAUNCH]
        for path in want:
            self.assertIn(path, names, listing)
        self.assertNotIn("/usr/share/tallimar/DOOR.SYS", names)
        self.assertIn("/usr/share/doc/tallimar/README.md", names)
        # What the README's ways of working use beside the door.
        self.assertEqual(run(["dpkg-deb", "-f", deb, "Suggests"]).strip(),
                         "age, socat, s-nail")
        fields = run(["dpkg-deb", "-f", deb, "Package", "Version"])
        version = subprocess.run([harness.binary(), "--version"], stdout=subprocess.PIPE,
                                 check=True).stdout.split()[1].decode()
        self.assertEqual(fields.split(), ["Package:", "tallimar", "Version:", version])


if __name__ == "__main__":
    unittest.main()
