'Marker sizes'
P: xmin(0) xmax(6) ymin(0) ymax(6) smin(0) smax(10) symbol(8)
H: x y,3 s
1 1 1
2 3 4
3 2 10
4 4 7
5 5 2.5
GDESCR: x(4.2) y(2) s(5) frame
