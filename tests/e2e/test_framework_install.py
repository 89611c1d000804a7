"""The framework as a door author gets it: `cmake --install` into a scratch
prefix, the installed example door built three ways (find_package,
pkg-config alone, add_subdirectory of the source tree from a parent
project), and each build run on a pseudo-terminal with a DOOR.SYS and on a
socket it inherits as DOOR32.SYS names it, while another process holds the
lock of the file the door appends to. Every installed header compiles alone
with the strictest warnings."""

import concurrent.futures
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
import ship_tools
import test_install

STRICT = ["-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Werror"]
# Holds the file's lock (a POSIX record lock, as a sysop's script takes one)
# from its "held" until 2 s after the test's "go", and appends its own line
# just before it lets go: the door's line can only come after it.
HOLDER = r"""
import fcntl, sys, time
with open(sys.argv[1], "ab") as f:
    fcntl.lockf(f, fcntl.LOCK_EX)
    print("held", flush=True)
    sys.stdin.readline()
    time.sleep(2.0)
    f.write(b"SYSOP: held\r\n")
    f.flush()
"""


def compiler():
    return os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")


class ExampleDoor(harness.Door):

    def __init__(self, scratch, program, **kwargs):
        kwargs.setdefault("args", ("greeter.cfg", "/FD"))
        super().__init__(scratch, **kwargs)
        self.program = program

    def command(self):
        return [self.program] + self.args


class SocketExampleDoor(ship_tools.SocketDoor):

    def __init__(self, scratch, program, **kwargs):
        super().__init__(scratch, args=("greeter.cfg",), kind="tcp", **kwargs)
        self.program = program

    def command(self):
        return [self.program] + self.args


class FrameworkInstallTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        for tool in ("cmake", "pkg-config", "ninja"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest("%s is not installed" % tool)
        cls.build = test_install.build_dir()
        cls.work = tempfile.mkdtemp(prefix="gatewright-install-")
        cls.prefix = os.path.join(cls.work, "prefix")
        test_install.run(["cmake", "--install", cls.build, "--prefix", cls.prefix])
        cls.example = os.path.join(cls.prefix, "share", "gatewright", "examples", "greeter")
        cls.doors = {}
        found = [root for root, _, files in os.walk(cls.prefix) if "gatewright.pc" in files]
        if len(found) != 1:
            raise AssertionError("gatewright.pc installed as %s" % found)
        cls.pkgconfig = found[0]
        cls.libdir = os.path.dirname(cls.pkgconfig)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    # -- the three builds -----------------------------------------------------

    @classmethod
    def door_built(cls, way):
        if way not in cls.doors:
            cls.doors[way] = getattr(cls, "build_" + way)(os.path.join(cls.work, way))
        return cls.doors[way]

    @classmethod
    def build_find_package(cls, out):
        test_install.run(["cmake", "-S", cls.example, "-B", out, "-G", "Ninja",
                          "-DCMAKE_PREFIX_PATH=" + cls.prefix])
        test_install.run(["cmake", "--build", out, "-j4"])
        return os.path.join(out, "greeter")

    @classmethod
    def build_pkg_config(cls, out):
        os.makedirs(out)
        env = dict(os.environ, PKG_CONFIG_PATH=cls.pkgconfig)
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "--static", "gatewright"],
                               env=env, stdout=subprocess.PIPE, check=True).stdout.decode().split()
        program = os.path.join(out, "greeter")
        test_install.run([compiler(), "-std=c++20", "-o", program,
                          os.path.join(cls.example, "greeter.cpp")] + flags)
        return program

    @classmethod
    def build_add_subdirectory(cls, out):
        parent = os.path.join(out, "parent")
        os.makedirs(parent)
        # The parent has targets and an option of the names the tree uses for
        # its own example and tests: none may clash.
        with open(os.path.join(parent, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.22)\n"
                    "project(parent LANGUAGES CXX)\n"
                    "option(TESTS \"the parent's own\" OFF)\n"
                    "add_subdirectory(%s gatewright)\n"
                    "add_executable(greeter %s)\n"
                    "target_link_libraries(greeter PRIVATE Gatewright::gatewright)\n"
                    "add_custom_target(tests)\n"
                    % (harness.source_dir(), os.path.join(cls.example, "greeter.cpp")))
        test_install.run(["cmake", "-S", parent, "-B", os.path.join(out, "build"), "-G", "Ninja"])
        test_install.run(["cmake", "--build", os.path.join(out, "build"), "-j4",
                          "--target", "greeter"])
        return os.path.join(out, "build", "greeter")

    # -- one run --------------------------------------------------------------

    def scratch_for(self, drop_name):
        scratch = harness.Scratch(copy=())
        self.addCleanup(scratch.cleanup)
        shutil.copyfile(os.path.join(self.example, "greeter.cfg"), scratch.file("greeter.cfg"))
        scratch.set_config_line(1, drop_name, name="greeter.cfg")
        return scratch

    def answer_under_a_held_lock(self, door, scratch):
        """Answers while another process holds ANSWERS.TXT's lock; the door
        waits for it and appends once it is let go. The door's line, after
        the holder's."""
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, scratch.file("ANSWERS.TXT")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        door.wait_for_text("What is your favourite colour? ")
        door.send("-1\r")
        holder.stdin.write(b"go\n")
        holder.stdin.close()
        door.wait_for_text("-1 it is. Goodbye!", timeout=10.0)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertEqual(holder.wait(), 0)
        self.assertFalse(scratch.exists("GATEWR.ERR"), door.describe())
        answers = scratch.read("ANSWERS.TXT")
        self.assertTrue(answers.startswith(b"SYSOP: held\r\n"), answers)
        return answers[len(b"SYSOP: held\r\n"):]

    def check_way(self, way):
        program = self.door_built(way)
        with self.subTest(way=way, drop="DOOR.SYS"):
            scratch = self.scratch_for("DOOR.SYS")
            shutil.copyfile(os.path.join(harness.examples_dir(), "DOOR.SYS"),
                            scratch.file("DOOR.SYS"))
            door = ExampleDoor(scratch, program)
            self.addCleanup(door.close)
            door.start()
            door.wait_for_text("Hello, ")
            self.assertEqual(self.answer_under_a_held_lock(door, scratch), b"ALEX TESTER: -1\r\n")
        with self.subTest(way=way, drop="DOOR32.SYS"):
            scratch = self.scratch_for("DOOR32.SYS")
            door = SocketExampleDoor(scratch, program)
            self.addCleanup(door.close)
            scratch.write("DOOR32.SYS", ship_tools.door32_bytes(2, door.handle))
            door.start()
            answers = self.answer_under_a_held_lock(door, scratch)
            self.assertTrue(answers.endswith(b": -1\r\n"), answers)
            self.assertEqual(door.stdout(), b"")

    def test_find_package(self):
        self.check_way("find_package")

    def test_pkg_config(self):
        self.check_way("pkg_config")

    def test_add_subdirectory(self):
        self.check_way("add_subdirectory")

    # -- what is installed ----------------------------------------------------

    def test_version_is_the_packages(self):
        with open(os.path.join(self.prefix, "include", "gatewright", "version.h")) as f:
            text = f.read()
        version = re.search(r'#define GATEWRIGHT_VERSION "([^"]+)"', text).group(1)
        door = subprocess.run([harness.binary(), "--version"], stdout=subprocess.PIPE,
                              check=True).stdout.split()[1].decode()
        self.assertEqual(version, door)
        major, minor, letter = re.fullmatch(r"(\d+)\.(\d+)([a-z]?)", version).groups()
        numbers = {name: int(re.search(r"GATEWRIGHT_VERSION_%s (\d+)" % name, text).group(1))
                   for name in ("MAJOR", "MINOR", "PATCH")}
        self.assertEqual(numbers, {"MAJOR": int(major), "MINOR": int(minor),
                                   "PATCH": ord(letter) - ord("a") + 1 if letter else 0})
        env = dict(os.environ, PKG_CONFIG_PATH=self.pkgconfig)
        pc = subprocess.run(["pkg-config", "--modversion", "gatewright"], env=env,
                            stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        self.assertEqual(pc, version)

    def test_no_linux_implementation_is_installed(self):
        include = os.path.join(self.prefix, "include", "gatewright")
        names = [name for _, _, files in os.walk(include) for name in files]
        self.assertFalse([name for name in names if name.startswith("posix_")], names)
        self.assertTrue(os.path.isfile(os.path.join(self.libdir, "libgatewright.a")))

    def test_every_installed_header_compiles_alone_with_strict_warnings(self):
        include = os.path.join(self.prefix, "include")
        detail = os.path.join(include, "gatewright", "detail")
        headers = []
        for root, _, files in os.walk(os.path.join(include, "gatewright")):
            headers += [os.path.join(root, name) for name in files if name.endswith(".h")]
        self.assertGreater(len(headers), 10)
        out = os.path.join(self.work, "headers")
        os.makedirs(out, exist_ok=True)

        def compile_alone(header):
            source = os.path.join(out, os.path.basename(header) + str(abs(hash(header))) + ".cpp")
            with open(source, "w") as f:
                f.write('#include "%s"\n' % header)
            done = subprocess.run([compiler(), "-fsyntax-only", "-I" + include, "-I" + detail,
                                   source] + STRICT,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            return header, done.returncode, done.stdout.decode(errors="replace")

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            failed = [(h, text) for h, code, text in pool.map(compile_alone, headers) if code]
        self.assertEqual(failed, [])


if __name__ == "__main__":
    unittest.main()
