C: A table of measured resistances with computed columns. Read it with
C:     gread table.plot
C: The current is computed from voltage and resistance, its error in percent
C: of the value; the power refers to the current, computed before it. A
C: missing resistance ("--") drops that row from every block that needs it.
'Ohm law, measured'
X: 'U / V'
Y: 'I / mA, P / mW'
H: x d (1000*x/r)y (2)d% r n (y*x)y2,d
1.0 0.05 100 1
2.0 0.05 101 2
3.0 0.05 -- 3
4.0 0.05 99 4
5.0 0.05 100 5
