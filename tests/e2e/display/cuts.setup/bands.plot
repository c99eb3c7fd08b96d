'Points coloured by z'
H: x y z
1 1 1
2 2 5
3 1 9
