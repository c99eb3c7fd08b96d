'Five points'
P: xmin(0) xmax(7) ymin(-2) ymax(4)
H: x y d
1 1 1
2 2 1
3 3 1
4 2 1
5 1 1
6 -1 1
