C: Temperature in a borehole: depth grows to the right, the x axis runs
C: reversed; the left axis has ticks only, numbers outside, a frame.
'Borehole temperature'
X-: 'depth / m'
Y: 'T / @o@C'
P: xgrid ygrid ticout frame axes(l(nonum) d)
H: x y,l3 d
0 8.1 0.2
50 9.0 0.2
100 10.4 0.3
150 11.9 0.3
200 13.1 0.3
250 14.8 0.4
300 16.2 0.4
