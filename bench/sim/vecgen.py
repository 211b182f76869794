#!/usr/bin/env python3
"""Writes a test-vector file (.tmv) of many vectors for the bench designs.

    vecgen.py counter <vectors> <file>   8-bit counter: a reset, then counting
                                         (a reset again every 100,000 vectors)
    vecgen.py decoder <vectors> <file>   3-to-8 decoder: enable and select cycling

The files are written as the compiler writes its vector files: a header of
the signal names, then one line per vector.
"""
import sys


def counter(n, out):
    out.write("#$ TOOL VY-MORV 4.30\n#$ MODULE counter\n"
              "#$ TITLE 8-bit counter with synchronous reset\n")
    out.write('D17"reset, then count\nS10;\nclk rst -> q7 q6 q5 q4 q3 q2 q1 q0 \n$\n')
    q = 0
    for v in range(n):
        rst = 1 if v % 100000 == 0 else 0
        q = 0 if rst else (q + 1) % 256
        out.write("C%d->%s;\n" % (rst, format(q, "08b")))
    out.write("$\n")


def decoder(n, out):
    out.write("#$ TOOL VY-MORV 4.30\n#$ MODULE decoder\n"
              "#$ TITLE 3-to-8 line decoder, active-low enable\n")
    out.write('D26"disabled, then each select\nS12;\n'
              "en_n s2 s1 s0 -> y7 y6 y5 y4 y3 y2 y1 y0 \n$\n")
    for v in range(n):
        code = v % 16
        en_n, sel = code >> 3, code & 7
        y = 0 if en_n else 1 << sel
        out.write("%d%s->%s;\n" % (en_n, format(sel, "03b"), format(y, "08b")))
    out.write("$\n")


if __name__ == "__main__":
    design, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, "w") as f:
        {"counter": counter, "decoder": decoder}[design](n, f)
