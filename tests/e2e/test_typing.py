"""Callers who type as people type today: Enter after every answer, the card
number as it is printed on the card or pasted whole, the date as its question
shows it, a line saying why a number is refused, backspace back into the
group before, and letters outside ASCII in the name."""

import itertools
import unittest

import harness
from caller import Caller
from harness import Door
from order_model import (CARD_Q, EXPIRY_Q, NAME_Q, NUMBER_Q1, NUMBER_Q2, PHONE_Q, READY_Q,
                         STREET_Q, VISA_Q, Examples, Order, Screens)

NUMBER_Q1_HEAD = "Please enter your card number or "
LIGHT_RED = ("red", True)

# A card of each layout: its key, the VISA length, and a number it takes.
CARDS = [
    ("VISA 16", "v", 16, ("4111", "1111", "1111", "1111")),
    ("VISA 13", "v", 13, ("4222", "222", "222", "222")),
    ("AmEx", "a", 16, ("3782", "822463", "10005")),
]
# One entry of the number from its groups; typed key by key, or pasted in one go.
NUMBER_FORMS = [
    ("digits and Enter", lambda groups: "".join(groups) + "\r", True),
    ("with blanks", lambda groups: " ".join(groups), True),
    ("with dashes and Enter", lambda groups: "-".join(groups) + "\r", True),
    ("pasted whole", lambda groups: " ".join(groups) + "\r", False),
]
EXPIRY_FORMS = ["12/29", "12/29\r", "1229"]
PHONE_FORMS = ["(217) 555-0101\r", "217.555.0101"]


def type_keys(door, keys):
    """Types `keys` one at a time, each once the door has answered the one
    before (or shortly, for a key that has no echo). The next question may
    come before the last key (an Enter): what the door sends counts as sent
    after the answer's first key."""
    mark = len(door.caller.raw)
    for key in keys:
        door.send(key)
        door.pump(0.05)
    door.sent_mark = mark


def asked_once(door, text):
    """`text` was sent once since the caller's last keys."""
    return bytes(door.caller.raw[door.sent_mark:]).count(text.encode("cp437")) == 1


class TypingTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)

    def to_number(self, door, key, visa_digits=16):
        caller = Caller(door)
        caller.ready("y")
        caller.card(key, visa_digits)
        caller.item(1, self.ex.items[0].list_line(1))
        return caller

    def finish_order(self, door, caller, order):
        """From the street to the processed order; the ledger and the
        notification it left, taken away for the next order."""
        caller.address(order.street, order.city, order.state, order.zip_code, order.country)
        caller.review("y")
        caller.affirm("y")
        caller.process("p")
        self.assertEqual(door.wait_exit(), 0)
        files = self.scratch.read("BBSTALLY.TLY"), self.scratch.read("lastcall.tly")
        self.scratch.remove("BBSTALLY.TLY")
        self.scratch.remove("lastcall.tly")
        return files

    def assertWaitsAt(self, door, row, col, question, answer_at=None):
        """The question is on the screen once since the caller's last keys,
        its answer not begun: the cursor at `answer_at`, by default right
        after the question."""
        door.wait_prompt(row, col, question)
        door.wait_in_its_wait("the door waiting for the answer to %r" % question)
        self.assertTrue(asked_once(door, question), "%r asked again\n%s"
                        % (question, door.describe()))
        self.assertEqual(door.caller.cursor(), answer_at or (row, col + len(question)),
                         door.describe())

    def test_numbers_dates_and_phones_as_people_type_them(self):
        rows = list(itertools.product(CARDS, NUMBER_FORMS))
        for i, ((card, key, visa, groups), (form, entry, typed)) in enumerate(rows):
            expiry = EXPIRY_FORMS[i % len(EXPIRY_FORMS)]
            phone = PHONE_FORMS[i % len(PHONE_FORMS)]
            with self.subTest(card=card, number=form, expiry=expiry, phone=phone):
                order = Order(card=key.upper(), visa_digits=visa, number=groups, month="12",
                              year="29", phone=("217", "555", "0101"))
                door = self.door()
                caller = self.to_number(door, key, visa)
                door.wait_prompt(18, 5, NUMBER_Q1, fresh=NUMBER_Q1_HEAD)
                start = len(door.caller.raw)
                for question in (NUMBER_Q2, EXPIRY_Q):
                    (type_keys if typed else Door.send)(door, entry(groups))
                    door.wait_prompt(18, 5, question)
                self.assertNotIn(NUMBER_Q1_HEAD.encode(), door.caller.raw[start:],
                                "the number was refused\n" + door.describe())
                self.assertEqual(door.caller.text_at(13, 5, 19), order.card_number().ljust(19))
                type_keys(door, expiry)
                self.assertWaitsAt(door, 18, 5, NAME_Q, answer_at=(20, 5))
                self.assertEqual(door.caller.text_at(13, 26, 5), "12/29")
                caller.name(order.name)
                door.wait_prompt(18, 5, PHONE_Q)
                type_keys(door, phone)
                self.assertWaitsAt(door, 18, 5, STREET_Q, answer_at=(19, 5))
                self.assertEqual(door.caller.text_at(7, 61, 13), "(217)555-0101")
                ledger, _ = self.finish_order(door, caller, order)
                self.assertEqual(ledger, order.ledger_line(self.ex.config, self.ex.items))

    def test_enter_after_every_answer_answers_nothing_else(self):
        """"y" Enter at the ready question: the Enter belongs to the "y", and
        the card question waits for its own answer; so on for every one-key
        and full answer."""
        door = self.door()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("y\r")
        self.assertWaitsAt(door, 19, 5, CARD_Q)
        door.send("v\r")
        self.assertWaitsAt(door, 19, 5, VISA_Q)
        door.send("16\r")
        door.wait_prompt(8, 6, self.ex.items[0].list_line(1))
        door.wait_in_its_wait("the door waiting for the item's number")
        self.assertEqual(door.caller.cursor(), (19, 71), door.describe())
        door.send("1\r")
        door.wait_prompt(18, 5, NUMBER_Q1, fresh=NUMBER_Q1_HEAD)
        door.send("a\r")
        self.assertEqual(door.wait_exit(), 0)
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))

    def test_a_refused_number_says_why_until_the_next_entry_is_in(self):
        refusals = {
            "v": [("\r\r\r\r", "\r\r\r\r", "Please type the card number."),
                  ("4111111111111111", "4111111111111112",
                   "The two entries do not match. Please type the number again."),
                  ("5111111111111111", "5111111111111111", "A VISA number starts with 4.")],
            "m": [("4111111111111111", "4111111111111111", "A MasterCard number starts with 5.")],
            "a": [("351111111111111", "351111111111111",
                   "An AmEx/Optima number starts with 34 or 37.")],
            "j": [("3611111111111111", "3611111111111111", "A JCB number starts with 35.")],
        }
        form_row_21 = Screens.rows(self.ex.screens.form)[20]
        for key, cases in refusals.items():
            door = self.door()
            self.to_number(door, key)
            for first, second, line in cases:
                with self.subTest(card=key, line=line):
                    door.wait_prompt(18, 5, NUMBER_Q1, fresh=NUMBER_Q1_HEAD)
                    door.send(first)
                    door.wait_prompt(18, 5, NUMBER_Q2)
                    door.send(second)
                    door.wait_prompt(18, 5, NUMBER_Q1, fresh=NUMBER_Q1_HEAD)
                    door.wait_for_at(21, 5, line)
                    self.assertEqual(door.caller.row(21), (" " * 4 + line).ljust(80))
                    cell = door.caller.cell(21, 5)
                    self.assertEqual((cell.fg, cell.bold), LIGHT_RED)
            # The line stays while the number is typed again and goes once that
            # entry is in: the form's own row comes back.
            door.send("378282246310005" if key == "a" else "4111111111111111")
            door.wait_prompt(18, 5, NUMBER_Q2)
            door.wait_for(lambda: door.caller.row(21) == form_row_21, what="the form's row 21")
            door.send("a\r")
            self.assertEqual(door.wait_exit(), 0)

    def test_backspace_in_an_empty_group_goes_back_into_the_group_before(self):
        door = self.door()
        self.to_number(door, "v")
        door.wait_prompt(18, 5, NUMBER_Q1, fresh=NUMBER_Q1_HEAD)
        # Two full groups, then back from the empty third: each backspace
        # takes one digit, the first the second group's last, the fifth the
        # first group's last.
        door.send("41111111" + "\x7f" * 5)
        door.wait_for(lambda: door.caller.cursor() == (20, 9)
                      and door.caller.text_at(20, 6, 10) == "411 -    -",
                      what="the cursor after 411 in the first group")
        door.send("2222233334444")
        door.wait_prompt(18, 5, NUMBER_Q2)
        door.send("4112222233334444")
        door.wait_prompt(18, 5, EXPIRY_Q)
        self.assertEqual(door.caller.text_at(13, 5, 19), "4112-2222-3333-4444")
        door.hang_up()
        door.wait_exit()

    def test_letters_the_code_page_has_reach_form_ledger_and_notification(self):
        for encoding in ("utf-8", "cp437"):
            with self.subTest(caller=encoding):
                order = Order(name="M\u00fcller")
                door = self.door(caller_encoding=encoding)
                caller = self.to_number(door, "v")
                caller.number(order.number, (4, 4, 4, 4))
                caller.expiry(order.month, order.year)
                door.wait_prompt(18, 5, NAME_Q)
                door.send(order.name.encode(encoding) + b"\r")
                door.wait_for_at(6, 45, "M\u00dcLLER")
                caller.phone(order.phone)
                ledger, notification = self.finish_order(door, caller, order)
                self.assertEqual(ledger, order.ledger_line(self.ex.config, self.ex.items))
                self.assertIn(b'"M\x9aLLER"', ledger)
                self.assertIn(b"\r\n       M\x9aLLER\r\n", notification)


if __name__ == "__main__":
    unittest.main()
