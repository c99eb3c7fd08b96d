'one point'
H: x y
5 7
