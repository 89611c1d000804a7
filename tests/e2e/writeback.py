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
