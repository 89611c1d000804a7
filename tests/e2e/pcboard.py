"""The bytes PCBOARD.SYS (and USERS.SYS) must hold after the write-back,
computed from the files PCBoard wrote: the door changes the fields it owns
inside each record and keeps every other byte, also those after the record."""

import os
import struct

import harness
import writeback

NOW_MINUTE = 12 * 60  # the pinned clock


def int16(data, offset):
    return struct.unpack_from("<h", data, offset)[0]


def put_int16(buf, offset, value):
    struct.pack_into("<H", buf, offset, value & 0xFFFF)


def put_int32(buf, offset, value):
    struct.pack_into("<I", buf, offset, value & 0xFFFFFFFF)


def put_text(buf, offset, width, text):
    buf[offset:offset + width] = text.encode("cp437")[:width].ljust(width, b" ")


def flag_text(field):
    return "-1" if field == b"-1" else " 0"


def text(data, offset, width):
    return data[offset:offset + width].decode("cp437")


def pcboard_sys_record(data, with_language=True):
    """The 128-byte record after the write-back, and the bytes after it."""
    buf = bytearray(data[:128])
    for offset in (0, 2, 4, 6):
        put_text(buf, offset, 2, flag_text(data[offset:offset + 2]))
    put_text(buf, 8, 1, text(data, 8, 1).strip(" "))
    put_text(buf, 11, 1, "Y" if data[11:12] == b"Y" else "N")
    put_int16(buf, 54, writeback.minutes_used(int16(data, 52), NOW_MINUTE))
    put_int16(buf, 63, int16(data, 63))
    if with_language:
        put_text(buf, 80, 4, text(data, 80, 4).strip(" "))
    put_int16(buf, 109, writeback.time_left(int16(data, 109)))
    return bytes(buf) + data[128:]


def users_record(users, number, fields):
    """The users file with record `number` holding the door's fields."""
    start = (number - 1) * 400
    buf = bytearray(users[start:start + 400])
    put_text(buf, 25, 24, fields["city"])
    put_text(buf, 61, 13, fields["business_phone"])
    put_text(buf, 74, 13, fields["home_phone"])
    last = fields["last_call"]
    put_text(buf, 87, 6, last[-2:] + last[:2] + last[3:5])
    buf[98:99] = fields["expert"][:1].encode("cp437").ljust(1, b" ")
    buf[99:100] = fields["protocol"][:1].encode("cp437").ljust(1, b" ")
    put_text(buf, 101, 6, fields["file_scan"])
    buf[107] = max(0, min(255, fields["security"]))
    put_int16(buf, 108, fields["times_on"])
    buf[110] = max(0, min(255, fields["page_length"]))
    put_int16(buf, 111, fields["uploads"])
    put_int16(buf, 113, fields["downloads"])
    put_text(buf, 123, 30, fields["comment"])
    put_text(buf, 185, 6, fields["expiration"])
    return users[:start] + bytes(buf) + users[start + 400:]


def users_fields(users, number):
    rec = users[(number - 1) * 400:number * 400]
    last = text(rec, 87, 6).strip(" ")
    return {
        "city": text(rec, 25, 24).strip(" "),
        "business_phone": text(rec, 61, 13).strip(" "),
        "home_phone": text(rec, 74, 13).strip(" "),
        "last_call": last[2:4] + "-" + last[4:6] + "-" + last[0:2],
        "expert": text(rec, 98, 1),
        "protocol": text(rec, 99, 1),
        "file_scan": text(rec, 101, 6),
        "security": rec[107],
        "times_on": int16(rec, 108),
        "page_length": rec[110],
        "uploads": int16(rec, 111),
        "downloads": int16(rec, 113),
        "comment": text(rec, 123, 30),
        "expiration": text(rec, 185, 6),
    }


def day_number(yymmdd):
    """The day number of a YYMMDD date, as its low 16 bits."""
    year = harness.numeric_value(yymmdd[0:2]) + 1900
    month = harness.numeric_value(yymmdd[2:4])
    day = harness.numeric_value(yymmdd[4:6])
    offsets = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]
    value = (year - 1900) * 36525 // 100 + day
    if 1 <= month <= 12:
        value += offsets[month - 1]
    return value & 0xFFFF


def users_path(root, drop_rel):
    """The users file named on line 29 of PCBOARD.DAT beside the drop file."""
    dat = os.path.join(root, os.path.dirname(drop_rel), "PCBOARD.DAT")
    with open(dat, "rb") as f:
        line = harness.dos_lines(f.read())[28].decode("cp437").strip()
    return os.path.relpath(os.path.join(root, line.replace("\\", "/")), root)


def users_sys_fields(data):
    clean = lambda off, width: text(data, off, width).replace("\0", " ").strip(" ")
    return {
        "city": clean(66, 25),
        "business_phone": clean(104, 14),
        "home_phone": clean(118, 14),
        "expert": "Y" if data[140] == 1 else "N",
        "protocol": text(data, 141, 1),
        "security": int16(data, 145),
        "times_on": int16(data, 147),
        "page_length": data[149],
        "uploads": int16(data, 150),
        "downloads": int16(data, 152),
        "comment": clean(158, 31),
    }


def expected_files(root, drop_rel, kind, before):
    """Every file the write-back changes, with the bytes it must hold."""
    here = os.path.dirname(drop_rel)
    pcb_rel = os.path.join(here, "PCBOARD.SYS") if kind == "USERS.SYS" else drop_rel
    pcb = before[pcb_rel]
    number = int16(pcb, 23)
    users_rel = users_path(root, drop_rel)
    users = before[users_rel]
    fields = users_fields(users, number)
    out = {}
    if kind == "PCBOARD.SYS":
        out[pcb_rel] = pcboard_sys_record(pcb, with_language=True)
    else:
        header = before[drop_rel]
        fields.update(users_sys_fields(header))
        out[pcb_rel] = pcboard_sys_record(pcb, with_language=False)
        buf = bytearray(header[:258])
        buf[39] = 1
        put_text(buf, 134, 6, "12:00")
        put_int16(buf, 220, int16(header, 220))
        expiration = fields["expiration"]
        put_int16(buf, 222, day_number(expiration) if expiration.strip() else 0)
        put_int32(buf, 250, int16(header, 250))
        put_int32(buf, 254, int16(header, 254))
        out[drop_rel] = bytes(buf) + header[258:]
    out[users_rel] = users_record(users, number, fields)
    return out
