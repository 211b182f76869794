# GAL16V8 registered mode: SYN 0, AC0 1.
#$ FUSES 2192, 2193 : 1;
