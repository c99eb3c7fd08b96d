'Bad lines are left out'
P: xmin(0) xmax(10) ymin(0) ymax(10)
W: kept first/x(1) y(9) s(4)
W: unknown option/x(1) y(8) nosuch(1)
W: missing value/x(1) y(7) pos(1)
W: absurd size/x(1) y(6) s(1e9)
W: unbalanced/x(1) y(5 s(4)
W: quote ' and " both/x(1) y(5)
W: bad format/x(1) y(5) fo(maybe)
W: kept second, size from the first/x(1) y(4)
E: LINE(1, 1, 9, 1)
E: LINE(1, 2, 9)
E: ELL(5, 5, 0, 360, 0, 1, 0)
E: RECTCM(1, 1, 1, 1, 0)
E: NOSUCH(1, 2)
E: CIRCLE(5, 5, 0, 360, x)
E: LINE(1, 2, 3, 4
E: GAUSS(5, 0, 3, -1)
E: FRAME(2, 2, 8, 3, d, 1e30)
E: CIRCLE(5, 5, 0, 360, 2)
GDESCR: xrel(0.1) yrel(0.5) nosuch
GDESCR: xrel(0.1) yrel(0.5) s(-1e12)
GDESCR: xrel(0.5) yrel(0.3) s(3) frame
H: x y
1 1
9 9
