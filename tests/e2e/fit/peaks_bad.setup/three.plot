'Three points'
H: x y
1 1
2 5
3 1
