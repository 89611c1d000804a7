"""scripts/tallimar-wrapper for BBS software that writes its drop file
elsewhere and in lower case: the door runs in its own directory on a per-node
copy, the written-back file goes home over the BBS's file, a SIGTERM sent to
the wrapper alone still ends the door through its orderly path, and a node
that is not a number never becomes part of a path."""

import os
import shutil
import signal
import stat
import unittest

import harness
import ship_tools
import writeback
from caller import Caller
from order_model import READY_Q, Examples, Order


class WrapperTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)
        # The BBS's node directory, outside the door's directory.
        self.bbs = os.path.join(self.scratch.path, "bbs", "node3")
        os.makedirs(self.bbs)
        self.drop = os.path.join(self.bbs, "door.sys")
        shutil.copyfile(self.scratch.file("DOOR.SYS"), self.drop)
        os.chmod(self.drop, 0o640)
        with open(self.drop, "rb") as f:
            self.before = f.read()
        self.scratch.remove("DOOR.SYS")
        self.config_before = self.scratch.read("tallimar.cfg")

    def wrapper(self, *args):
        script = os.path.join(harness.source_dir(), "scripts", "tallimar-wrapper")
        env = {"TALLIMAR_BIN": harness.binary()}
        door = ship_tools.DoorIn(self.scratch, script, args=args, env=env)
        self.addCleanup(door.close)
        return door.start()

    def drop_now(self):
        with open(self.drop, "rb") as f:
            return f.read()

    def test_order_on_a_node_copy_and_the_write_back_copied_home(self):
        order = Order()
        door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD")
        ship_tools.place_order(door, self.ex, order)
        self.assertEqual(door.wait_exit(), 0, door.describe())

        node = os.path.join(self.scratch.path, "node3")
        lines = harness.dos_lines(self.scratch.read("node3/tallimar.cfg"))
        self.assertEqual(lines[0].decode(), os.path.join(node, "DOOR.SYS"))
        self.assertEqual(lines[1:], harness.dos_lines(self.config_before)[1:])
        self.assertEqual(self.scratch.read("tallimar.cfg"), self.config_before)
        # The ledger is the door directory's, shared by the nodes.
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                         order.ledger_line(self.ex.config, self.ex.items))
        expected = writeback.door_sys(self.before)
        self.assertEqual(self.scratch.read("node3/DOOR.SYS"), expected)
        self.assertEqual(self.drop_now(), expected)
        self.assertEqual(stat.S_IMODE(os.stat(self.drop).st_mode), 0o640)

    def test_sigterm_to_the_wrapper_reaches_the_door(self):
        door = self.wrapper("-n", "3", "-d", self.scratch.path, self.drop, "/FD")
        door.wait_prompt(19, 5, READY_Q, 10.0)
        # Only the wrapper's own process, not its group.
        os.kill(door.proc.pid, signal.SIGTERM)
        self.assertEqual(door.wait_exit(8.0), 0, door.describe())
        self.assertEqual(self.drop_now(), writeback.door_sys(self.before))

    def test_bad_node_or_name_is_refused_before_anything_runs(self):
        for args in (("-n", "../x", self.drop, "/FD"), ("-n", "", self.drop),
                     ("-a", "../DOOR.SYS", self.drop), ("-n", "1", self.drop + ".missing")):
            with self.subTest(args=args):
                door = self.wrapper("-d", self.scratch.path, *args)
                self.assertEqual(door.wait_exit(), 1, door.describe())
                self.assertFalse(door.caller.ever_showed(READY_Q))
        self.assertEqual(sorted(n for n in os.listdir(self.scratch.path) if n.startswith("node")), [])
        self.assertEqual(self.drop_now(), self.before)


if __name__ == "__main__":
    unittest.main()
