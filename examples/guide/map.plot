Count rate over the detector face
X: x / mm
Y: y / mm
H2: (x=0 to 4)*10+5 (y=0 to 2)*10+5 z
 3  8 12
 9 25 31
14 40 52
 8 27 30
 2  9 11
