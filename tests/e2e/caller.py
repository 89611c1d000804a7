"""A caller who answers the door's questions: waits for each question at its
place, then types the answer as a person would (Enter after a text, and after
a field of fixed length only when the answer is shorter than the field)."""

from order_model import (ADDRESS_FIELDS, AFFIRM_Q1, BLOCK_Q, CARD_Q, EXPIRED_Q, EXPIRY_Q,
                         NAME_Q, NUMBER_Q1, NUMBER_Q2, PHONE_Q, PROCESS_Q1, READY_Q, REVIEW_Q,
                         VISA_Q, ABORT_Q1)

FIRST_SCREEN_TIMEOUT = 10.0  # start-up waits two seconds for the terminal's answer


def typed(text, length):
    """The keys for an answer of fixed length: the text, and Enter when it
    does not fill the field."""
    return text if len(text) >= length else text + "\r"


def entered(text):
    """The keys for a free-text answer (a name, an address line): it ends
    only with Enter, however long."""
    return text + "\r"


class Caller:
    def __init__(self, door):
        self.door = door

    def ready(self, answer="Y", first=True):
        self.door.wait_prompt(19, 5, READY_Q, FIRST_SCREEN_TIMEOUT if first else 5.0)
        self.door.send(answer)

    def card(self, key, visa_digits=16):
        self.door.wait_prompt(19, 5, CARD_Q)
        self.door.send(key)
        if key.upper() == "V":
            self.door.wait_prompt(19, 5, VISA_Q)
            self.door.send(str(visa_digits))

    def item(self, number, list_line):
        self.door.wait_prompt(8, 6, list_line)
        self.door.send(typed(str(number), 2))

    def number(self, groups, lengths, verify=None):
        for question, fresh, entry in ((NUMBER_Q1, "Please enter your card number or ", groups),
                                       (NUMBER_Q2, None, verify or groups)):
            self.door.wait_prompt(18, 5, question, fresh=fresh)
            self.door.send("".join(typed(g, n) for g, n in zip(entry, lengths)))

    def expiry(self, month, year):
        self.door.wait_prompt(18, 5, EXPIRY_Q)
        self.door.send(typed(month, 2) + typed(year, 2))

    def expired(self, answer):
        self.door.wait_prompt(18, 5, EXPIRED_Q)
        self.door.send(answer)

    def name(self, name):
        self.door.wait_prompt(18, 5, NAME_Q)
        self.door.send(entered(name))

    def phone(self, parts):
        self.door.wait_prompt(18, 5, PHONE_Q)
        self.door.send("".join(typed(p, n) for p, n in zip(parts, (3, 3, 4))))

    def address(self, street, city, state, zip_code, country):
        for question, value in zip(ADDRESS_FIELDS, (street, city, state, zip_code, country)):
            self.door.wait_prompt(18, 5, question)
            self.door.send(entered(value))

    def review(self, answer):
        self.door.wait_prompt(18, 5, REVIEW_Q)
        self.door.send(answer)

    def block(self, number):
        self.door.wait_prompt(18, 5, BLOCK_Q)
        self.door.send(str(number))

    def affirm(self, answer="Y"):
        self.door.wait_prompt(18, 5, AFFIRM_Q1)
        self.door.send(answer)

    def wait_process(self):
        self.door.wait_prompt(18, 5, PROCESS_Q1, fresh="Do you want me to process this charge? Press ")

    def process(self, answer):
        self.wait_process()
        self.door.send(answer)

    def to_process_question(self, order, examples):
        """Places the order up to the process question, reviewed and affirmed."""
        self.through_review(order, examples)
        self.review("Y")
        self.affirm("Y")
        self.wait_process()

    def abort(self, answer):
        self.door.wait_prompt(18, 5, ABORT_Q1)
        self.door.send(answer)

    def through_review(self, order, examples):
        """Places the order from the first question up to the review question."""
        items = examples.items
        self.ready("Y")
        self.card(order.card, order.visa_digits)
        self.item(order.item, items[0].list_line(1))
        self.number(order.number, card_lengths(order))
        self.expiry(order.month, order.year)
        self.name(order.name)
        self.phone(order.phone)
        self.address(order.street, order.city, order.state, order.zip_code, order.country)


def card_lengths(order):
    key = order.card.upper()
    if key == "V":
        return (4, 3, 3, 3) if order.visa_digits == 13 else (4, 4, 4, 4)
    if key == "A":
        return (4, 6, 5)
    return (4, 4, 4, 4)
