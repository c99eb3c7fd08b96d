C: A gamma spectrum with its calibration peaks. Read it with
C:     gread spectrum.plot
C: and show it with gdisp; the data rows come from spectrum_rows.plot.
'Co-60 calibration run'
X: 'energy / keV'
Y: 'counts per channel'
P: xmin(1100) xmax(1400) ymin(0) ymax(500) linewidth(0.2)
P: xticdist(50) ygrid unit(cm)
H: x y d
INBED: spectrum_rows.plot
W: 'two lines of Co-60' /pos(0.6,0.8)
