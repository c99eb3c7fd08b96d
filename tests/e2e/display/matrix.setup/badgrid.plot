C: a 3 x 2 grid with five values
H2(short) (x=0 to 2) (y=0 to 1) z
1 2 3
4 5
