"""The telnet demo: examples/telnet-demo listens on a loopback port and runs
the door with GATEWRIGHT_TELNET=1 on each connection. Debian's telnet client,
on a pseudo-terminal, places a whole order through it; a raw socket shows the
door's telnet side byte by byte: the offers at start, commands that never
reach an answer, the two forms of Enter, and a doubled 0xFF. On a port
already taken it says so and makes nothing; listening, it says where it
keeps the node directories."""

import datetime
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

import harness
import ship_tools
from caller import Caller, card_lengths
from order_model import NAME_Q, READY_Q, STREET_Q, Examples, Order

IAC, WILL, WONT, DO, DONT, SB, SE, NOP = 255, 251, 252, 253, 254, 250, 240, 241
BINARY = 0
# A plain client answers the door's offers (binary both ways too) and tells
# its window size.
CLIENT_REPLIES = bytes([IAC, DO, 1, IAC, DO, 3, IAC, WILL, 31, IAC, DO, BINARY, IAC, WILL, BINARY,
                        IAC, SB, 31, 0, 80, 0, 25, IAC, SE])
ITEM2_NAME = b"Sil\xffver"


class TelnetDemoTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if shutil.which("socat") is None:
            raise unittest.SkipTest("socat is not installed (Debian package socat)")
        # The demo serves a scratch copy of the examples whose second item's
        # name holds the byte 0xFF.
        cls.files = harness.Scratch()
        items = harness.dos_lines(cls.files.read("subscrib.lst"))
        assert items[7].startswith(b"Silver"), items[7]
        items[7] = ITEM2_NAME
        cls.files.write("subscrib.lst", harness.crlf(items))
        cls.nodes = tempfile.mkdtemp(prefix="tallimar-demo-nodes-")
        cls.port = ship_tools.free_port()
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("GATEWRIGHT_", "FAKETIME", "LD_PRELOAD"))}
        env.update(TALLIMAR_BIN=harness.binary(), TALLIMAR_DEMO_FILES=cls.files.path,
                   TALLIMAR_DEMO_NODES=cls.nodes, TZ="UTC")
        env.pop("TALLIMAR_DEMO_SESSION", None)
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        demo = os.path.join(harness.examples_dir(), "telnet-demo")
        cls.log = os.path.join(cls.nodes, "demo.log")
        cls.demo = ship_tools.Background([demo, str(cls.port)], env=env, log=cls.log)
        ship_tools.wait_listening(cls.port, cls.demo.proc)

    @classmethod
    def tearDownClass(cls):
        cls.demo.stop()
        cls.files.cleanup()
        shutil.rmtree(cls.nodes, ignore_errors=True)

    def setUp(self):
        self.ex = Examples(self.files.path)
        self.before = set(os.listdir(self.nodes))

    def node_dir(self):
        new = [n for n in os.listdir(self.nodes) if n.startswith("node.") and n not in self.before]
        self.assertEqual(len(new), 1, "one node directory per connection: %s" % new)
        return os.path.join(self.nodes, new[0])

    def ledger(self, order):
        node = self.node_dir()
        with open(os.path.join(node, "BBSTALLY.TLY"), "rb") as f:
            got = f.read()
        # The demo's door runs on the real clock: the order is dated today,
        # or yesterday if midnight passed meanwhile.
        days = [datetime.date.today() - datetime.timedelta(days=n) for n in (0, 1)]
        expected = [order.ledger_line(self.ex.config, self.ex.items, d.strftime("%m-%d-%Y"))
                    for d in days]
        self.assertIn(got, expected)

    def test_telnet_client_places_a_whole_order(self):
        harness.require_tool(self, "telnet")
        order = Order(card="a", number=("3782", "822463", "10005"), name="robin quill",
                      street="4 quay st", item=2)
        client = ship_tools.DoorIn(harness.Scratch(copy=()), "telnet",
                                   args=("127.0.0.1", str(self.port)), fake_time=False)
        self.addCleanup(client.scratch.cleanup)
        self.addCleanup(client.close)
        client.start()
        caller = Caller(client)
        caller.ready("y")
        caller.card(order.card)
        caller.item(order.item, self.ex.items[0].list_line(1))
        # The item list as the client shows it: 0xFF arrived as one byte.
        self.assertTrue(client.caller.ever_showed(self.ex.items[1].list_line(2)),
                        client.describe())
        caller.number(order.number, card_lengths(order))
        caller.expiry(order.month, order.year)
        caller.name(order.name)
        caller.phone(order.phone)
        caller.address(order.street, order.city, order.state, order.zip_code, order.country)
        caller.review("y")
        caller.affirm("y")
        caller.process("p")
        # The door ends, the demo closes the connection, telnet says so and ends.
        client.wait_exit(15.0)
        self.assertIn("Connection closed by foreign host",
                      bytes(client.caller.raw).decode("cp437") + client.stderr())
        self.ledger(order)

    def test_telnet_side_of_the_door_on_the_wire(self):
        order = Order(name="john q public", street="12 main st")
        caller = ship_tools.TelnetSocketCaller(self.files, self.port)
        self.addCleanup(caller.close)
        caller.start()
        view = caller.caller
        caller.wait_prompt(19, 5, READY_Q, 10.0)

        # The offers come first, before any screen byte.
        first_data = view.wire.index(b"\x1b")
        offers = bytes(view.wire[:first_data])
        self.assertIn(bytes([IAC, WILL, 1]), offers)
        self.assertIn(bytes([IAC, WILL, 3]), offers)
        self.assertIn(bytes([IAC, WILL, BINARY]), offers)
        self.assertIn(bytes([IAC, DO, BINARY]), offers)

        # The client's telnet commands, sent before and inside answers, are
        # never taken for keys; Enter comes as CR NUL and as CR LF.
        typed = Caller(caller)
        caller.send(CLIENT_REPLIES + b"y")
        typed.card("v", 16)
        caller.wait_prompt(8, 6, self.ex.items[0].list_line(1))
        caller.send(b"1" + bytes([IAC, NOP]) + b"\r\0")
        typed.number(order.number, card_lengths(order))
        typed.expiry(order.month, order.year)
        caller.wait_prompt(18, 5, NAME_Q)
        caller.send(b"john" + bytes([IAC, SB, 31, 0, 100, 0, 40, IAC, SE]) + b" q pub"
                    + bytes([IAC, DO, 1]) + b"lic\r\n")
        typed.phone(order.phone)
        caller.wait_prompt(18, 5, STREET_Q)
        caller.send(b"12 main" + bytes([IAC, NOP]) + b" st\r\0")
        for question, value in zip(("Please enter your City:", "Please enter your State:",
                                    "Please enter your Zip Code:", "Please enter your Country:"),
                                   (order.city, order.state, order.zip_code, order.country)):
            caller.wait_prompt(18, 5, question)
            caller.send(value.encode("cp437") + b"\r\n")
        typed.review("y")
        typed.affirm("y")
        typed.process("p")
        caller.wait_closed(15.0)
        self.ledger(order)

        # Every 0xFF the door sent is a telnet command or a doubled data
        # byte; the item name went out with its 0xFF doubled.
        wire = bytes(view.wire)
        self.assertIn(b"Sil\xff\xffver", wire)
        # The client's binary mode was taken, not refused.
        self.assertNotIn(bytes([IAC, WONT, BINARY]), wire)
        self.assertNotIn(bytes([IAC, DONT, BINARY]), wire)
        i = 0
        while True:
            i = wire.find(b"\xff", i)
            if i < 0:
                break
            self.assertIn(wire[i + 1], (255, 251, 252, 253, 254, 250, 240, 241),
                          "a lone 0xFF at %d: %r" % (i, wire[i - 8:i + 8]))
            i += 2


class DemoPortTest(unittest.TestCase):

    def demo_env(self, tmp):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("GATEWRIGHT_", "FAKETIME", "LD_PRELOAD", "TALLIMAR_DEMO"))}
        env.update(TALLIMAR_BIN=harness.binary(), TMPDIR=tmp)
        return env

    def test_a_taken_port_is_said_and_nothing_is_made(self):
        if shutil.which("socat") is None:
            self.skipTest("socat is not installed (Debian package socat)")
        tmp = harness.Scratch(copy=())
        self.addCleanup(tmp.cleanup)
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            port = taken.getsockname()[1]
            done = subprocess.run([os.path.join(harness.examples_dir(), "telnet-demo"), str(port)],
                                  env=self.demo_env(tmp.path), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=harness.scaled(10))
        err = done.stderr.decode()
        self.assertEqual((done.returncode, done.stdout), (1, b""), err)
        self.assertIn("telnet-demo: cannot listen on 127.0.0.1:%d (Address already in use)" % port,
                      err)
        self.assertNotIn("listening", err)
        self.assertNotIn("try: telnet", err)
        self.assertEqual(os.listdir(tmp.path), [], "the demo left a directory behind")

    def test_a_free_port_is_announced_with_the_node_directories(self):
        if shutil.which("socat") is None:
            self.skipTest("socat is not installed (Debian package socat)")
        tmp = harness.Scratch(copy=())
        self.addCleanup(tmp.cleanup)
        port = ship_tools.free_port()
        log = os.path.join(tmp.path, "demo.log")
        demo = ship_tools.Background([os.path.join(harness.examples_dir(), "telnet-demo"),
                                      str(port)], env=self.demo_env(tmp.path), log=log)
        self.addCleanup(demo.stop)
        ship_tools.wait_listening(port, demo.proc)
        nodes = [n for n in os.listdir(tmp.path) if n.startswith("tallimar-demo.")]
        self.assertEqual(len(nodes), 1, os.listdir(tmp.path))
        with open(log) as f:
            said = f.read()
        self.assertIn("each caller's node directory is made in %s and kept there"
                      % os.path.join(tmp.path, nodes[0]), said)
        self.assertIn("with the order typed", said)
        self.assertIn("try: telnet localhost %d" % port, said)


class DemoInItsTreeTest(unittest.TestCase):
    """The demo of a source tree where no door is installed runs the door
    built in that tree; with no DOOR.SYS beside the examples (as installed)
    the caller's drop file is the one of dropfiles/."""

    def test_the_tree_built_door_answers_a_connection(self):
        if shutil.which("socat") is None:
            self.skipTest("socat is not installed (Debian package socat)")
        path = "/usr/bin:/bin"
        if shutil.which("tallimar", path=path):
            self.skipTest("a tallimar is installed in /usr/bin or /bin")
        tree = harness.Scratch(copy=())
        self.addCleanup(tree.cleanup)
        examples = os.path.join(tree.path, "examples")
        os.makedirs(os.path.join(examples, "dropfiles", "doorsys"))
        os.makedirs(os.path.join(tree.path, "build", "default"))
        os.symlink(harness.binary(), os.path.join(tree.path, "build", "default", "tallimar"))
        for name in ("tallimar.cfg", "tallimar.scr", "subscrib.lst", "telnet-demo",
                     os.path.join("dropfiles", "doorsys", "DOOR.SYS")):
            shutil.copy(os.path.join(harness.examples_dir(), name), os.path.join(examples, name))
        nodes = os.path.join(tree.path, "nodes")
        port = ship_tools.free_port()
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("GATEWRIGHT_", "TALLIMAR_", "FAKETIME", "LD_PRELOAD"))}
        env.update(PATH=path, TALLIMAR_DEMO_NODES=nodes)
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        demo = ship_tools.Background([os.path.join(examples, "telnet-demo"), str(port)], env=env,
                                     log=os.path.join(tree.path, "demo.log"))
        self.addCleanup(demo.stop)
        ship_tools.wait_listening(port, demo.proc)
        caller = ship_tools.TelnetSocketCaller(tree, port)
        self.addCleanup(caller.close)
        caller.start()
        caller.wait_prompt(19, 5, READY_Q, 10.0)
        node = [n for n in os.listdir(nodes) if n.startswith("node.")]
        self.assertEqual(len(node), 1, node)
        with open(os.path.join(nodes, node[0], "DOOR.SYS"), "rb") as f:
            self.assertEqual(f.read(), tree.read("examples/dropfiles/doorsys/DOOR.SYS"))


if __name__ == "__main__":
    unittest.main()
