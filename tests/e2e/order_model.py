"""What the door must show and write for an order, computed independently
from the files it is given (configuration, screens, item list) and from the
caller's answers."""

import os

import harness

CARD_MENU = {
    "V": (15, "V \xbb VISA"),
    "M": (16, "M \xbb MasterCard"),
    "A": (17, "A \xbb AmEx/Optima"),
    "J": (18, "J \xbb JCB Card"),
}
QUIT_LINE = (20, "Q \xbb Quit this process")
CARD_TYPES = {"V": "VISA", "M": "MasterCard", "A": "AmEx/Optima", "J": "JCB"}

READY_Q = "Do you have your Credit Card ready? "
CARD_Q = "Which Credit Card do you wish to use? "
VISA_Q = "Does your VISA # have 13 or 16 digits? "
NUMBER_Q1 = "Please enter your card number or A to abort:"
NUMBER_Q2 = "Please re-enter your card number to verify:"
EXPIRY_Q = "Please enter your expiration date (MM/YY):"
EXPIRED_Q = "Was your expiration date entered in error?"
NAME_Q = "Please enter your name as it appears on the card:"
PHONE_Q = "Please enter your Phone number in case of a problem:"
PHONE_MASK = "(XXX) XXX-XXXX"
STREET_Q = "Please enter your Street Address:"
CITY_Q = "Please enter your City:"
STATE_Q = "Please enter your State:"
ZIP_Q = "Please enter your Zip Code:"
COUNTRY_Q = "Please enter your Country:"
ADDRESS_FIELDS = (STREET_Q, CITY_Q, STATE_Q, ZIP_Q, COUNTRY_Q)
REVIEW_Q = "Is all the information above correct? "
BLOCK_Q = "Enter the number of the block you want to correct:"
AFFIRM_Q1 = "Do you understand that this charge will show up on"
RECORDED_LINE = "Your order has been recorded. Thank you!"
NOT_RECORDED_LINE = "Your order was NOT recorded. The sysop has been told."


def affirm_q2(bbs_name):
    """Row 19 of the affirmation: the board of configuration line 2."""
    return "your credit card as a charge from " + bbs_name + "?"


PROCESS_Q1 = "Do you want me to process this charge? Press P to"
PROCESS_Q2 = "process, C to make more changes, or A to abort."
ABORT_Q1 = "Do you really want abort this charge?"
ABORT_Q2 = "Press Y to abort, or N to return."


def read_lines(path):
    with open(path, "rb") as f:
        return [line.decode("cp437") for line in harness.dos_lines(f.read())]


class Config:
    """The configuration file: four framework lines, then the door settings."""

    def __init__(self, path):
        self.lines = read_lines(path)
        self.drop_file = self.lines[0].strip()
        self.bbs_name = self.lines[1].strip()
        self.sysop_first = self.lines[2].strip()
        self.sysop_last = self.lines[3].strip()
        settings = self.lines[4:4 + 23]
        self.offered = {key: settings[14 + i] == "Y" for i, key in enumerate("VMAJ")}
        self.ledger_tag = settings[22]


class Screens:
    """The three screens of tallimar.scr, each 22 lines."""

    def __init__(self, path):
        lines = read_lines(path)
        self.intro = lines[0:22]
        self.items = lines[22:44]
        self.form = lines[44:66]

    @staticmethod
    def rows(screen):
        """The 25 rows a screen text leaves on an 80-column terminal, each line
        centred in its row."""
        rows = []
        for line in screen:
            shown = harness.visible_text(line)
            col = harness.centred_column(shown)
            if col is None:
                col = 1
            rows.append((" " * (col - 1) + shown).ljust(80)[:80])
        while len(rows) < 25:
            rows.append(" " * 80)
        return rows


class Item:
    def __init__(self, lines):
        self.name = lines[0][:12].ljust(12)
        self.info = [text[:9].ljust(9) for text in lines[1:5]]
        self.price = lines[5][:7].rjust(7)

    def list_line(self, number):
        return " %d   %s  %s  %s  %s  %s  %s" % (number, self.name, *self.info, self.price)

    def ledger_amount(self):
        text = self.price.strip(" ")
        if text.startswith("$"):
            text = text[1:]
        if "." in text:
            text = text[:text.index(".")] + text[-2:]
        return text


def read_items(path):
    lines = read_lines(path)
    count = harness.numeric_value(lines[0])
    items = []
    for i in range(min(count, 10)):
        items.append(Item(lines[1 + 6 * i:7 + 6 * i]))
    return items


class Order:
    """The caller's answers, and what the door makes of them."""

    def __init__(self, card="V", visa_digits=16, item=1, number=("4111", "1111", "1111", "1111"),
                 month="12", year="28", name="john q public", phone=("555", "123", "4567"),
                 street="12 main st", city="springfield", state="il", zip_code="62704ab",
                 country="usa"):
        self.card = card
        self.visa_digits = visa_digits
        self.item = item
        self.number = tuple(number)
        self.month = month
        self.year = year
        self.name = name
        self.phone = tuple(phone)
        self.street = street
        self.city = city
        self.state = state
        self.zip_code = zip_code
        self.country = country

    def card_type(self):
        return CARD_TYPES[self.card.upper()]

    def card_number(self):
        return "-".join(self.number)

    def card_digits(self):
        return "".join(self.number)

    def expiry_text(self):
        return self.month + "/" + self.year

    def phone_text(self):
        return "(%s)%s-%s" % self.phone

    def ledger_line(self, config, items, date=harness.FAKE_DATE_TEXT):
        item = items[self.item - 1]
        fields = [config.ledger_tag, item.ledger_amount(), self.card_digits(), self.phone_text(),
                  self.month + self.year, self.name.upper(), self.street.upper(), self.city.upper(),
                  self.state.upper(), self.zip_code, self.country.upper(), date]
        # A double quote inside a field would end the quoted field early.
        fields = [f.replace('"', "'") for f in fields]
        return (",".join('"%s"' % f for f in fields) + "\r\n").encode("cp437")

    def notification_lines(self, config, items, clock, date=harness.FAKE_DATE_TEXT):
        """The 19 lines of lastcall.tly; line 18 (the credit line) is None,
        since its text is the door's own."""
        item = items[self.item - 1]
        return [
            "",
            config.sysop_first + ", you've had an order through the Tallimar Door.",
            "",
            "       " + self.name.upper(),
            "       " + self.street.upper(),
            "       " + self.city.upper() + ", " + self.state.upper() + " " + self.zip_code,
            "       " + self.country.upper(),
            "",
            "             Phone Number: " + self.phone_text(),
            "      Time & Date Ordered: " + clock + " " + date,
            "     Item Ordered & Price: " + item.name + " " + item.price,
            "  Card Used, Number & Exp: " + self.card_type() + " " + self.card_number() + " "
            + self.expiry_text(),
            "",
            "  They have affirmed that they understand the charge will show up",
            "           on their credit card as being from " + config.bbs_name + ".",
            "",
            "This notification message was automatically generated by Tallimar v 4.0a",
            None,
            "",
        ]


class Examples:
    """The example files as the door reads them from a scratch directory."""

    def __init__(self, directory):
        self.config = Config(os.path.join(directory, "tallimar.cfg"))
        self.screens = Screens(os.path.join(directory, "tallimar.scr"))
        self.items = read_items(os.path.join(directory, "subscrib.lst"))
