# GAL20V8 simple mode: SYN 1, AC0 0; the centre cells (pins 19 and 18,
# AC1 fuses 2635 and 2636) cannot be inputs and stay outputs.
#$ FUSES 2704, 2705 : 2;
#$ FUSES 2635, 2636 : 0;
