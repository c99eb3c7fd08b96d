Power dissipated in R3
X: U / V
Y: P / mW
H: x n1 (x*n1)y (2)d%
0.5  4.9
1.0  9.8
1.5 14.9
2.0   --
2.5 24.7
3.0 29.6
