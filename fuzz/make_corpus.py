#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target, fuzz/corpus/<target>/, from the
example files (examples/ and examples/dropfiles/) and a few hand-made inputs.
Run from anywhere with /usr/bin/python3 after the examples change; the seeds
are rewritten in place and committed with them."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")
DROP = os.path.join(EXAMPLES, "dropfiles")
CORPUS = os.path.join(HERE, "corpus")

# Where one input holds several files (fuzz_door.h, kFileBreak).
FILE_BREAK = b"\n--8<-- next file --8<--\n"
PAUSE = b"<pause>"


def read(*parts):
    with open(os.path.join(*parts), "rb") as f:
        return f.read()


def line_end_variants(data):
    """The file as written, with LF ends, with CR ends, and cut in its middle."""
    lf = data.replace(b"\r\n", b"\n")
    return {"crlf": data, "lf": lf, "cr": lf.replace(b"\n", b"\r"), "cut": data[:len(data) // 2]}


def seeds():
    out = {}

    def drop(target, files):
        out[target] = {"example": FILE_BREAK.join(read(DROP, *f.split("/")) for f in files)}

    drop("pcboard_sys_fuzzer", ["pcboard/PCBOARD.SYS", "pcboard/PCBOARD.DAT", "pcboard/USERS"])
    drop("users_sys_fuzzer", ["userssys/USERS.SYS", "userssys/PCBOARD.SYS",
                              "userssys/PCBOARD.DAT", "userssys/USERS"])
    drop("userinfo_dat_fuzzer", ["userinfo/USERINFO.DAT", "userinfo/DOOR.SYS"])
    for target, path in (("door_sys_fuzzer", "doorsys/DOOR.SYS"),
                         ("callinfo_bbs_fuzzer", "callinfo/CALLINFO.BBS"),
                         ("chain_txt_fuzzer", "chain/CHAIN.TXT"),
                         ("dorinfo_def_fuzzer", "dorinfo/DORINFO1.DEF"),
                         ("sfdoors_dat_fuzzer", "sfdoors/SFDOORS.DAT"),
                         ("gtuser_bbs_fuzzer", "gtuser/GTUSER.BBS"),
                         ("tribbs_sys_fuzzer", "tribbs/TRIBBS.SYS"),
                         ("door32_sys_fuzzer", "door32/DOOR32.SYS")):
        out[target] = line_end_variants(read(DROP, *path.split("/")))
    out["door_sys_fuzzer"]["short-example"] = read(EXAMPLES, "DOOR.SYS")

    for target, name in (("config_fuzzer", "tallimar.cfg"), ("screens_fuzzer", "tallimar.scr"),
                         ("items_fuzzer", "subscrib.lst")):
        out[target] = line_end_variants(read(EXAMPLES, name))

    # DisplayText: six bytes of flags, colours and place, then a screen line.
    screen = read(EXAMPLES, "tallimar.scr").split(b"\r\n")
    out["display_fuzzer"] = {
        "line%02d" % i: bytes([0x0F, 14 + i % 2, i % 8, i % 24, 0, 0x48]) + line
        for i, line in enumerate(screen[:66:5])}
    out["display_fuzzer"]["modifiers"] = bytes([0x07, 15, 1, 5, 10, 0x4D]) + \
        b"*@dark@ %^blink^ %*{both}{ |lone `g`"

    # The conversion against its pass-by-pass form: flags, colours, a text.
    out["display_pairs_fuzzer"] = {
        "menu": b"\x01\x0f\x00{V{%*} \xaf}*@ VISA@",
        "nested": b"\x03\x0e\x04@a|b@c|*^d^%`e`%*~f~ lone {",
        "expired": b"\x01\x0f\x00%`EXPIRED`",
    }
    out["display_pairs_fuzzer"].update(
        {"line%02d" % i: bytes([1, 13, 0]) + line for i, line in enumerate(screen[:66:6])})

    # The console's interpreter: what the door sends, cut where 0xFE stands.
    out["console_fuzzer"] = {
        "screen": b"\x01\x1b[2J\x1b[1;1f\x1b[0;1;33;44mTitle\x1b[0m\r\n\x1b[10;30H\x1b[5;31m"
                  b"blink\x1b[K\xfe\x1b[23;1f" + b"x" * 85 + b"\x1b[3A\x1b[2B\x1b[4C\x1b[1D\x08\x07",
        "split": b"\x00\x1b[\xfe12;4\xfe0f\xfeok\x1b[0;\xfe1;37m\xc9\xcd\xbb\r\n",
        "csi-bounds": b"\x01\x1b[999;999H*\x1b[0;0H*\x1b[99A\x1b[99D\x1b[;H\x1b[=7h\x1b[s\x1b[u",
    }

    # GetInput: maxLen, time-out, flags, place, then the caller's bytes.
    out["input_fuzzer"] = {
        "typed": bytes([10, 2, 3, 19]) + b"hello\r" + PAUSE + b"abc\x08\x7fd\r",
        "escapes": bytes([40, 1, 2, 18]) + b"\x1b[A\x1b[B\x1b[15~\x1b[19~\x1b[21~\x1bOP" + PAUSE
                   + b"\x1b[6n\x1b[24;80Rok\r",
        "wrap": bytes([0, 0, 2, 1]) + b"word " * 40 + b"\r",
        "full": bytes([4, 2, 0, 5]) + b"123456789\r",
    }

    answers = [b"Y", b"V", b"16", b"1\r", b"4111111111111111", b"4111111111111111", b"1228",
               b"john q public\r", b"5551234567", b"12 main st\r", b"springfield\r", b"il\r",
               b"62704ab\r", b"usa\r", b"Y", b"Y", b"P"]
    hostile = list(answers)
    hostile[7] = b'jo"hn, "q"\x01\x1b[21~\r'
    hostile[9] = b'12 "main", st\x00\x07\n\r'
    hostile[13] = b'u"s"a\x1b[15~,\r'
    out["order_fuzzer"] = {
        "order": PAUSE + PAUSE.join(answers),
        "quotes-and-controls": PAUSE + PAUSE.join(hostile),
        "sysop-keys": PAUSE.join([b"\x1b[15~\x1b[19~\x1b[21~\x1b[A\x1b[B\x1b[C\x1b[D\x1bx\x1bn"
                                  b"\x00\x3f\x00\x42\x00\x44\x00\x48\x00\x50\x1b[H\x1bOH"] + answers),
        "abort": PAUSE + PAUSE.join([b"Y", b"M", b"1\r", b"a", b"Y"]),
        "quit": PAUSE + PAUSE.join([b"Y", b"Q"]),
    }
    # The age reader: the public test kit's files (their age part), after the
    # byte that chooses it; then a recipients file and an identity file.
    kit = os.path.join(HERE, "..", "tests", "seal", "testkit")
    age = {}
    for name in ("x25519", "x25519_multiple_recipients", "stanza_valid_characters",
                 "stream_empty_payload", "hmac_bad", "stream_bad_tag"):
        age[name] = b"\x00" + read(kit, name).split(b"\n\n", 1)[1]
    recipient = b"age1" + b"q" * 52 + b"qqqqqq"
    age["recipients"] = b"\x01# keys\r\n" + recipient + b"\n\n"
    age["identity"] = (b"\x02# created: 2026-12-24T00:00:00Z\n"
                       b"AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0\n")
    out["age_fuzzer"] = age
    # Ledgers as --seal-ledger reads them, after the byte that chooses where
    # the ledger is cut into two pieces: clear, masked and other lines.
    ledger = (b'"T","2995","4111111111111111","(555)123-0100","1228","ADA","1 MAIN ST",'
              b'"SPRINGFIELD","IL","62701","USA","12-22-2026"\r\n'
              b'"T","2995","411111******1111","(555)123-0100","1228","BO","2 MAIN ST",'
              b'"SPRINGFIELD","IL","62701","USA","12-22-2026"\r\n'
              b'not a ledger line 5500000000000004\r\n')
    out["ledger_fuzzer"] = {name: b"\x40" + data
                            for name, data in line_end_variants(ledger).items()}
    # Delivery command lines, as the delivery file gives them.
    out["command_words_fuzzer"] = {
        "plain": b"/usr/bin/mail -s 'An order' sysop@localhost",
        "escapes": b'notify --to "node $none" a\\ b\tc',
        "refused": b"mail sysop | tee log; echo `x`",
    }
    return out


def main():
    for target, files in seeds().items():
        folder = os.path.join(CORPUS, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
