C: The Co-60 spectrum of spectrum.plot as a labelled figure: a title with
C: the fitted line shape, the two fitted peaks drawn as Gaussian curve
C: elements, an arrow and a text at the 1173 keV line and a legend. The
C: peaks' values are those FIT gives for a straight line and two Gaussians
C: over 1100 to 1400 keV: sigma 2.50 and 2.77 keV.
C:     gread figure.plot
C:     gdisp
C: In the texts "2@" is a superscript 2, "0$" a subscript 0 and "si^" the
C: letter sigma; E: lines are graphic elements, W: lines text items and the
C: GDESCR: line the legend.
'Co-60: G(E) = y0$ + A exp(-(E-E0$)2@/2si^2@)'
X: 'energy / keV'
Y: 'counts per 2 keV'
P: xmin(1100) xmax(1400) ymin(0) ymax(3400)
H: x r1 (r1)yield,h d
INBED: spectrum_rows.plot
E: GAUSSLIM(1150, 1200, 1173.2, 82, 2914, 2.50, r(1))
E: GAUSSLIM(1310, 1355, 1332.5, 48, 2323, 2.77, b(1))
E: ARLINE(1177, 2920, 1212, 3140, 4, 30)
W: 1173 keV: 6@0@Ni 4+@ ->^ 2+@/x(1214) y(3150) s(3)
W: 1333 keV: 2+@ ->^ 0+@/x(1342) y(2300) s(3) hue(b(1))
W: fitted: si^E$ = 2.50 and 2.77 keV/x(1195) y(1500) s(3) frame hue(d)
GDESCR: xrel(0.04) yrel(0.96) s(3) frame
