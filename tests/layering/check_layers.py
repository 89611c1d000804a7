#!/usr/bin/env python3
"""The rooms' layering, checked on the includes of every file under src/.

Each rule names a room and what it must never reach, directly or through the
headers it includes (so a header of a lower room that pulls in a higher one
is caught where it is used):
  - src/text/ includes nothing of the door outside src/text/;
  - src/platform/ reaches nothing above it (only platform/ and text/);
  - src/comm/ reaches nothing of src/console/;
  - src/dropfile/ reaches nothing of src/display/ (readers report, the
    framework shows);
  - src/framework/ reaches nothing of src/order/ (nor of src/app/);
  - src/order/ reaches nothing of src/app/ (the program stands on the order).
Usage: check_layers.py SRC_DIR       exit 1 and one line per breach
       check_layers.py --self-test   the rules catch a breach of each kind
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# room -> (what may be reached, in words; predicate on an included path)
RULES = {
    "text": ("nothing outside src/text/", lambda p: p.startswith("text/")),
    "platform": ("only src/platform/ and src/text/",
                 lambda p: p.startswith(("platform/", "text/"))),
    "comm": ("nothing of src/console/", lambda p: not p.startswith("console/")),
    # The drop-file readers report; what the screen shows is the framework's.
    "dropfile": ("nothing of src/display/", lambda p: not p.startswith("display/")),
    "framework": ("nothing of src/order/ or src/app/",
                  lambda p: not p.startswith(("order/", "app/"))),
    "order": ("nothing of src/app/", lambda p: not p.startswith("app/")),
}


def includes(src, path, cache):
    """The project files `path` (relative to src) includes, with the route."""
    if path in cache:
        return cache[path]
    cache[path] = []
    full = os.path.join(src, path)
    try:
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return cache[path]
    found = []
    for inc in INCLUDE.findall(text):
        if os.path.exists(os.path.join(src, inc)):
            found.append(inc)
    cache[path] = found
    return found


def breaches(src):
    out = []
    cache = {}
    for room, (words, allowed) in sorted(RULES.items()):
        top = os.path.join(src, room)
        if not os.path.isdir(top):
            continue
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                start = os.path.relpath(os.path.join(root, name), src)
                # Everything reachable from the file, each with the first route found.
                route = {start: [start]}
                todo = [start]
                while todo:
                    cur = todo.pop()
                    for inc in includes(src, cur, cache):
                        if inc not in route:
                            route[inc] = route[cur] + [inc]
                            todo.append(inc)
                bad = sorted(p for p in route if p != start and not allowed(p))
                # Report only what the file reaches first: the rest follows from it.
                for p in bad:
                    chain = route[p]
                    if all(allowed(q) for q in chain[1:-1]):
                        out.append(f"src/{start}: reaches src/{p} (src/{room}/ may reach {words})"
                                   + ("" if len(chain) == 2 else
                                      " through " + " -> ".join("src/" + q for q in chain[1:-1])))
    return out


def self_test():
    cases = [
        ("text/a.h", '#include "platform/b.h"\n', "text/a.h: reaches src/platform/b.h"),
        ("text/a.cpp", '#include "door.h"\n', "text/a.cpp: reaches src/door.h"),
        ("platform/a.cpp", '#include "comm/b.h"\n', "platform/a.cpp: reaches src/comm/b.h"),
        ("platform/a.h", '#include "door_end.h"\n', "platform/a.h: reaches src/door_end.h"),
        ("comm/a.cpp", '#include "console/b.h"\n', "comm/a.cpp: reaches src/console/b.h"),
        ("comm/a.cpp", '#include "door.h"\n', "comm/a.cpp: reaches src/console/b.h"),
        ("dropfile/a.cpp", '#include "display/b.h"\n', "dropfile/a.cpp: reaches src/display/b.h"),
        ("framework/a.h", '#include "order/b.h"\n', "framework/a.h: reaches src/order/b.h"),
        ("framework/a.cpp", '#include "door.h"\n', "framework/a.cpp: reaches src/order/b.h"),
        ("order/a.h", '#include "app/b.h"\n', "order/a.h: reaches src/app/b.h"),
    ]
    failed = 0
    for path, text, expected in cases:
        with tempfile.TemporaryDirectory() as src:
            for p, t in ((path, text), ("platform/b.h", ""), ("comm/b.h", ""),
                         ("console/b.h", ""), ("order/b.h", ""), ("text/ok.h", ""),
                         ("app/b.h", ""), ("display/b.h", ""),
                         ("door_end.h", ""),
                         ("door.h", '#include "console/b.h"\n#include "order/b.h"\n')):
                full = os.path.join(src, p)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                if not os.path.exists(full):
                    with open(full, "w") as f:
                        f.write(t)
            found = breaches(src)
            if not any(expected in b for b in found):
                print(f"self-test: {path} with {text.strip()!r} not caught: {found}")
                failed += 1
    # A tree that keeps the rules passes.
    with tempfile.TemporaryDirectory() as src:
        for p, t in (("text/a.cpp", '#include "text/a.h"\n'), ("text/a.h", ""),
                     ("platform/b.cpp", '#include "text/a.h"\n'),
                     ("comm/c.cpp", '#include "platform/b.h"\n'), ("platform/b.h", ""),
                     ("framework/d.cpp", '#include "comm/c.h"\n'), ("comm/c.h", "")):
            full = os.path.join(src, p)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(t)
        if breaches(src):
            print(f"self-test: a sound tree reported: {breaches(src)}")
            failed += 1
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = breaches(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
