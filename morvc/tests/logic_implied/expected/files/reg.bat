@echo off
command /c morvbat2 reg chip -reduce bypin fixed %1 %2 %3 
