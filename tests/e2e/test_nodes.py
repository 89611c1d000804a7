"""Many nodes at once: door processes in one door directory, each with its
own node directory and DOOR.SYS (the configuration's first line names
NODE%PCBNODE%\\DOOR.SYS), each placing a whole order through its own
pseudo-terminal, all pressing "P" at the same moment. Some nodes run under a
file-size limit smaller than the ledger, so their ledger write fails at that
moment too and they log the error. The ledger gains exactly one intact line
per order, "lastcall.tly" is one complete notification, and the error log's
lines are whole."""

import os
import shutil
import threading
import time
import unittest

import fault_tools
import harness
import writeback
from caller import Caller
from fault_tools import ERROR_LINE
from order_model import RECORDED_LINE, Examples, Order

ORDER_NODES = 12 if harness.sanitized() else 50
# Callers who press "P" together and are all to be told at once.
TOGETHER_NODES = 12 if harness.sanitized() else 40
TOGETHER_WITHIN = 2.0
ERROR_NODES = 3 if harness.sanitized() else 8

# Earlier orders already in the ledger: more than the error nodes' file-size
# limit, so their append fails with "disk full" as soon as it is tried.
EARLIER_LINE = (b'"CORVANTH","500","4111111111111111","(555)000-0001","1228","EARLIER",'
                b'"1 A ST","X","Y","1","USA","12-01-2026"\r\n')
EARLIER_LINES = 100
ERROR_NODE_LIMIT = 8000


def node_order(node):
    return Order(name="caller of node %d" % node, street="%d main st" % node,
                 zip_code="%05d" % node, phone=("555", "%03d" % node, "0000"))


class ManyNodesTest(unittest.TestCase):

    def setUp(self):
        self.scratch = harness.Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.scratch.set_config_line(1, "NODE%PCBNODE%\\DOOR.SYS")
        self.examples = Examples(self.scratch.path)
        self.door_sys = self.scratch.read("DOOR.SYS")
        self.scratch.remove("DOOR.SYS")
        self.nodes = list(range(1, ORDER_NODES + ERROR_NODES + 1))
        for node in self.nodes:
            os.mkdir(self.scratch.file("node%d" % node))
            shutil.copyfile(os.path.join(harness.examples_dir(), "DOOR.SYS"),
                            self.scratch.file("node%d/DOOR.SYS" % node))
        self.ledger_before = EARLIER_LINE * EARLIER_LINES
        self.scratch.write("BBSTALLY.TLY", self.ledger_before)
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o600)
        self.scratch.write("lastcall.tly", b"an older notification\r\n")
        os.chmod(self.scratch.file("lastcall.tly"), 0o600)

    def start(self, node):
        env = {"PCBNODE": str(node)}
        if node > ORDER_NODES:
            harness.require_tool(self, "prlimit")
            door = fault_tools.WrappedDoor(self.scratch, fault_tools.file_size_limit(ERROR_NODE_LIMIT),
                                           env=env)
        else:
            door = harness.Door(self.scratch, env=env)
        door.stderr_path = self.scratch.file("node%d/.stderr" % node)
        self.addCleanup(door.close)
        return door.start()

    def test_orders_on_every_node_at_the_same_moment(self):
        doors = {}
        moment = threading.Barrier(len(self.nodes))
        failures = {}

        def place(node):
            # Each node's thread starts its own door, so that the terminal's
            # answer to the door's first question reaches it at once.
            door = doors[node] = self.start(node)
            try:
                Caller(door).to_process_question(node_order(node), self.examples)
                moment.wait(harness.scaled(60))
                door.send("P")
                door.wait_exit(30.0)
            except threading.BrokenBarrierError:
                failures[node] = "another node failed before the moment"
            except BaseException as e:  # reported below, under the node's number
                moment.abort()
                failures[node] = "%s\n%s" % (e, door.describe())

        threads = [threading.Thread(target=place, args=(n,)) for n in self.nodes]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        first = {n: f for n, f in failures.items() if f != "another node failed before the moment"}
        self.assertEqual(failures, {}, "\n".join("node %d: %s" % f for f in sorted(first.items())))

        for node in self.nodes:
            with self.subTest(node=node):
                expected = 1 if node > ORDER_NODES else 0
                self.assertEqual(doors[node].exit_code, expected, doors[node].describe())

        # The ledger: the earlier lines untouched, then one intact line per order.
        ledger = self.scratch.read("BBSTALLY.TLY")
        self.assertTrue(ledger.startswith(self.ledger_before), "earlier ledger lines changed")
        added = ledger[len(self.ledger_before):]
        self.assertTrue(added.endswith(b"\r\n"), "the ledger ends inside a line")
        lines = added.split(b"\r\n")[:-1]
        torn = [line for line in lines if not fault_tools.intact_ledger_line(line)]
        self.assertEqual(torn, [], "torn ledger lines")
        expected = sorted(node_order(n).ledger_line(self.examples.config, self.examples.items)
                          for n in range(1, ORDER_NODES + 1))
        self.assertEqual(sorted(line + b"\r\n" for line in lines), expected)
        self.assertEqual(fault_tools.mode_of(self.scratch.file("BBSTALLY.TLY")), 0o600)

        # The notification: one whole one, of one of the orders.
        note = self.scratch.read("lastcall.tly").decode("cp437")
        self.assertTrue(note.endswith("\r\n"))
        note_lines = note.split("\r\n")[:-1]
        self.assertEqual(len(note_lines), 19, note)
        names = {"       " + node_order(n).name.upper() for n in range(1, ORDER_NODES + 1)}
        self.assertIn(note_lines[3], names)
        self.assertEqual(fault_tools.mode_of(self.scratch.file("lastcall.tly")), 0o600)

        # The error log: per failed node one whole entry, none interleaved:
        # the error's line, then the line naming the order it could not record.
        log = self.scratch.read("GATEWR.ERR")
        lines_of_log = log.split(b"\r\n")[:-1]
        self.assertTrue(log.endswith(b"\r\n"))
        self.assertEqual(len(lines_of_log), 2 * ERROR_NODES, log)
        entries = lines_of_log[0::2]
        for entry, note in zip(entries, lines_of_log[1::2]):
            m = ERROR_LINE.fullmatch(entry + b"\r\n")
            self.assertIsNotNone(m, entry)
            self.assertEqual(int(m.group("number")), 61)
            self.assertTrue(note.startswith(b"Gatewright: order not recorded in the ledger: node "),
                            note)
        # It holds orders' facts now: kept to its owner, as card files are.
        self.assertEqual(fault_tools.mode_of(self.scratch.file("GATEWR.ERR")), 0o600)

        # Each order node's DOOR.SYS written back; the failed nodes' untouched.
        for node in self.nodes:
            with self.subTest(node=node):
                got = self.scratch.read("node%d/DOOR.SYS" % node)
                if node > ORDER_NODES:
                    self.assertEqual(got, self.door_sys)
                else:
                    self.assertEqual(got.decode("cp437"),
                                     writeback.door_sys(self.door_sys).decode("cp437"))
        left = set(harness.names(self.scratch.path)) - {"tallimar.cfg", "tallimar.scr", "subscrib.lst",
                                                      "BBSTALLY.TLY", "lastcall.tly", "GATEWR.ERR"}
        self.assertEqual(left, {"node%d" % n for n in self.nodes}, "temporary files left behind")
        print("nodes: %d ordering, %d failing; ledger lines added: %d, torn: %d; error lines: %d"
              % (ORDER_NODES, ERROR_NODES, len(lines), len(torn), len(entries)))

    def test_callers_pressing_p_together_are_all_told_at_once(self):
        """Every caller pressing "P" in the same instant is told "has been
        recorded" promptly: the doors take the ledger's lock one after the
        other as each lets go, none refused after a wait."""
        nodes = self.nodes[:TOGETHER_NODES]
        outcome = {}
        moment = threading.Barrier(len(nodes), action=lambda: outcome.setdefault("at", time.monotonic()))
        failures = {}

        def place(node):
            door = self.start(node)
            try:
                Caller(door).to_process_question(node_order(node), self.examples)
                moment.wait(harness.scaled(60))
                door.send("P")
                door.wait_for_text(RECORDED_LINE, 15.0)
                outcome[node] = time.monotonic() - outcome["at"]
                door.wait_exit(15.0)
            except threading.BrokenBarrierError:
                failures[node] = "another node failed before the moment"
            except BaseException as e:
                moment.abort()
                failures[node] = "%s\n%s" % (e, door.describe())

        threads = [threading.Thread(target=place, args=(n,)) for n in nodes]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        first = {n: f for n, f in failures.items() if f != "another node failed before the moment"}
        self.assertEqual(failures, {}, "\n".join("node %d: %s" % f for f in sorted(first.items())))
        added = self.scratch.read("BBSTALLY.TLY")[len(self.ledger_before):]
        self.assertEqual(sorted(added.split(b"\r\n")[:-1]),
                         sorted(node_order(n).ledger_line(self.examples.config, self.examples.items)[:-2]
                                for n in nodes))
        self.assertFalse(self.scratch.exists("GATEWR.ERR"))
        slowest = max(outcome[n] for n in nodes)
        self.assertLess(slowest, harness.scaled(TOGETHER_WITHIN),
                        "the slowest caller was told after %.2f s" % slowest)
        print("%d callers pressing P together: slowest told after %.2f s" % (len(nodes), slowest))


if __name__ == "__main__":
    unittest.main()
