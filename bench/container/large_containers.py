#!/usr/bin/env python3
# Generator of large open-JSON containers (many chains, one long chain) for timing stvcc on .tws input.
"""Writes large configurator containers (open JSON) for timing the container reader end to end.

  python3 bench/container/large_containers.py DIR [--chains N] [--long M]

DIR/chains-N.tws holds N chains of 18 diagram objects each: conditions whose branches meet again,
arithmetic, messages with arguments, CAN frames, catalogue actions and result actions. DIR/long-M.tws
holds one chain of about M objects with, every 50 objects, a condition whose true branch ends the
chain. Each converts to an image and to program text with

  stvcc DIR/chains-N.tws -o chains.bin
  stvcc DIR/chains-N.tws --to-twc -o chains.twc

Two builds are compared by running them in turn (old, new, old, new ...) under /usr/bin/time -v and
taking the median of each side; their images and texts must be byte-identical.
"""
import argparse
import json
import os

GLOBALS = [{"name": f"g{i}", "category": "global", "type": "int", "value": i} for i in range(20)]
GLOBALS += [{"name": "level", "category": "global", "type": "float", "value": 1.5},
            {"name": "12", "category": "global", "type": "int", "value": 12}]
CONSTS = [{"name": "LIMIT", "category": "const", "type": "string", "value": "limit %d"},
          {"name": "HELLO", "category": "const", "type": "string", "value": "HELLO"},
          {"name": "REPLY", "category": "const", "type": "string", "value": "speed %d"}]
TRIGGERS = [("DeviceStart", [], []), ("IncomingCommand", [1, 0], ["const", "global"]),
            ("PanicButton", [], [])]


class Diagram:
    def __init__(self):
        self.objects = []
        self.line = 0

    def new_line(self):
        self.line += 1
        return self.line

    def add(self, action, ids=(), categories=(), inputs=(), out=None, out_false=None):
        obj = {"actionName": action, "parametersVarIds": list(ids), "parametersVarCategories": list(categories)}
        if inputs:
            obj["inputLinesArray"] = list(inputs)
        if out is not None:
            obj["outputLineIndex"] = out
        if out_false is not None:
            obj["outputLineIndexFalse"] = out_false
        self.objects.append(obj)


def steps(d, n, into, g):
    """Appends n objects in a row after line `into`; returns the last object's output line."""
    k = 0
    shape = 0
    while k < n:
        a, b = (g + k) % 20, (g + k + 7) % 20
        kind = shape % 9
        shape += 1
        out = d.new_line()
        if kind == 0 and k + 3 <= n:
            # A condition whose two branches meet again on one line.
            yes, no, meet = out, d.new_line(), d.new_line()
            d.add("Condition", [a, 0, 1], ["global", "const", "list"], [into], yes, no)
            d.add("InitVar", [a, b], ["global", "global"], [yes], meet)
            d.add("Delay", [1], ["global"], [no], meet)
            into, k = meet, k + 3
            continue
        if kind == 1:
            d.add("Math", [a, b, 3, a], ["global", "global", "list", "global"], [into], out)
        elif kind == 2:
            d.add("SendAnswer", [2, a, b], ["const", "global", "global"], [into], out)
        elif kind == 3:
            d.add("DiagMessage", [1, a], ["const", "global"], [into], out)
        elif kind == 4:
            d.add("SendCanMessage", [a, 1, b, a, b, 0], ["global", "list", "global", "global", "global", "list"],
                  [into], out)
        elif kind == 5:
            d.add("WriteTag", [98 + k % 4, a], ["list", "global"], [into], out)
        elif kind == 6:
            d.add("SetUserArraySize", [a], ["global"], [into], out)
        elif kind == 7:
            d.add("InitVar", [a, 0], ["global", "global"], [into], out)
        else:
            d.add("ChangeOutput", [a, b], ["global", "global"], [into], out)
        into, k = out, k + 1
    return into


def chains_document(count):
    d = Diagram()
    for c in range(count):
        action, ids, categories = TRIGGERS[c % len(TRIGGERS)]
        head = d.new_line()
        d.add(action, ids, categories, out=head)
        steps(d, 18, head, c)
    return {"version": 3, "diagramName": f"chains{count}", "vars": GLOBALS + CONSTS, "diagramObjects": d.objects}


def long_document(count):
    d = Diagram()
    line = d.new_line()
    d.add("DeviceStart", out=line)
    done = 0
    while done < count:
        run = min(49, count - done)
        line = steps(d, run, line, done)
        done += run
        if done < count:
            # A condition whose true branch ends the chain; its false branch goes on.
            yes, skip, meet = d.new_line(), d.new_line(), d.new_line()
            d.add("Condition", [done % 20, 0, 0], ["global", "const", "list"], [line], skip, yes)
            d.add("Delay", [1], ["global"], [yes], meet)
            d.add("Finish", [], [], [skip])
            line = meet
            done += 3
    return {"version": 3, "diagramName": f"long{count}", "vars": GLOBALS + CONSTS, "diagramObjects": d.objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--chains", type=int, default=10000)
    parser.add_argument("--long", type=int, default=20000)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    for name, document in ((f"chains-{args.chains}.tws", chains_document(args.chains)),
                           (f"long-{args.long}.tws", long_document(args.long))):
        with open(os.path.join(args.dir, name), "w") as out:
            json.dump(document, out)
        print(os.path.join(args.dir, name))


if __name__ == "__main__":
    main()
