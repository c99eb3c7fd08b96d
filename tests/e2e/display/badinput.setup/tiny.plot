'tiny on a log axis'
P: ylog
H: x y
1 1e-300
2 1
3 1e-150
