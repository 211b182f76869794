"""The large cases of the throughput benchmarks, written as files.

- truth_table(n): a MORV-HDL module whose TRUTH_TABLE gives every one of the
  2^n input codes an 8-bit value (fixed pseudo-random numbers).
- prom_table(terms): a PLA for the 27C1024 (64K words of 16 bits) with
  `terms` terms, each one address (distinct addresses in a fixed shuffled
  order) and its 16-bit word.
- counter_vectors(n), decoder_vectors(n): vector files of n vectors for the
  8-bit counter of counter.mrv (PAL22V10) and for the 3-to-8 decoder of
  examples/decoder.mrv (PAL16L8).
"""


class sequence:
    """Fixed pseudo-random numbers, the same on every run."""

    def __init__(self):
        self.state = 12345

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0xFFFFFFFF
        return self.state >> 16


def truth_table(n):
    random = sequence()
    lines = ["MODULE tt%d" % n, "TITLE 'truth table of %d input codes'" % (1 << n)]
    lines += ["a%d PIN;" % i for i in range(n)]
    lines += ["d%d PIN ISTYPE 'com';" % i for i in range(8)]
    inputs = ", ".join("a%d" % i for i in range(n - 1, -1, -1))
    lines.append("TRUTH_TABLE ([%s] -> [d7, d6, d5, d4, d3, d2, d1, d0])" % inputs)
    lines += ["%d -> %d;" % (code, random.next() & 0xFF) for code in range(1 << n)]
    lines.append("END tt%d" % n)
    return "\n".join(lines) + "\n"


def prom_table(terms):
    random = sequence()
    codes = list(range(65536))
    for i in range(65535, 0, -1):
        j = (random.next() << 16 | random.next()) % (i + 1)
        codes[i], codes[j] = codes[j], codes[i]
    pins = " ".join("a%d+:%d" % (k, 21 + k if k < 9 else 22 + k) for k in range(16))
    pins += " " + " ".join("d%d:%d" % (k, 19 - k if k < 8 else 18 - k) for k in range(16))
    lines = ["#$ TITLE prom table of %d terms" % terms, "#$ MODULE prom",
             "#$ DEVICE AM27C1024", "#$ JEDECFILE prom", "#$ PINS 32 " + pins,
             ".i 16", ".o 16", ".type f",
             ".ilb " + " ".join("a%d" % k for k in range(16)),
             ".ob " + " ".join("d%d" % k for k in range(16)), ".p %d" % terms]
    for address in codes[:terms]:
        word = (random.next() << 1 ^ random.next()) & 0xFFFF
        lines.append("".join("1" if address >> k & 1 else "0" for k in range(16)) + " " +
                     "".join("1" if word >> k & 1 else "0" for k in range(16)))
    lines.append(".e")
    return "\n".join(lines) + "\n"


def counter_vectors(n):
    """A reset, then counting (a reset again every 100,000 vectors)."""
    out = ["#$ TOOL VY-MORV 4.30", "#$ MODULE counter",
           "#$ TITLE 8-bit counter with synchronous reset", 'D17"reset, then count', "S10;",
           "clk rst -> q7 q6 q5 q4 q3 q2 q1 q0 ", "$"]
    q = 0
    for v in range(n):
        reset = v % 100000 == 0
        q = 0 if reset else (q + 1) % 256
        out.append("C%d->%s;" % (reset, format(q, "08b")))
    out.append("$")
    return "\n".join(out) + "\n"


def decoder_vectors(n):
    """Enable and select cycling through their 16 codes."""
    out = ["#$ TOOL VY-MORV 4.30", "#$ MODULE decoder",
           "#$ TITLE 3-to-8 line decoder, active-low enable", 'D26"disabled, then each select',
           "S12;", "en_n s2 s1 s0 -> y7 y6 y5 y4 y3 y2 y1 y0 ", "$"]
    for v in range(n):
        en_n, select = (v % 16) >> 3, v % 8
        y = 0 if en_n else 1 << select
        out.append("%d%s->%s;" % (en_n, format(select, "03b"), format(y, "08b")))
    out.append("$")
    return "\n".join(out) + "\n"
