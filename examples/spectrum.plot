C: A gamma spectrum of a Co-60 source with its two lines at 1173 and
C: 1333 keV on the Compton background. Read and show it with
C:     gread spectrum.plot
C:     gdisp
C: The rows (bin edges, counts, errors) come from spectrum_rows.plot; the
C: column attribute h draws them as a histogram with error bars.
'Co-60 calibration run'
X: 'energy / keV'
Y: 'counts per 2 keV'
P: xmin(1000) xmax(1400) ymin(0) ymax(3200)
H: x r1 (r1)yield,h d
INBED: spectrum_rows.plot
