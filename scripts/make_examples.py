#!/usr/bin/python3
"""Writes the example files of examples/ with CR LF line ends.

tallimar.scr holds three screens of 22 lines. The door centres every screen
line, so a line whose labels must stand at fixed columns is padded to exactly
79 columns (a line of 77 to 79 visible columns starts in column 1; 80 would
wrap). Column counts below are of the visible text, after the colour codes.
"""
import os
import sys

CODES = "@^|{}~`"
WIDTH = 79
HLINE = "\xc4"  # single horizontal line of the PC character set
DLINE = "\xcd"  # double horizontal line


def visible(text):
    """The text as shown: every paired code character removed."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c in CODES and text.find(c, i + 1) >= 0:
            j = text.find(c, i + 1)
            out.append(text[i + 1:j])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def place(*parts):
    """A line with each (column, text) starting at its visible column."""
    line, shown = "", 0
    for col, text in parts:
        if col - 1 < shown:
            sys.exit(f"overlap at column {col}: {text!r}")
        line += " " * (col - 1 - shown) + text
        shown = col - 1 + len(visible(text))
    if shown > WIDTH:
        sys.exit(f"line too long ({shown}): {line!r}")
    return line + " " * (WIDTH - shown)


def ending(col, text):
    """A label whose visible text ends in column `col`."""
    return (col - len(visible(text)) + 1, text)


def rule(char=HLINE, width=70):
    return char * width


def screen(rows):
    if len(rows) != 22:
        sys.exit(f"a screen needs 22 lines, not {len(rows)}")
    for r in rows:
        if len(visible(r)) > WIDTH:
            sys.exit(f"line wider than {WIDTH}: {r!r}")
    return rows


WELCOME = screen([
    "",
    "}T A L L I M A R}",
    "credit-card order desk",
    rule(DLINE),
    "",
    "Welcome! This door takes your order for a membership or a service",
    "of this board and charges it to your credit card.",
    "",
    "Have these at hand: the card itself, its expiration date, and the",
    "name, phone number and address under which the card is issued.",
    "",
    "Before anything is recorded you see the whole order and can correct it.",
    "",
    rule(),
    place(ending(48, "{Cards accepted here:{")),
    "",
    "",
    "",
    "",
    "",
    rule(),
    "Type your answer at the prompt; Enter ends a shorter answer.",
])

ITEMS = screen([
    "",
    "}Choose what you want to order}",
    rule(DLINE),
    "Every item is listed with its terms and its price.",
    "",
    place((6, "{No.{"), (11, "{Item{"), (25, "{Term{"), (36, "{Time/day{"),
          (47, "{Downloads{"), (58, "{Extras{"), ending(75, "{Price{")),
    place((6, HLINE * 70)),
    "", "", "", "", "", "", "", "", "", "",
    "",
    place(ending(69, "Enter the number of your choice:")),
    "",
    rule(),
    "Type the item's number; a one-digit number ends with Enter.",
])

FORM = screen([
    "",
    "}Your order}",
    rule(DLINE),
    "Check every value below. The numbers in brackets name the blocks",
    "that you can enter again when you are asked whether all is correct.",
    place(ending(43, "[{3{] Name on the card:")),
    place(ending(59, "Phone:")),
    "",
    place(ending(48, "[{4{] Street:")),
    place((5, "[{1{] Card:"), ending(48, "City, State, Zip:")),
    place(ending(48, "Country:")),
    place((5, "[{2{] Card number"), (26, "Expires")),
    "",
    place(ending(47, "[{5{] Item and price:")),
    "",
    rule(),
    "",
    "",
    "",
    "",
    rule(),
    "Nothing is recorded until you choose to process the order.",
])

CONFIG = [
    "DOOR.SYS",      # the drop file, here in the door's own directory
    "Corvanth BBS",  # the board's name
    "Mara",          # sysop's first name
    "Quill",         # sysop's last name
] + [f"door setting {n}: not used" for n in range(1, 15)] + [
    "Y",  # 15 VISA offered
    "Y",  # 16 MasterCard offered
    "Y",  # 17 AmEx/Optima offered
    "Y",  # 18 JCB offered
] + [f"door setting {n}: not used" for n in range(19, 23)] + [
    "CORVANTH",  # 23 ledger tag, first field of every ledger line
]

ITEM_LIST = ["4"] + [
    "Bronze", "1 month", "60 min", "2 MB", "-", "$5.00",
    "Silver", "6 months", "90 min", "5 MB", "Chat", "$25.00",
    "Gold", "1 year", "120 min", "10 MB", "Chat+Mail", "$45.00",
    "Lifetime", "for good", "180 min", "20 MB", "All", "$120.00",
]

DOOR_SYS = [
    "COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y",
    "ALEX TESTER", "TEST CITY, XX", "555-0100", "555-0101", "NOTREAL",
    "100", "12", "12/01/26", "3600", "60", "GR", "24", "N", "1", "1",
    "12/31/29", "1", "Z", "0", "0", "0", "9999", "01/01/80",
    "C:\\BBS\\MAIN\\", "C:\\BBS\\GEN\\", "MARA QUILL", "ALEX", "00:00", "Y", "Y", "Y",
    "7", "0", "12/01/26", "12:00", "11:30", "32767", "0", "0", "0",
    "A caller for trying the door", "0", "0",
]


def write(directory, name, lines, expected=None):
    if expected is not None and len(lines) != expected:
        sys.exit(f"{name}: {len(lines)} lines, {expected} expected")
    data = "".join(line + "\r\n" for line in lines)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data.encode("latin-1"))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples")
    os.makedirs(out, exist_ok=True)
    write(out, "tallimar.cfg", CONFIG, 27)
    write(out, "tallimar.scr", WELCOME + ITEMS + FORM, 66)
    write(out, "subscrib.lst", ITEM_LIST, 1 + 6 * int(ITEM_LIST[0]))
    write(out, "DOOR.SYS", DOOR_SYS, 52)


if __name__ == "__main__":
    main()
