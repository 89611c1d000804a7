"""More of how callers type: a month of one digit, a phone with its country
code, an answer longer than its field, one backspace after a full group, an
order typed ahead at the review, a key typed before a closing notice, the
lines of a re-ask, and the sysop's chat with a console that goes away or
types in the same instant as the caller."""

import os
import time
import unittest

import console_tools
import harness
from caller import Caller
from order_model import (AFFIRM_Q1, CARD_Q, CITY_Q, COUNTRY_Q, EXPIRY_Q, NAME_Q, NUMBER_Q1,
                         NUMBER_Q2, PHONE_Q, PROCESS_Q1, READY_Q, RECORDED_LINE, REVIEW_Q, STATE_Q,
                         STREET_Q, VISA_Q, ZIP_Q, Examples, Order)

NUMBER_Q1_HEAD = "Please enter your card number or "
PROCESS_Q1_HEAD = "Do you want me to process this charge? Press "
CANNOT_GO_ON = "The door cannot go on; the sysop has been told."
F10 = b"\x1b[21~"
LONG_STREET = "1234 North Springfield Avenue Apartment 56B"  # 44 characters

# One value of each field, typed as people type it. Each way must give the
# same form and ledger line as the order's own value, with every question
# asked once.
WAYS = [
    ("month", "1/29"),
    ("month", "1 29\r"),
    ("month", "1\r29"),
    ("month", "01/29"),
    ("month", "0129"),
    ("phone", "+1 217 555 0101\r"),
    ("phone", "1-217-555-0101\r"),
    ("phone", "1 (217) 555-0101\r"),
    ("phone", "(217) 555-0101\r"),
    ("street", LONG_STREET + "\r"),
]


def shown_since(door, mark, text):
    return bytes(door.caller.raw[mark:]).count(text.encode("cp437"))


class TypingHabitsTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.ex = Examples(self.scratch.path)

    def to_number(self, door):
        caller = Caller(door)
        caller.ready("y")
        caller.card("v", 16)
        caller.item(1, self.ex.items[0].list_line(1))
        return caller

    def type_field(self, door, field, keys, order):
        """Types one field the way of the case, or the order's own value."""
        question = {"month": EXPIRY_Q, "phone": PHONE_Q, "street": STREET_Q}[field]
        door.wait_prompt(18, 5, question)
        if field == "month" and keys is None:
            keys = order.month + order.year
        elif field == "phone" and keys is None:
            keys = "".join(order.phone)
        elif field == "street" and keys is None:
            keys = order.street + "\r"
        mark = len(door.caller.raw)
        door.send(keys)
        return mark

    def test_each_way_of_typing_a_value_gives_the_same_order(self):
        street = LONG_STREET[:40]
        for field, keys in WAYS:
            with self.subTest(field=field, keys=keys):
                order = Order(month="01", year="29", phone=("217", "555", "0101"), street=street)
                door = self.door()
                caller = self.to_number(door)
                caller.number(order.number, (4, 4, 4, 4))
                start = len(door.caller.raw)
                self.type_field(door, "month", keys if field == "month" else None, order)
                caller.name(order.name)
                self.type_field(door, "phone", keys if field == "phone" else None, order)
                mark = self.type_field(door, "street", keys if field == "street" else None, order)
                # The street's question waits for its own answer: nothing of
                # the phone or of a long street reaches the city.
                door.wait_prompt(18, 5, CITY_Q)
                door.wait_in_its_wait("the door waiting for the city")
                self.assertEqual(door.caller.cursor(), (19, 5), door.describe())
                self.assertEqual(door.caller.text_at(9, 50, 31), street.upper()[:31], door.describe())
                if field == "street":
                    self.assertEqual(bytes(door.caller.raw[mark:]).count(b"\a"), 1)
                door.send(order.city + "\r")
                for question, value in ((STATE_Q, order.state), (ZIP_Q, order.zip_code),
                                        (COUNTRY_Q, order.country)):
                    door.wait_prompt(18, 5, question)
                    door.send(value + "\r")
                door.wait_prompt(18, 5, REVIEW_Q)
                for question in (EXPIRY_Q, NAME_Q, PHONE_Q, STREET_Q, CITY_Q, STATE_Q):
                    self.assertEqual(shown_since(door, start, question), 1, question)
                self.assertEqual(door.caller.text_at(13, 26, 5), "01/29")
                self.assertEqual(door.caller.text_at(7, 61, 13), "(217)555-0101")
                caller.review("y")
                caller.affirm("y")
                caller.process("p")
                self.assertEqual(door.wait_exit(), 0, door.describe())
                self.assertEqual(self.scratch.read("BBSTALLY.TLY"),
                                 order.ledger_line(self.ex.config, self.ex.items))
                self.scratch.remove("BBSTALLY.TLY")
                self.scratch.remove("lastcall.tly")
                door.close()

    def test_one_backspace_after_eight_digits_takes_the_eighth(self):
        door = self.door()
        self.to_number(door)
        door.wait_prompt(18, 5, NUMBER_Q1, fresh=NUMBER_Q1_HEAD)
        door.send("41111112\x7f")
        door.wait_for(lambda: door.caller.cursor() == (20, 14)
                      and door.caller.text_at(20, 6, 10) == "4111-111 -",
                      what="the cursor after the seventh digit, the eighth gone")
        door.send("3" + "22223333")
        door.wait_prompt(18, 5, NUMBER_Q2)
        door.send("4111111322223333")
        door.wait_prompt(18, 5, EXPIRY_Q)
        self.assertEqual(door.caller.text_at(13, 5, 19), "4111-1113-2222-3333")
        door.hang_up()
        door.wait_exit()

    def test_an_order_typed_ahead_at_the_review_waits_for_its_questions(self):
        door = self.door()
        caller = Caller(door)
        caller.through_review(Order(), self.ex)
        door.wait_prompt(18, 5, REVIEW_Q)
        door.send("y y p")
        # The affirmation is shown and waits: the keys typed before it are gone.
        door.wait_prompt(18, 5, AFFIRM_Q1)
        door.wait_for_cursor(20, 5)
        door.send("y")
        door.wait_prompt(18, 5, PROCESS_Q1, fresh=PROCESS_Q1_HEAD)
        door.wait_for_cursor(20, 5)
        self.assertFalse(self.scratch.exists("BBSTALLY.TLY"))
        self.assertEqual(shown_since(door, 0, AFFIRM_Q1), 1)
        door.send("p")
        door.wait_for_text(RECORDED_LINE)
        self.assertEqual(door.wait_exit(), 0, door.describe())
        self.assertTrue(self.scratch.exists("BBSTALLY.TLY"))

    def test_a_key_typed_before_the_fatal_notice_does_not_end_it(self):
        """As a board passes on the Enter of its menu: typed before the door
        has said anything, it ends none of the pauses after the notice; a
        key typed once the notice is there does."""
        self.scratch.set_config_line(1, "/nonexistent-board/node1/DOOR.SYS")
        log = self.scratch.file("debug.log")
        door = self.door(end_hold=False, env={"GATEWRIGHT_DEBUG_LOG": log})
        door.send("\r")
        door.wait_for_text(CANNOT_GO_ON, 10.0)
        # A short while with the notice up: an Enter taken would end it at once.
        deadline = time.monotonic() + 0.3
        while time.monotonic() < deadline:
            door.pump(deadline - time.monotonic())
        self.assertIsNone(door.exit_code, "the Enter typed before ended the notice\n"
                          + door.describe())
        sent = time.monotonic()
        door.send("x")
        self.assertEqual(door.wait_exit(10.0), 1, door.describe())
        self.assertLess(door.ended - sent, harness.scaled(0.5))
        with open(log, encoding="utf-8", errors="replace") as f:
            self.assertIn("ms by the caller's key", f.read())

    def test_the_re_asks_that_were_silent_say_why(self):
        cases = [
            ("VISA length", lambda door: self.visa_length(door, "15"), "Please type 13 or 16."),
            ("empty phone part", lambda door: self.phone(door, "\r555\r0101"),
             "Please type the phone number."),
            ("digits past the mask", lambda door: self.phone(door, "+44 20 7946 0958\r"),
             "The phone number has more digits than (XXX) XXX-XXXX."),
        ]
        for name, walk, line in cases:
            with self.subTest(name):
                door = self.door()
                walk(door)
                door.wait_for_at(21, 5, line)
                door.hang_up()
                door.wait_exit()
                door.close()

    def visa_length(self, door, answer):
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.send("y")
        door.wait_prompt(19, 5, CARD_Q)
        door.send("v")
        door.wait_prompt(19, 5, VISA_Q)
        door.send(answer)

    def phone(self, door, keys):
        caller = self.to_number(door)
        order = Order()
        caller.number(order.number, (4, 4, 4, 4))
        caller.expiry(order.month, order.year)
        caller.name(order.name)
        door.wait_prompt(18, 5, PHONE_Q)
        door.send(keys)
        door.wait_prompt(18, 5, PHONE_Q)  # asked again


class ChatTest(harness.DoorTestCase):

    def chat(self):
        door = console_tools.SocketDoor(self.scratch)
        self.addCleanup(door.close)
        door.start()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for(lambda: os.path.exists(door.socket_path()), 3.0, "the console socket")
        a = door.attach()
        door.wait_attached(a, "HOME=Help")
        a.send(F10)
        door.wait_for_text("Sysop CHAT active")
        return door, a

    def test_a_detach_ends_the_chat_as_esc_does(self):
        for how in ("Ctrl-]", "the attach program killed"):
            with self.subTest(how):
                door, a = self.chat()
                door.send("anyone there?")
                door.wait_attached(a, "anyone there?")
                if how == "Ctrl-]":
                    a.send(console_tools.DETACH_KEY)
                else:
                    a.close()
                door.wait_for_text("Sysop CHAT ended")
                door.wait_for_text("Press (ENTER) to Continue")
                self.assertIsNone(door.exit_code)
                door.send("\r")
                door.send("n")  # the ready question, back on the screen
                self.assertEqual(door.wait_exit(), 0, door.describe())
                door.close()

    def test_keys_of_both_sides_in_one_instant_are_all_shown(self):
        door, a = self.chat()
        shown = ""
        for caller_key, sysop_key in zip("abcdef", "uvwxyz"):
            os.write(door.caller.master, caller_key.encode())
            a.send(sysop_key)
            shown += caller_key + sysop_key
            door.wait_for(lambda: sorted(door.caller.row(3).strip()) == sorted(shown),
                          what="both keys on the caller's chat line: " + shown)
        a.send(b"\x1b")
        door.wait_for_text("Sysop CHAT ended")


if __name__ == "__main__":
    unittest.main()
