"""A caller places orders through the real door in FOSSIL mode, with the
example configuration, screens, item list and DOOR.SYS."""

import os
import re
import stat
import unittest

import harness
import writeback
from caller import Caller, card_lengths
from harness import overlay
from order_model import (CARD_MENU, CARD_Q, EXPIRED_Q, NUMBER_Q1, PHONE_Q, QUIT_LINE, READY_Q,
                         REVIEW_Q, Examples, Order, Screens)


class FormModel:
    """The order form as the caller must see it: the form screen with each
    value drawn at its place."""

    def __init__(self, examples):
        self.rows = Screens.rows(examples.screens.form)
        self.examples = examples

    def draw(self, row, col, text):
        overlay(self.rows, row, col, text)

    def draw_all(self, order, redrawn_city=True):
        """Every value as the form step draws it (State and Zip one column
        further right than while they are typed)."""
        item = self.examples.items[order.item - 1]
        city = order.city.upper()
        self.draw(10, 15, order.card_type())
        self.draw(6, 45, order.name.upper())
        self.draw(7, 61, order.phone_text())
        self.draw(14, 49, item.name)
        self.draw(14, 63, item.price)
        self.draw(13, 5, order.card_number())
        self.draw(13, 26, order.expiry_text())
        self.draw(9, 50, order.street.upper())
        self.draw(10, 50, city + ", ")
        self.draw(10, len(city) + 53, order.state.upper())
        self.draw(10, len(city) + 56, order.zip_code)
        self.draw(11, 50, order.country.upper())

    def draw_typed(self, order):
        """The values as the steps draw them while the caller types them."""
        city = order.city.upper()
        self.draw(13, 5, order.card_number())
        self.draw(13, 26, order.expiry_text())
        self.draw(6, 45, order.name.upper())
        self.draw(7, 61, order.phone_text())
        self.draw(9, 50, order.street.upper())
        self.draw(10, 50, city + ", ")
        self.draw(10, len(city) + 52, order.state.upper())
        self.draw(10, len(city) + 55, order.zip_code)
        self.draw(11, 50, order.country.upper())


class OrderTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)
        self.door_sys_before = self.scratch.read("DOOR.SYS")

    def assertRowsOnceDrawn(self, door, expected, rows, what, cursor=None):
        """Waits until the rows (and the cursor, when given) are what the door
        draws there, then compares each row, naming the first that differs."""
        rows = list(rows)
        door.wait_for(lambda: all(door.caller.row(n) == expected[n - 1] for n in rows)
                      and (cursor is None or door.caller.cursor() == cursor),
                      what=what + " drawn whole")
        self.assertRows(door, expected, rows, what)

    def assertRows(self, door, expected, rows, what):
        for n in rows:
            self.assertEqual(door.caller.row(n), expected[n - 1],
                             "%s, row %d\n%s" % (what, n, door.describe()))

    def assertRecorded(self, door, order):
        """One ledger line, the 19-line notification and DOOR.SYS written back."""
        first, last = door.fake_now_window()
        ledger = self.scratch.read("BBSTALLY.TLY")
        self.assertEqual(ledger, order.ledger_line(self.ex.config, self.ex.items))

        data = self.scratch.read("lastcall.tly")
        self.assertTrue(data.endswith(b"\r\n"), data)
        lines = data.decode("cp437").split("\r\n")[:-1]
        self.assertEqual(len(lines), 19, data)
        clocks = harness.clock_texts(first, last)
        clock = lines[9][27:35]
        self.assertIn(clock, clocks, "time ordered outside the door's run")
        expected = order.notification_lines(self.ex.config, self.ex.items, clock)
        self.assertTrue(lines[17].strip(), "the credit line is empty")
        self.assertNotIn("\r", lines[17])
        expected[17] = lines[17]
        self.assertEqual(lines, expected)

        for name in ("BBSTALLY.TLY", "lastcall.tly"):
            mode = stat.S_IMODE(os.stat(self.scratch.file(name)).st_mode)
            self.assertEqual(mode, 0o600, "%s holds card data: mode %o" % (name, mode))

        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(self.door_sys_before).decode("cp437"))

    def assertNothingRecorded(self):
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))
        self.assertFalse(self.scratch.exists("lastcall.tly"))

    # -- the screens ---------------------------------------------------------

    def test_welcome_screen_card_menu_and_item_list_at_their_places(self):
        door = self.door()
        caller = Caller(door)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        expected = Screens.rows(self.ex.screens.intro)
        for key, (row, text) in CARD_MENU.items():
            if self.ex.config.offered[key]:
                overlay(expected, row, 51, text)
        overlay(expected, 19, 5, READY_Q)
        self.assertRowsOnceDrawn(door, expected, range(1, 23), "welcome screen",
                                 cursor=(19, 5 + len(READY_Q)))
        self.assertEqual(door.caller.cursor(), (19, 5 + len(READY_Q)))
        # The key letter of a menu line is yellow, its name cyan.
        v = door.caller.cell(15, 51)
        self.assertEqual((v.fg, v.bold), ("brown", True))
        self.assertEqual(door.caller.cell(15, 55).fg, "cyan")

        door.send("y")
        door.wait_prompt(19, 5, CARD_Q)
        overlay(expected, QUIT_LINE[0], 51, QUIT_LINE[1])
        overlay(expected, 19, 5, CARD_Q)
        self.assertRowsOnceDrawn(door, expected, range(1, 23), "card question",
                                 cursor=(19, 5 + len(CARD_Q)))

        caller.card("v", 16)
        items = self.ex.items
        door.wait_prompt(8, 6, items[0].list_line(1))
        expected = Screens.rows(self.ex.screens.items)
        for i, item in enumerate(items, 1):
            overlay(expected, 7 + i, 6, item.list_line(i))
        overlay(expected, 19, 71, "  ")
        self.assertRowsOnceDrawn(door, expected, range(1, 23), "item list", cursor=(19, 71))
        self.assertEqual(door.caller.cursor(), (19, 71))

        # A number outside the list is asked again; "02" is taken at once.
        door.send("9\r")
        mark = door.sent_mark
        door.wait_for(lambda: b"9" in door.caller.raw[mark:] and door.caller.cursor() == (19, 71)
                      and door.caller.text_at(19, 71, 2) == "  ",
                      what="the number 9 shown, wiped and the item asked again")
        door.send("02")
        door.wait_prompt(18, 5, NUMBER_Q1, fresh="Please enter your card number or ")
        form = FormModel(self.ex)
        form.draw(10, 15, "VISA")
        form.draw(14, 49, items[1].name)
        form.draw(14, 63, items[1].price)
        self.assertRowsOnceDrawn(door, form.rows, range(1, 18), "order form")
        door.send("a\r")
        self.assertEqual(door.wait_exit(), 0)
        self.assertNothingRecorded()

    def test_caller_without_ansi_gets_no_positioning(self):
        """No answer to the ANSI question under a drop file that says NG: plain
        text, the DOOR.SYS written back as it came."""
        ng = self.door_sys_before.replace(b"\r\nGR\r\n", b"\r\nNG\r\n", 1)
        self.assertNotEqual(ng, self.door_sys_before)
        self.scratch.write("DOOR.SYS", ng)
        door = self.door(answer_cpr=False)
        door.wait_for_text(READY_Q.rstrip(), timeout=10.0)
        self.assertGreater(door.caller.cpr_requests, 0)
        raw = bytes(door.caller.raw)
        # A screen starts with a form feed; the lines come as plain text.
        self.assertIn(b"\x0cT A L L I M A R\r\n", raw.replace(b"\x0c\r\n", b"\x0c"))
        self.assertIn(b"V \xaf VISA\r\n", raw)
        self.assertIsNone(re.search(rb"\x1b\[\d+;\d+[fH]", bytes(door.caller.raw)),
                          "a caller without ANSI got cursor positioning")
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(ng).decode("cp437"))

    def test_unanswered_question_under_a_drop_file_that_says_graphics_gets_ansi(self):
        """A relay that drops the terminal's answer (a board's standard I/O)
        leaves the caller the drop file says has graphics (GR) the ANSI screens."""
        self.assertIn(b"\r\nGR\r\n", self.door_sys_before)
        door = self.door(answer_cpr=False)
        door.wait_for_text(READY_Q.rstrip(), timeout=10.0)
        self.assertEqual(door.caller.cpr_requests, 1)
        self.assertIsNotNone(re.search(rb"\x1b\[\d+;\d+[fH]", bytes(door.caller.raw)),
                             "a caller with graphics got plain text")
        door.send("n")
        self.assertEqual(door.wait_exit(), 0)

    # -- whole orders --------------------------------------------------------

    def test_whole_order_is_recorded_once_and_door_sys_written_back(self):
        order = Order(month="12", year="28")
        door = self.door()
        caller = Caller(door)
        caller.ready("y")
        caller.card("v", 16)
        caller.item(order.item, self.ex.items[0].list_line(1))
        caller.number(order.number, card_lengths(order))
        # An expired date first: the mark blinks in the date's place until
        # the date is typed again.
        caller.expiry("12", "25")
        door.wait_prompt(18, 5, EXPIRED_Q)
        self.assertEqual(door.caller.text_at(13, 26, 7), "EXPIRED")
        mark = door.caller.cell(13, 26)
        self.assertEqual((mark.fg, mark.bold), ("green", True))
        # pyte keeps no blink attribute: the bright green is sent again with
        # the attribute digit 5.
        self.assertIn(b"\x1b[1;32;40m\x1b[5;32;40mEXPIRED", bytes(door.caller.raw))
        caller.expired("y")
        caller.expiry(order.month, order.year)
        caller.name(order.name)
        caller.phone(order.phone)
        caller.address(order.street, order.city, order.state, order.zip_code, order.country)
        # Any other key is shown (and wiped again) and the question stays.
        caller.review("x")
        mark = door.sent_mark
        door.wait_for(lambda: b"X" in door.caller.raw[mark:] and door.caller.cursor() == (19, 5),
                      what="the answer X shown and the question asked again")
        door.wait_for_at(18, 5, REVIEW_Q)
        self.assertEqual(door.caller.text_at(18, 5, len(REVIEW_Q)), REVIEW_Q)
        door.send("y")
        caller.affirm("y")

        form = FormModel(self.ex)
        item = self.ex.items[0]
        form.draw(10, 15, "VISA")
        form.draw(14, 49, item.name)
        form.draw(14, 63, item.price)
        form.draw(13, 26, "EXPIRED")
        form.draw(13, 26, " " * 7)
        form.draw_typed(order)
        self.assertRows(door, form.rows, range(1, 18), "filled order form")
        self.assertEqual(door.caller.text_at(10, 50, 23), "SPRINGFIELD, IL 62704ab")

        caller.process("p")
        self.assertEqual(door.wait_exit(), 0)
        self.assertRecorded(door, order)

    def test_second_order_adds_a_ledger_line_and_replaces_the_notification(self):
        earlier = b'"CORVANTH","2995","4000000000000002","(555)000-0000","0130","A","B","C","D","E","F","01-01-2026"\r\n'
        self.scratch.write("BBSTALLY.TLY", earlier)
        self.scratch.write("lastcall.tly", b"an older notification\r\n" * 30)
        os.chmod(self.scratch.file("BBSTALLY.TLY"), 0o644)
        order = Order(card="m", number=("5500", "0000", "0000", "0004"), month="01", year="27",
                      name='pat "the cat" o\'neil', item=4)
        door = self.door()
        caller = Caller(door)
        caller.ready("Y")
        caller.card("M")
        caller.item(order.item, self.ex.items[0].list_line(1))
        caller.number(order.number, card_lengths(order))
        caller.expiry(order.month, order.year)
        caller.name(order.name)
        caller.phone(order.phone)
        caller.address(order.street, order.city, order.state, order.zip_code, order.country)
        caller.review("Y")
        caller.affirm("Y")
        caller.process("P")
        self.assertEqual(door.wait_exit(), 0)
        ledger = self.scratch.read("BBSTALLY.TLY")
        self.assertTrue(ledger.startswith(earlier))
        self.assertEqual(ledger[len(earlier):], order.ledger_line(self.ex.config, self.ex.items))
        self.assertIn(b'"PAT \'THE CAT\' O\'NEIL"', ledger)
        self.assertRecordedNotificationOnly(door, order)

    def assertRecordedNotificationOnly(self, door, order):
        data = self.scratch.read("lastcall.tly")
        self.assertNotIn(b"older", data)
        lines = data.decode("cp437").split("\r\n")
        self.assertEqual(len(lines), 20)
        self.assertEqual(lines[3], "       " + order.name.upper())
        self.assertEqual(lines[11], "  Card Used, Number & Exp: MasterCard 5500-0000-0000-0004 01/27")

    # -- corrections ---------------------------------------------------------

    def run_correction(self, block, enter_block, changed, redrawn):
        """Places the standard order, corrects one block at the review, checks
        the form when the review comes back, and processes the order."""
        order = Order()
        door = self.door()
        caller = Caller(door)
        caller.through_review(order, self.ex)
        caller.review("n")
        caller.block(block)
        enter_block(caller, door)
        door.wait_prompt(18, 5, REVIEW_Q)

        form = FormModel(self.ex)
        if redrawn:
            form.draw_all(changed)
        else:
            item = self.ex.items[order.item - 1]
            form.draw(10, 15, order.card_type())
            form.draw(14, 49, item.name)
            form.draw(14, 63, item.price)
            form.draw_typed(order)
            clear_changed_places(form, order, changed, block)
            form.draw_typed(changed)
        self.assertRowsOnceDrawn(door, form.rows, range(1, 18),
                                 "form after correcting block %d" % block)

        caller.review("y")
        caller.affirm("y")
        if block == 3:
            # "C" asks the review again; the order goes on from there.
            caller.process("c")
            caller.review("y")
            caller.affirm("y")
        caller.process("p")
        self.assertEqual(door.wait_exit(), 0)
        self.assertRecorded(door, changed)

    def test_correction_of_each_block(self):
        base = Order()
        cases = [
            (1, lambda c, d: (c.ready("y", first=False), c.card("a")),
             Order(card="A"), True),
            (2, lambda c, d: (c.number(("4222", "22", "2222", "2222"), (4, 4, 4, 4)),
                              c.expiry("01", "30")),
             Order(number=("4222", "22", "2222", "2222"), month="01", year="30"), False),
            (3, lambda c, d: (c.name("jane roe"), c.phone(("555", "987", "6543"))),
             Order(name="jane roe", phone=("555", "987", "6543")), False),
            (4, lambda c, d: c.address("9 elm rd", "rome", "ny", "10001", "italy"),
             Order(street="9 elm rd", city="rome", state="ny", zip_code="10001", country="italy"),
             False),
            (5, lambda c, d: c.item(3, self.ex.items[0].list_line(1)), Order(item=3), True),
        ]
        for block, enter, changed, redrawn in cases:
            with self.subTest(block=block):
                self.assertEqual(base.card_digits(), "4111111111111111")
                self.run_correction(block, enter, changed, redrawn)
                self.scratch.remove("BBSTALLY.TLY")
                self.scratch.remove("lastcall.tly")
                self.scratch.write("DOOR.SYS", self.door_sys_before)

    # -- ends without an order -----------------------------------------------

    def test_abort_confirmed_records_nothing_and_ends_at_once(self):
        order = Order()
        door = self.door()
        caller = Caller(door)
        caller.through_review(order, self.ex)
        caller.review("y")
        caller.affirm("y")
        caller.process("a")
        caller.abort("n")
        caller.process("a")
        caller.abort("y")
        self.assertEqual(door.wait_exit(), 0)
        self.assertNothingRecorded()
        self.assertEqual(self.scratch.read("DOOR.SYS"), self.door_sys_before)

    def test_phone_typed_with_its_dashes(self):
        """A caller types the number as it is written: the dashes are passed
        over, and the street answer holds only the street."""
        class WithDashes(Caller):
            def phone(inner, parts):
                door.wait_prompt(18, 5, PHONE_Q)
                door.send("-".join(parts))

        order = Order()
        door = self.door()
        caller = WithDashes(door)
        caller.through_review(order, self.ex)
        self.assertEqual(door.caller.text_at(7, 61, 13), "(555)123-4567")
        self.assertEqual(door.caller.text_at(9, 50, len(order.street) + 1),
                         order.street.upper() + " ")
        caller.review("y")
        caller.affirm("y")
        caller.process("p")
        self.assertEqual(door.wait_exit(), 0)
        self.assertRecorded(door, order)

    def test_expired_date_not_in_error_ends_at_once(self):
        door = self.door()
        caller = Caller(door)
        caller.ready("y")
        caller.card("j")
        caller.item(1, self.ex.items[0].list_line(1))
        caller.number(("3528", "0000", "0000", "0000"), (4, 4, 4, 4))
        caller.expiry("13", "28")  # a month above 12 counts as expired
        door.wait_prompt(18, 5, EXPIRED_Q)
        self.assertEqual(door.caller.text_at(13, 26, 7), "EXPIRED")
        caller.expired("n")
        self.assertEqual(door.wait_exit(), 0)
        self.assertNothingRecorded()
        self.assertEqual(self.scratch.read("DOOR.SYS"), self.door_sys_before)
        self.assertEqual(self.scratch.listing(), sorted(
            harness.EXAMPLE_FILES + (".door-stderr",)))


def clear_changed_places(form, old, new, block):
    """A correction clears each old value's place over the old value's length
    before it draws the new one, so no rest of a longer value stays."""
    city = old.city.upper()
    places = {
        2: [(13, 5, old.card_number()), (13, 26, " " * 7)],
        3: [(6, 45, old.name.upper()), (7, 61, old.phone_text())],
        4: [(9, 50, old.street.upper()), (10, 50, city + ", "),
            (10, len(city) + 52, old.state.upper()), (10, len(city) + 55, old.zip_code),
            (11, 50, old.country.upper())],
    }[block]
    for row, col, text in places:
        form.draw(row, col, " " * len(text))


if __name__ == "__main__":
    unittest.main()
