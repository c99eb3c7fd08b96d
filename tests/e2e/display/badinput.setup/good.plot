'good data'
H: x y
1 2
2 4
3 3
