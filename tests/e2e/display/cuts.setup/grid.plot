'A small grid'
H2: (x=0 to 3) (y=0 to 2) z
1 2 3 4 5 6 7 8 9 10 11 12
