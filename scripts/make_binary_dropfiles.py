#!/usr/bin/python3
"""Writes the binary example drop files of examples/dropfiles/.

pcboard/   PCBOARD.SYS (128 bytes), PCBOARD.DAT and the users file USERS
userssys/  USERS.SYS (258 bytes) with the PCBOARD.SYS, PCBOARD.DAT and
           USERS beside it

The caller is JOHN Q PUBLIC, record 1 of the users file, on a remote call on
port 1 at 38400 with 60 minutes left. Line 29 of each PCBOARD.DAT names the
users file by a path relative to the directory the door runs in (the one
holding tallimar.scr); a sysop who keeps the door elsewhere changes that line.

Run from anywhere with /usr/bin/python3; the files are rewritten in place.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "dropfiles")


def text(value, width, pad=b" "):
    """`value` left-aligned in `width` bytes, padded and cut."""
    raw = value.encode("cp437")[:width]
    return raw + pad * (width - len(raw))


def put(record, offset, data):
    record[offset:offset + len(data)] = data


def pcboard_sys():
    r = bytearray(b" " * 128)
    put(r, 0, b"-1")            # display on
    put(r, 2, b" 0")            # printer on
    put(r, 4, b" 0")            # page bell on
    put(r, 6, b" 0")            # caller alarm on
    put(r, 8, b" ")             # sysop next
    put(r, 9, b"-1")            # error-corrected
    put(r, 11, b"Y")            # graphics
    put(r, 12, b"A")            # node chat status
    put(r, 13, text("38400", 5))  # port (DTE) speed
    put(r, 18, text("38400", 5))  # connect speed
    put(r, 23, struct.pack("<h", 1))  # users record number
    put(r, 25, text("JOHN", 15))
    put(r, 40, text("SECRET", 12))
    put(r, 52, struct.pack("<h", 9 * 60 + 5))  # log-on minute
    put(r, 54, struct.pack("<h", 0))           # minutes used
    put(r, 56, b"09:05")
    put(r, 61, struct.pack("<h", 60))  # minutes allowed
    put(r, 63, struct.pack("<h", 1024))  # kilobytes allowed
    put(r, 65, b"0")                   # conference
    put(r, 80, text("", 4))            # language extension
    put(r, 84, text("JOHN Q PUBLIC", 25))
    put(r, 109, struct.pack("<h", 60))  # minutes left
    put(r, 111, bytes([1]))             # node
    put(r, 125, b"1")                   # port digit
    return bytes(r)


def users_record():
    r = bytearray(b" " * 400)  # bytes the door does not read stay blank
    put(r, 25, text("SPRINGFIELD, IL", 24))
    put(r, 61, text("217-555-0199", 13))
    put(r, 74, text("217-555-0100", 13))
    put(r, 87, b"260101")   # last call, YYMMDD
    put(r, 98, b"N")        # expert
    put(r, 99, b"Z")        # protocol
    put(r, 101, b"251231")  # last file scan
    put(r, 107, bytes([20]))              # security
    put(r, 108, struct.pack("<h", 42))    # times on
    put(r, 110, bytes([24]))              # page length
    put(r, 111, struct.pack("<h", 5))     # uploads
    put(r, 113, struct.pack("<h", 9))     # downloads
    put(r, 123, text("EXAMPLE CALLER", 30))
    put(r, 185, b"271231")  # expiration
    return bytes(r)


def users_sys():
    r = bytearray(258)
    put(r, 40, text("JOHN Q PUBLIC", 26, b"\0"))
    put(r, 66, text("SPRINGFIELD, IL", 25, b"\0"))
    put(r, 91, text("SECRET", 13, b"\0"))
    put(r, 104, text("217-555-0199", 14, b"\0"))
    put(r, 118, text("217-555-0100", 14, b"\0"))
    put(r, 134, text("09:05", 6))
    put(r, 140, bytes([0]))              # expert off
    put(r, 141, b"Z")
    put(r, 145, struct.pack("<h", 20))   # security
    put(r, 147, struct.pack("<h", 42))   # times on
    put(r, 149, bytes([24]))             # page length
    put(r, 150, struct.pack("<hh", 5, 9))  # uploads, downloads
    put(r, 154, struct.pack("<i", 0))
    put(r, 158, text("EXAMPLE CALLER", 31, b"\0"))
    put(r, 226, struct.pack("<h", 0))
    put(r, 254, struct.pack("<i", 0))    # messages left
    return bytes(r)


def pcboard_dat(users_path):
    lines = ["*** PCBoard configuration (example: only line 29 is read) ***"]
    lines += ["" for _ in range(27)]
    lines.append(users_path)
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def write(folder, name, data):
    path = os.path.join(ROOT, folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    for folder in ("pcboard", "userssys"):
        write(folder, "PCBOARD.SYS", pcboard_sys())
        write(folder, "PCBOARD.DAT", pcboard_dat("dropfiles/%s/USERS" % folder))
        write(folder, "USERS", users_record())
    write("userssys", "USERS.SYS", users_sys())


if __name__ == "__main__":
    main()
