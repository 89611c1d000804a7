"""Every caller's terminal and every sysop's window: a UTF-8 caller gets the
door's screens in UTF-8 and types in UTF-8, a CP437 caller gets the bytes as
they are, the sysop's console works in a window of 80 x 24 and draws without
colour under NO_COLOR."""

import os
import re
import unittest

import console_tools
import harness
import ship_tools
from caller import Caller, card_lengths
from order_model import ADDRESS_FIELDS, CARD_MENU, NAME_Q, READY_Q, Examples, Order

PROBE = b"\x1b[1;1H\xe2\x94\x80\x1b[6n"

# The PC glyphs of the control bytes and of DEL, from the code page chart.
PC_GLYPHS = dict(zip(list(range(0x01, 0x20)) + [0x7F],
                     "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642"
                     "\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac"
                     "\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc\u2302"))
# Bytes the door sends as controls; every other one is a glyph.
DOOR_CONTROLS = (0x00, 0x07, 0x08, 0x0A, 0x0C, 0x0D, 0x1B)


def place_order(door, examples, order):
    ship_tools.place_order(door, examples, order)
    return door.wait_exit()


class CallerCharsetTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)

    def screens(self, door):
        """Every screen the caller was shown after the door's first clear, and
        the last one."""
        return door.caller.screen.earlier[1:] + [door.caller.rows()]

    def test_utf8_terminal_reads_what_a_cp437_terminal_reads(self):
        order = Order(month="12", year="28")
        cp437 = self.door()
        self.assertEqual(place_order(cp437, self.ex, order), 0)
        cp437_ledger = self.scratch.read("BBSTALLY.TLY")
        self.scratch.remove("BBSTALLY.TLY")
        self.scratch.remove("lastcall.tly")
        utf8 = self.door(caller_encoding="utf-8")
        self.assertEqual(place_order(utf8, self.ex, order), 0)

        raw = bytes(utf8.caller.raw)
        text = raw.decode("utf-8")  # strict: every byte of every screen
        self.assertIn(PROBE, raw)
        self.assertIn(" \xbb", text)
        self.assertIn("\u2550", text)  # the screens' double lines
        self.assertEqual(utf8.caller.cpr_requests, 2)
        self.assertTrue(b" \xaf" in bytes(cp437.caller.raw))
        self.assertEqual(self.screens(utf8), self.screens(cp437))
        self.assertGreater(len(self.screens(utf8)), 3)
        # The probe's glyph took one column, and is gone with the first screen.
        self.assertEqual(utf8.caller.screen.earlier[0][0][:2], "\u2500 ")
        self.assertEqual(cp437.caller.screen.earlier[0][0][:4], "\u0393\u00f6\u00c7 ")
        self.assertFalse(any(shot[0].startswith("\u2500") for shot in self.screens(utf8)))
        self.assertEqual(self.scratch.read("BBSTALLY.TLY"), cp437_ledger)

    def test_every_glyph_of_a_screen_reaches_a_utf8_terminal_as_the_code_page_shows_it(self):
        glyph_lines = [bytes(range(0x80, 0xC0)), bytes(range(0xC0, 0x100)),
                       bytes(b for b in PC_GLYPHS if b not in DOOR_CONTROLS)]
        lines = harness.dos_lines(self.scratch.read("tallimar.scr"))
        lines[5], lines[6], lines[8] = glyph_lines
        self.scratch.write("tallimar.scr", harness.crlf(lines))
        expected = [glyph_lines[0].decode("cp437"), glyph_lines[1].decode("cp437"),
                    "".join(PC_GLYPHS[b] for b in glyph_lines[2])]
        for encoding in ("utf-8", "cp437"):
            with self.subTest(encoding=encoding):
                door = self.door(caller_encoding=encoding)
                door.wait_prompt(19, 5, READY_Q, 10.0)
                raw = bytes(door.caller.raw)
                for sent, text in zip(glyph_lines, expected):
                    want = text.encode("utf-8") if encoding == "utf-8" else sent
                    self.assertTrue(want in raw, "%r not sent" % text)
                door.send("n")
                self.assertEqual(door.wait_exit(), 0)

    def test_cp437_terminal_gets_cp437_bytes(self):
        door = self.door()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        raw = bytes(door.caller.raw)
        self.assertIn(PROBE, raw)  # asked, and answered with three columns
        self.assertEqual(door.caller.cpr_requests, 2)
        self.assertTrue(b" \xaf" in raw and b"\xcd\xcd" in raw)
        self.assertFalse(b"\xc2\xbb" in raw)
        self.assertEqual(door.caller.text_at(15, 51, len(CARD_MENU["V"][1])), CARD_MENU["V"][1])
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)

    def test_the_setting_overrides_the_probe(self):
        cases = (
            # setting, caller's terminal, bytes of the card menu's arrow
            ("utf-8", "cp437", b" \xc2\xbb"),
            ("cp437", "utf-8", b" \xaf"),
        )
        for setting, encoding, menu in cases:
            with self.subTest(setting=setting):
                door = self.door(caller_encoding=encoding, env={"GATEWRIGHT_CHARSET": setting})
                door.wait_prompt(19, 5, READY_Q, 10.0)
                raw = bytes(door.caller.raw)
                self.assertNotIn(PROBE, raw)
                self.assertEqual(door.caller.cpr_requests, 1)
                self.assertTrue(menu in raw, "%r not sent" % menu)
                door.send("n")
                self.assertEqual(door.wait_exit(), 0)

    def test_no_cursor_answer_means_no_probe(self):
        door = self.door(caller_encoding="utf-8", answer_cpr=False)
        door.wait_for_text(READY_Q.rstrip(), timeout=10.0)
        raw = bytes(door.caller.raw)
        self.assertNotIn(b"\xe2\x94\x80", raw)
        self.assertEqual(door.caller.cpr_requests, 1)
        # CP437 as before (the example's DOOR.SYS says GR, so in ANSI).
        self.assertIn(b"\xaf", raw)
        self.assertNotIn("\u00bb".encode("utf-8"), raw)
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)

    def test_utf8_letter_the_code_page_lacks_leaves_no_stray_character(self):
        door = self.door(caller_encoding="utf-8")
        caller = Caller(door)
        order = Order(month="12", year="28")
        caller.ready("Y")
        caller.card(order.card, order.visa_digits)
        caller.item(order.item, self.ex.items[0].list_line(1))
        caller.number(order.number, (4, 4, 4, 4))
        caller.expiry(order.month, order.year)
        door.wait_prompt(18, 5, NAME_Q)
        door.send("Jos\u0119 Q\r".encode("utf-8"))  # e with ogonek: not in CP437
        door.wait_for(lambda: door.caller.text_at(6, 45, 6) == "JOS Q ",
                      what="the name drawn on the form")
        door.wait_in_its_wait("the door waiting for the next answer")
        self.assertNotIn("\ufffd", "".join(door.caller.rows()))
        for row in door.caller.rows():
            self.assertNotIn("Jos\u0119", row)
            self.assertIsNone(re.search("Jos[^ ]", row), row)


SGR = re.compile(rb"\x1b\[([0-9;]*)m")
HOME = "\x1b[H"


class LocalUtf8Door(harness.Door):
    """A local run from a UTF-8 terminal: that terminal is the console, its
    keys are the caller's, and GATEWRIGHT_CONSOLE is not set."""

    def environment(self):
        env = super().environment()
        env.pop("GATEWRIGHT_CONSOLE", None)
        return env

    def wait_prompt(self, row, col, text, timeout=5.0, fresh=None):
        # The console draws only the cells that change, so a text's bytes
        # need not come in one run: its place on the screen, drawn since the
        # last keys, says it is there (each question here is asked once).
        mark = getattr(self, "sent_mark", 0)
        self.wait_for(lambda: len(self.caller.raw) > mark
                      and self.caller.text_at(row, col, len(text)) == text,
                      timeout, "%r at row %d, column %d" % (text, row, col))


class ConsoleKeyboardTest(harness.DoorTestCase):
    """The sysop's keyboard on a UTF-8 terminal: each letter is one key, the
    CP437 letter a UTF-8 caller's would be."""

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)

    def test_a_local_order_typed_in_utf8_keeps_its_letters(self):
        door = LocalUtf8Door(self.scratch, args=("tallimar.cfg", "LOCAL"), caller_encoding="utf-8",
                             env={"LANG": "C.UTF-8", "LC_ALL": "", "LC_CTYPE": ""})
        self.addCleanup(door.close)
        door.start()
        order = Order(name="jane m\u00fcller", city="k\u00f6ln")
        caller = Caller(door)
        caller.ready("y")
        caller.card(order.card, order.visa_digits)
        caller.item(order.item, self.ex.items[0].list_line(1))
        caller.number(order.number, card_lengths(order))
        caller.expiry(order.month, order.year)
        door.wait_prompt(18, 5, NAME_Q)
        door.send(order.name.encode("utf-8") + b"\r")
        door.wait_for_at(6, 45, "JANE M\u00dcLLER")
        caller.phone(order.phone)
        for question, value in zip(ADDRESS_FIELDS, (order.street, order.city, order.state,
                                                    order.zip_code, order.country)):
            door.wait_prompt(18, 5, question)
            door.send(value.encode("utf-8") + b"\r")
        caller.review("y")
        caller.affirm("y")
        caller.process("p")
        self.assertEqual(door.wait_exit(), 0, door.describe())
        ledger = self.scratch.read("BBSTALLY.TLY")
        self.assertEqual(ledger, order.ledger_line(self.ex.config, self.ex.items))
        self.assertIn(b'"JANE M\x9aLLER"', ledger)
        self.assertIn(b'"K\x99LN"', ledger)
        notification = self.scratch.read("lastcall.tly")
        self.assertIn(b"\r\n       JANE M\x9aLLER\r\n", notification)
        self.assertIn(b"\r\n       K\x99LN, ", notification)

    def test_chat_letters_from_both_sides(self):
        """The sysop types ü in UTF-8 on the console, the caller in CP437;
        both screens show both."""
        door = self.door(console=True, env={"LANG": "C.UTF-8", "LC_ALL": "", "LC_CTYPE": ""})
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console(READY_Q.rstrip())
        door.console_send(b"\x1b[21~")  # F10
        door.wait_for_text("Sysop CHAT active")
        door.console_send("Gr\u00fc\u00dfe aus K\u00f6ln ")
        door.wait_for_text("Gr\u00fc\u00dfe aus K\u00f6ln")
        door.send("Sch\u00f6n, dass du da bist")  # sent as CP437
        door.wait_for_console("Sch\u00f6n, dass du da bist")
        door.wait_for_text("Sch\u00f6n, dass du da bist")
        self.assertTrue(door.console.ever_showed("Gr\u00fc\u00dfe aus K\u00f6ln"), door.describe())
        door.console_send(b"\x1b")
        door.wait_for_text("Sysop CHAT ended")
        door.wait_for_text("Press (ENTER) to Continue")
        door.send("\r")
        door.wait_for_at(19, 5, READY_Q)  # the screen as it was, put back
        door.send("n")
        self.assertEqual(door.wait_exit(), 0, door.describe())


class ConsoleWindowTest(harness.DoorTestCase):

    def at_ready(self, door):
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for(lambda: door.console.shows(READY_Q.rstrip()), what="the console's ready question")
        door.wait_in_its_wait("the door waiting for the caller's answer")

    def test_a_window_of_80_x_24_shows_the_callers_rows_and_a_status_row(self):
        door = self.door(console=True, console_rows=24)
        self.at_ready(door)
        console = door.console
        self.assertFalse(console.ever_showed("needs a window"), door.describe())
        self.assertEqual(console.rows()[:23], door.caller.rows()[:23])
        self.assertIn("Orvane CC Module", console.row(24))  # the status line's first row
        # The key help: its second row, with the toggles, takes the last row.
        door.console_send(HOME)
        door.wait_for(lambda: "F3=Print[" in console.row(24), what="the key help's second row")
        self.assertEqual(console.rows()[:23], door.caller.rows()[:23])
        door.console_send(HOME)
        door.wait_for(lambda: "Orvane CC Module" in console.row(24), what="the status line again")
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)

    def test_a_smaller_window_gets_the_notice(self):
        door = self.door(console=True, console_rows=23)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("The console needs a window of 80 x 24 (this one is 80 x 23).")
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)

    def test_no_color_draws_the_console_without_colour_codes(self):
        for no_color, coloured in (("1", False), ("", True)):
            with self.subTest(NO_COLOR=no_color):
                door = self.door(console=True, env={"NO_COLOR": no_color})
                self.at_ready(door)
                params = [m.group(1) for m in SGR.finditer(bytes(door.console.raw))]
                self.assertEqual(bool(colour_params(bytes(door.console.raw))), coloured,
                                 sorted(set(params)))
                if not coloured:
                    self.assertIn(b"0;7", params)  # the status bars in reverse video
                self.assertEqual(door.console.row(19)[4:4 + len(READY_Q)], READY_Q)
                # The caller's colours are the caller's.
                self.assertIn(b"\x1b[1;33;40m", bytes(door.caller.raw))
                door.send("n")
                self.assertEqual(door.wait_exit(), 0)

    def test_an_attached_console_follows_its_own_no_color(self):
        door = console_tools.SocketDoor(self.scratch)
        self.addCleanup(door.close)
        door.start()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for(lambda: os.path.exists(door.socket_path()), 3.0, "the console socket")
        for no_color, coloured in (("1", False), ("", True)):
            with self.subTest(NO_COLOR=no_color):
                env = door.attach_env()
                env["NO_COLOR"] = no_color
                a = console_tools.Attacher(env)
                door.attachers.append(a)
                door.wait_attached(a, "HOME=Help")
                door.wait_for(lambda: a.term.row(19)[4:4 + len(READY_Q)] == READY_Q, 5.0,
                              "the ready question on the attached console")
                self.assertEqual(a.term.row(19)[4:4 + len(READY_Q)], READY_Q)
                self.assertEqual(bool(colour_params(bytes(a.term.raw))), coloured)
                a.send(b"\x1d")  # Ctrl-]: detach
                door.wait_ended(a)
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)


def colour_params(raw):
    """The SGR parameters of `raw` that set a colour."""
    return [x for m in SGR.finditer(raw) for x in m.group(1).split(b";")
            if x and (30 <= int(x) <= 49 or 90 <= int(x) <= 107)]


if __name__ == "__main__":
    unittest.main()
