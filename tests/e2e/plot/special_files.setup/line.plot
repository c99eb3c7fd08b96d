'Six points near a line'
H: x y d
1 3.1 0.2
2 4.9 0.2
3 7.2 0.3
4 8.8 0.3
5 11.1 0.4
6 13.0 0.4
