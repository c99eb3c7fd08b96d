Resistor R3 at room temperature
X: U / V
Y: I / mA
H: x y d
0.5  4.9 0.2
1.0 10.1 0.2
1.5 14.8 0.3
2.0 19.9 0.3
2.5 25.3 0.4
3.0 29.7 0.4
