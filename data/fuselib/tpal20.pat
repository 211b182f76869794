# Fuse library of the test device TPAL20: fuses every design on it needs.
#$ FUSES 2048, 2049 : 2;
