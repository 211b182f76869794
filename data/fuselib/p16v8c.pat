# GAL16V8 complex mode: SYN 1, AC0 1.
#$ FUSES 2192, 2193 : 3;
