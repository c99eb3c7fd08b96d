T: a small histogram
H: x y
1 3
2 5
3 4
4 1
