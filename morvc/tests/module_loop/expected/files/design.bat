@echo off
command /c morvbat2 counter_ counter_ -reduce bypin fixed-trace pins-x %1 %2 %3 
command /c morvbat2 m2   %1 %2 %3 
