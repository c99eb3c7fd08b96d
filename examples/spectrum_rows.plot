C: The channel contents of the run, embedded by spectrum.plot.
1150 12; 1160 14; 1170 40; 1173 420; 1176 60
1200 15; 1250 11; 1300 13
1330 380; 1333 460; 1336 70; 1350 12
