C: The background expected under the Co-60 spectrum, to be drawn over it:
C:     gread spectrum.plot
C:     gdisp
C:     gread overlay.plot
C:     gover
C: The P: line gives the limits of spectrum.plot, so both share the axes.
'Co-60 calibration run'
X: 'energy / keV'
Y: 'counts per 2 keV'
P: xmin(1000) xmax(1400) ymin(0) ymax(3200) nodsname
H: x y,d0
1000 135.00
1010 130.47
1020 126.12
1030 121.92
1040 117.89
1050 114.01
1060 110.27
1070 106.68
1080 103.22
1090 99.89
1100 96.69
1110 93.60
1120 90.64
1130 87.78
1140 85.04
1150 82.39
1160 79.85
1170 77.41
1180 75.05
1190 72.78
1200 70.60
1210 68.51
1220 66.49
1230 64.54
1240 62.68
1250 60.88
1260 59.15
1270 57.48
1280 55.88
1290 54.33
1300 52.85
1310 51.42
1320 50.05
1330 48.73
1340 47.45
1350 46.23
1360 45.05
1370 43.92
1380 42.83
1390 41.78
1400 40.77
