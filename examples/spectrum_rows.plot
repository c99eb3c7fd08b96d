C: The channel contents of the run with their errors, embedded by spectrum.plot.
1150 12 3.5; 1160 14 3.7; 1170 40 6.3; 1173 420 20.5; 1176 60 7.7
1200 15 3.9; 1250 11 3.3; 1300 13 3.6
1330 380 19.5; 1333 460 21.4; 1336 70 8.4; 1350 12 3.5
