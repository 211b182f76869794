# GAL20V8 complex mode: SYN 1, AC0 1.
#$ FUSES 2704, 2705 : 3;
