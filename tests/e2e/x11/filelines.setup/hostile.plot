'A plot file whose lines ask for the interactive commands'
H: x y
1 2
2 4
3 3
W: a label that wants a click/$switch(1)
W: a placed label/x(1.5) y(3) $switch(1)
GDESCR: $switch(1)
