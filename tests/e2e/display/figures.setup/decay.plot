C: A decay measurement: activity of a source in counts per second, read
C: every two hours, with the statistical errors. Read and show it with
C:     gread decay.plot
C:     gdisp
C: The y axis is logarithmic (P: ylog): the decay is a straight line.
'Decay of a Mn-56 source (T1$/$2$ = 2.58 h)'
X: 'time / h'
Y: 'activity / s-@1@'
P: ylog xmin(0) xmax(26)
H: x y,n2 d
0.0 4998 9.13
2.0 2916 6.97
4.0 1705 5.33
6.0 991.8 4.07
8.0 582.9 3.12
10.0 342.6 2.39
12.0 199.9 1.83
14.0 116.6 1.39
16.0 68.85 1.07
18.0 39.67 0.813
20.0 22.22 0.609
22.0 13.52 0.475
24.0 7.933 0.364
