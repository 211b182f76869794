# GAL20V8 registered mode: SYN 0, AC0 1.
#$ FUSES 2704, 2705 : 1;
