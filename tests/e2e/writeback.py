"""The bytes a drop file must hold after the door wrote it back, computed from
the file the BBS wrote and the time the caller has left.

Each function reads the lines as the door's reader does (trimmed, missing
lines empty, numbers by their numeric value) and writes them as the writer
must (CR LF line ends, numbers in decimal, flags as Y or N). A number that
does not fit its field is kept as the text that was read."""

import harness

INT16 = (-32768, 32767)
INT32 = (-2147483648, 2147483647)


def read_text_lines(data, count):
    lines = [line.decode("cp437").strip(" ") for line in harness.dos_lines(data)[:count]]
    return lines + [""] * (count - len(lines))


def number(text, field=INT16):
    """A numeric line written back: its value, or the text as read when the
    value does not fit the field."""
    value = harness.numeric_value(text)
    if field[0] <= value <= field[1]:
        return str(value)
    return text


def yes_no(flag):
    return "Y" if flag else "N"


def encode(lines):
    return harness.crlf([line.encode("cp437") for line in lines])


def time_left(at_entry, minutes_in_door=0, adjust=0):
    left = at_entry - adjust - minutes_in_door
    return left if left >= 1 else 0


def door_sys(data, minutes_in_door=0, clock_hhmm="12:00"):
    r = read_text_lines(data, 52)
    line = lambda n: r[n - 1]
    date = line(17)
    last_call = date[0:2] + "-" + date[3:5] + "-" + date[-2:] if date else "--"
    logon = line(44) or clock_hhmm
    at_entry = max(INT16[0], min(INT16[1], harness.numeric_value(line(19))))
    out = [
        line(1), line(2), number(line(3)), number(line(4)), line(5),
        yes_no(line(6) == "Y"), yes_no(line(7) == "Y"), yes_no(line(8) == "Y"), yes_no(line(9) == "Y"),
        line(10), line(11), line(12), line(13), line(14),
        number(line(15), INT32), number(line(16)), last_call, line(18),
        str(time_left(at_entry, minutes_in_door)),
        line(20), number(line(21)), line(22), line(23), line(24).lstrip(" "), line(25),
        number(line(26)), line(27), number(line(28), INT32), number(line(29), INT32),
        number(line(30), INT32), number(line(31), INT32), line(32),
    ]
    if not line(33):
        return encode(out)
    out.append(line(33))
    if not line(34):
        return encode(out)
    out.append(line(34))
    out += [
        line(35), line(36), line(37), yes_no(line(38) == "Y"), line(39), line(40),
        number(line(41)), number(line(42)), line(43), logon, line(45), number(line(46)),
        number(line(47), INT32), number(line(48), INT32), number(line(49), INT32), line(50),
        number(line(51)), number(line(52)),
    ]
    return encode(out)


def logon_minute(text):
    """Minute of the day of an HH:MM text: its first two and last two characters."""
    return harness.numeric_value(text[:2]) * 60 + harness.numeric_value(text[-2:])


def minutes_used(logon, now_minute):
    used = now_minute - logon
    return used + 1440 if used < 0 else used


def first_name(first, user_name):
    """The first name after start-up: the file's, else the name's first word."""
    if not first and " " in user_name:
        return user_name[:user_name.index(" ")]
    return first


def port_number(text):
    """The port of a port line: after "COM" (in any case), else the whole line."""
    if text[:3].upper() == "COM":
        return harness.numeric_value(text[3:])
    return harness.numeric_value(text)


CALLINFO_SPEEDS = {"0": "2400", "1": "300", "2": "1200", "3": "9600", "4": "19200", "5": "LOCAL"}


def callinfo_bbs(data, minutes_in_door=0, now_minute=720):
    r = read_text_lines(data, 36)
    line = lambda n: r[n - 1]
    baud = CALLINFO_SPEEDS.get(line(2), line(2))
    if line(28).upper() == "LOCAL":
        baud = "LOCAL"
    if not 1 <= port_number(line(29)) <= 15:
        baud = "LOCAL"
    code = {v: k for k, v in CALLINFO_SPEEDS.items()}.get(baud, baud)
    logon = line(11)[:5].strip(" ")
    node = harness.numeric_value(line(35)) if line(35) else 1
    node = node if node > 0 else 1
    at_entry = harness.numeric_value(line(5))
    out = [
        line(1), code, line(3), number(line(4), INT32), str(time_left(at_entry, minutes_in_door)),
        line(6), line(7), number(line(8)), str(minutes_used(logon_minute(logon), now_minute)),
        line(10), line(11), line(12), number(line(13), INT32), number(line(14), INT32),
        number(line(15), INT32), number(line(16), INT32), line(17), line(18), line(19), line(20),
        line(21), number(line(22)), number(line(23)), line(24), number(line(25), INT32),
        number(line(26), INT32), line(27), line(28), line(29), line(30), line(31), line(32),
        line(33), line(34), str(node), line(36),
    ]
    return encode(out)


def userinfo_dat(data, minutes_in_door=0):
    r = read_text_lines(data, 19)
    line = lambda n: r[n - 1]
    out = [
        line(1), line(2), line(3), line(4), yes_no(line(5) == "Y"), line(6), line(7),
        str(time_left(harness.numeric_value(line(8)), minutes_in_door)), line(9),
        number(line(10)), number(line(11)), line(12), number(line(13)), line(14), line(15),
        line(16), number(line(17), INT32), number(line(18), INT32), line(19),
    ]
    return encode(out)


def blank_led(value):
    return (" %d" % value) if value >= 0 else str(value)


def dorinfo_def(data, minutes_in_door=0, local_mode=False):
    r = read_text_lines(data, 13)
    line = lambda n: r[n - 1]
    out = [
        line(1), line(2), line(3), "COM0" if local_mode else line(4), line(5), line(6), line(7),
        line(8), line(9), line(10), blank_led(harness.numeric_value(line(11))),
        blank_led(time_left(harness.numeric_value(line(12)), minutes_in_door)),
    ]
    if line(13):
        out.append(line(13))
    return encode(out)


def sfdoors_dat(data, minutes_in_door=0):
    r = read_text_lines(data, 33)
    line = lambda n: r[n - 1]
    baud = line(5) if harness.numeric_value(line(5)) != 0 else "LOCAL"
    out = [
        number(line(1)), line(2), line(3), first_name(line(4), line(2)),
        "0" if baud == "LOCAL" else baud, number(line(6)),
        str(time_left(harness.numeric_value(line(7)), minutes_in_door)),
        number(line(8), INT32), line(9), line(10), number(line(11), INT32),
        number(line(12), INT32), number(line(13), INT32), number(line(14)),
        number(line(15), INT32), number(line(16), INT32), line(17), line(18), line(19),
        line(20), "TRUE" if line(21).upper() == "TRUE" else "FALSE", line(22), line(23),
        number(line(24)), number(line(25), INT32), number(line(26), INT32),
        number(line(27), INT32), number(line(28), INT32), number(line(29), INT32),
        number(line(30), INT32), line(31), line(32),
    ]
    if line(33):
        out.append(line(33))
    return encode(out)


def tribbs_sys(data, minutes_in_door=0, ansi=True):
    """TRIBBS.SYS lines are taken as read, except lines 5, 6, 16 and 18."""
    raw = [line.decode("cp437") for line in harness.dos_lines(data)[:18]]
    raw += [""] * (18 - len(raw))
    line = lambda n: raw[n - 1]
    baud = "LOCAL" if line(13) == "0" else line(13)
    dte = baud if line(14) == "0" else line(14)
    out = [
        number(line(1)), line(2), line(3), number(line(4), INT32), line(5).strip(" "),
        yes_no(ansi or line(6).strip(" ") == "Y"),
        str(time_left(harness.numeric_value(line(7)), minutes_in_door)),
        line(8), line(9), line(10), number(line(11)), number(line(12)),
        "0" if baud == "LOCAL" else baud, "0" if dte == "LOCAL" else dte, line(15),
        yes_no(line(16).strip(" ") == "Y"), line(17), line(18).strip(" "),
    ]
    return encode(out)
