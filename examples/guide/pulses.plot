Pulse heights of the test pulser
X: pulse height / mV
Y: events per 10 mV
H: x y,h d
100  12  3.5
110  48  6.9
120 131 11.4
130 162 12.7
140  97  9.8
150  30  5.5
160   7  2.6
170   0  0
