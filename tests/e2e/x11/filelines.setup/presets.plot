'A plot file whose P: line writes the presets'
H: x y
1 2
2 4
P: xmax(100) $switch(2)
