'all missing'
H: x y
1 --
2 --
