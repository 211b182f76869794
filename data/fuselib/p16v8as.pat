# GAL16V8 simple mode: SYN 1, AC0 0; the centre cells (pins 16 and 15,
# AC1 fuses 2123 and 2124) cannot be inputs and stay outputs.
#$ FUSES 2192, 2193 : 2;
#$ FUSES 2123, 2124 : 0;
