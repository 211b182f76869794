#!/usr/bin/env python3
"""Writes the test devices of the device families (t*.dev here).

The fuse-map assembler and the simulator adapt several device families by
fixed fuse and signal numbers (a P20XV cell's XOR fuse 1619 - k, the SV8
global fuse 2616, the P333 macrocell pins, the P5000 signals up to 812)
and by term types that lend product terms between neighbouring cells.
Each device written here is a test device for one term type or one family
switch: small where the numbers allow, as large as its family's fixed
numbers make it otherwise. They are not descriptions of real parts, and
they stay out of every list a user picks parts from.

A title that the family names by exact comparison ("P333") cannot say
"test device"; the file's name (t...) and its first comment line say it.

  python3 families.py            writes the files beside this script
  python3 families.py --check    exits 1 when a written file differs
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


class Device:
    """One description: header, arrays, attributes and pin records."""

    def __init__(self, name, title, purpose, kind="PAL"):
        self.name = name
        self.title = title
        self.purpose = purpose
        self.kind = kind
        self.arrays = []
        self.attributes = 0
        self.records = []  # (text, comment)
        self.strings = []
        self.nodes = 0

    def array(self, first, rows, columns, code):
        last = first + rows * columns - 1
        self.arrays.append((first, last, rows, columns, code))
        return last + 1

    def record(self, text, comment=""):
        self.records.append((text, comment))

    def fuse_count(self):
        return max(a[1] for a in self.arrays) + 1

    def text(self, pins):
        lines = ['" $Header: %s.dev,v 1.0 test device $"' % self.name, '"%%A2" format marker']
        for line in self.purpose.strip().splitlines():
            lines.append('" ' + line.strip())
        lines.append("'%s'" % self.title)
        lines.append(self.kind)
        lines.append("%-23d " % self.fuse_count() + '" fuses')
        lines.append("%-23d " % len(self.arrays) + '" arrays')
        for first, last, rows, columns, code in self.arrays:
            lines.append("%d %d %d %d %s" % (first, last, rows, columns, code))
        lines.append("%-23d " % self.attributes + '" attributes')
        lines.append("%-23s " % ("%d %d 0" % (pins, len(self.records) - pins)) +
                     '" pins, nodes, third count')
        for n, (text, comment) in enumerate(self.records, 1):
            note = '" %d' % n + (" " + comment if comment else "")
            if len(text) > 54:
                lines.append(text)
                lines.append(" " * 55 + note)
            else:
                lines.append("%-54s " % text + note)
        for s in self.strings:
            lines.append("'%s'" % s)
        return "\n".join(lines) + "\n"


def out(first, terms, enable="N", reg="N", polarity="N"):
    """An output part: source T, polarity, output type, enable, register."""
    return "T %d %s %s %s %s" % (first, polarity, terms, enable, reg)


# ---- 20-pin test PALs ------------------------------------------------------
# Pins 1-9 and 11 are inputs, 10 GND, 20 VCC, 12-19 I/O cells. Columns: an
# input pin p on 2(p - 1), pin 11 on 18, an I/O pin k on 20 + 2(k - 12); 36
# columns a row.

COLUMNS20 = 36


def col20(pin):
    if pin <= 9:
        return 2 * (pin - 1)
    if pin == 11:
        return 18
    return 20 + 2 * (pin - 12)


def pal20(dev, cells, rows):
    """Inputs, GND, VCC and the I/O cells {pin: (kind, output part)};
    pins without a cell are plain outputs of no terms."""
    for pin in range(1, 21):
        if pin == 10:
            dev.record("G")
        elif pin == 20:
            dev.record("V")
        elif pin <= 11:
            c = col20(pin)
            dev.record("I %d %d N" % (c, c + 1))
        else:
            kind, part, comment = cells[pin]
            c = col20(pin)
            dev.record("%s %d %d N %s" % (kind, c, c + 1, part), comment)


def row20(r):
    return r * COLUMNS20


def tpxor():
    d = Device("tpxor", "TPXOR test device: PXOR terms (a second group joined or as an XOR operand)",
               """PXOR cells: 19 and 16 take their second group from the 4 rows after
               their own (select fuses f and f + 1); 18 and 17 are neighbours, each
               taking the other's first group.""")
    rows = 48
    s = d.array(0, rows, COLUMNS20, "P")
    d.array(s, 1, 8, "S")
    cells = {
        19: ("P", out(row20(0), "P 4 4 %d 0" % s), "rows 0-7, fuses %d/%d" % (s, s + 1)),
        18: ("P", out(row20(8), "P 4 4 %d 17" % (s + 2)), "rows 8-11, neighbour 17"),
        17: ("P", out(row20(12), "P 4 4 %d 18" % (s + 4)), "rows 12-15, neighbour 18"),
        16: ("P", out(row20(16), "P 4 4 %d 0" % (s + 6)), "rows 16-23"),
    }
    for k, pin in enumerate((15, 14, 13, 12)):
        cells[pin] = ("P", out(row20(24 + 4 * k), "N 4"), "rows %d-%d" % (24 + 4 * k, 27 + 4 * k))
    pal20(d, cells, rows)
    return d, 20


def tshare():
    d = Device("tshare", "TSHARE test device: SHARE terms (two cells on one array of rows)",
               """SHARE cells: 19 and 18 share rows 0-7, 17 and 16 rows 8-15; row t of
               a pair goes to its first cell by fuse f + 2t and to its second by
               f + 2t + 1.""")
    rows = 32
    s = d.array(0, rows, COLUMNS20, "P")
    d.array(s, 1, 32, "S")
    cells = {
        19: ("P", out(row20(0), "S 8 %d 18 0" % s), "rows 0-7 with 18"),
        18: ("P", out(row20(0), "S 8 %d 19 1" % s), "rows 0-7 with 19"),
        17: ("P", out(row20(8), "S 8 %d 16 0" % (s + 16)), "rows 8-15 with 16"),
        16: ("P", out(row20(8), "S 8 %d 17 1" % (s + 16)), "rows 8-15 with 17"),
    }
    for k, pin in enumerate((15, 14, 13, 12)):
        cells[pin] = ("P", out(row20(16 + 4 * k), "N 4"), "rows %d-%d" % (16 + 4 * k, 19 + 4 * k))
    pal20(d, cells, rows)
    return d, 20


def telect():
    d = Device("telect", "TELECT test device: ELECT terms (the second group of a neighbour)",
               """ELECT cells of 4 and 4 rows, each with both its groups. A cell's
               switch gives it its neighbour's second group when intact (18's,
               marked N, when blown): 16 names 17 as its neighbour; 19 and 18
               name none, so that their switches steer nothing; 17 has no
               switch, so that its second group is free to lend.""")
    rows = 48
    s = d.array(0, rows, COLUMNS20, "P")
    d.array(s, 1, 8, "S")
    cells = {
        19: ("P", out(row20(0), "E 4 4 %d %d 0" % (row20(4), s)), "rows 0-3 and 4-7"),
        18: ("P", out(row20(8), "E 4 4 %d %dN 0" % (row20(12), s + 1)), "rows 8-11 and 12-15"),
        17: ("P", out(row20(16), "E 4 4 %d 0 0" % row20(20)), "rows 16-19 and 20-23"),
        16: ("P", out(row20(24), "E 4 4 %d %d 17" % (row20(28), s + 2)),
             "rows 24-27 and 28-31, then 17's 20-23"),
    }
    for k, pin in enumerate((15, 14, 13, 12)):
        cells[pin] = ("P", out(row20(32 + 4 * k), "N 4"), "rows %d-%d" % (32 + 4 * k, 35 + 4 * k))
    pal20(d, cells, rows)
    return d, 20


def tpor():
    d = Device("tpor", "TPOR test device: POR terms (the group of a neighbour borrowed)",
               """POR cells: 19 and 18, 17 and 16 are neighbours. A cell's switch f
               (intact: its own 4 rows alone; blown: the neighbour's 4 rows too)
               and its second switch f - 4.""")
    rows = 32
    s = d.array(0, rows, COLUMNS20, "P")
    d.array(s, 1, 8, "S")
    cells = {}
    for k, (pin, other) in enumerate(((19, 18), (18, 19), (17, 16), (16, 17))):
        cells[pin] = ("P", out(row20(4 * k), "B 4 0 %d %d" % (s + 4 + k, other)),
                      "rows %d-%d, switches %d and %d" % (4 * k, 4 * k + 3, s + 4 + k, s + k))
    for k, pin in enumerate((15, 14, 13, 12)):
        cells[pin] = ("P", out(row20(16 + 4 * k), "N 4"), "rows %d-%d" % (16 + 4 * k, 19 + 4 * k))
    pal20(d, cells, rows)
    return d, 20


def tjoin():
    d = Device("tjoin", "P750 test device: JOIN terms (the terms of a neighbour added)",
               """JOIN cells (the P750 form): 19 adds 18's 4 rows by its switch, 18
               adds 17's; 16 adds 15's. The switches (an A array) start blown.""")
    rows = 40
    s = d.array(0, rows, COLUMNS20, "P")
    d.array(s, 1, 8, "A")
    cells = {
        19: ("P", out(row20(0), "J 4 4 %d 18" % s), "rows 0-3, then 18's"),
        18: ("P", out(row20(4), "J 4 4 %d 17" % (s + 1)), "rows 4-7, then 17's"),
        17: ("P", out(row20(8), "N 4"), "rows 8-11"),
        16: ("P", out(row20(12), "J 4 4 %d 15" % (s + 2)), "rows 12-15, then 15's"),
        15: ("P", out(row20(16), "N 4"), "rows 16-19"),
    }
    for k, pin in enumerate((14, 13, 12)):
        cells[pin] = ("P", out(row20(20 + 4 * k), "N 4"), "rows %d-%d" % (20 + 4 * k, 23 + 4 * k))
    pal20(d, cells, rows)
    return d, 20


def tp20xv():
    d = Device("tp20xv", "P20XV test device: XOR cells of two 2-term groups, enable pin 13",
               """A 24-pin DIP of the P20XV family's fixed numbers: cells 14-23 of 4
               rows each (an OE row and 3 sum rows), active low; the XOR fuse of
               pin p is 1619 - (p - 14). Pins 14-21 feed back, 22 and 23 do not.""")
    columns = 40
    s = d.array(0, 40, columns, "P")
    d.array(s, 1, 20, "S")
    for pin in range(1, 25):
        if pin == 12:
            d.record("G", "GND")
        elif pin == 24:
            d.record("V", "VCC")
        elif pin <= 11 or pin == 13:
            c = 2 * (pin - 1) if pin <= 11 else 22
            d.record("I %d %d N" % (c, c + 1), "input, columns %d/%d" % (c, c + 1))
        else:
            row = 4 * (pin - 14)
            part = "T %d Y N 3 Y N T %d N" % ((row + 1) * columns, row * columns)
            note = "OE row %d, sum rows %d-%d, XOR fuse %d" % (row, row + 1, row + 3,
                                                                 1619 - (pin - 14))
            if pin <= 21:
                c = 24 + 2 * (pin - 14)
                d.record("P %d %d N %s" % (c, c + 1, part), note)
            else:
                d.record("O %s" % part, note + ", no feedback")
    return d, 24


def t5ac312():
    d = Device("t5ac312", "E5AC312",
               """Test device, not a part: a ring of ALLOC macrocells titled E5AC312
               (the title both programs compare). Half 1 holds pins 10, 13-17 and
               half 2 pins 19, 18, 21, 20, 1, 22 (ring nodes 0-5); each cell has two
               clusters of 4 rows and four switches: its own first and second
               cluster, its second neighbour's second and its first neighbour's
               first (a node's first neighbour is the node before it). The
               switches (an A array) start blown.""")
    halves = [[10, 13, 14, 15, 16, 17], [19, 18, 21, 20, 1, 22]]
    cells = [p for h in halves for p in h]
    inputs = [2, 3, 4, 5, 6, 7, 8, 9, 11, 23]
    columns = 2 * len(inputs)
    s = d.array(0, 8 * len(cells), columns, "P")
    d.array(s, 1, 4 * len(cells), "A")  # switches start blown: a cluster no cell takes is off
    records = {}
    for j, pin in enumerate(cells):
        half = halves[j // 6]
        k = half.index(pin)
        first = half[(k - 1) % 6]
        second = half[(k + 1) % 6]
        f = s + 4 * j
        part = "T %d N A 4 %d %d %d %d 4 %d %d %d N N" % (
            8 * j * columns, f, first, f + 3, (8 * j + 4) * columns, f + 1, second, f + 2)
        records[pin] = ("O " + part, "node %d of half %d, rows %d-%d, switches %d-%d" %
                        (k, j // 6 + 1, 8 * j, 8 * j + 7, f, f + 3))
    for n, pin in enumerate(inputs):
        records[pin] = ("I %d %d N" % (2 * n, 2 * n + 1), "input")
    records[12] = ("G", "GND")
    records[24] = ("V", "VCC")
    for pin in range(1, 25):
        d.record(*records[pin])
    return d, 24


DEVICES = [tpxor, tshare, telect, tpor, tjoin, tp20xv, t5ac312]


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for make in DEVICES:
        dev, pins = make()
        text = dev.text(pins)
        path = os.path.join(HERE, dev.name + ".dev")
        if check:
            old = open(path, encoding="latin-1").read() if os.path.exists(path) else None
            if old != text:
                stale.append(dev.name + ".dev")
        else:
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)
    if stale:
        print("not as families.py writes them: " + " ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
