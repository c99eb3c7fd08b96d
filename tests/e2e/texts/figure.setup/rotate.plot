'ROTATE and SHIFT'
P: xmin(0) xmax(10) ymin(0) ymax(10) format(1)
E: FRAME(2, 2, 4, 4)
E: ROTATE(30, 3, 3)
E: FRAME(2, 2, 4, 4, d)
E: SHIFT(4, 0)
E: FRAME(2, 2, 4, 4, r(1))
E: LINE(2, 2, 4, 4, r(1))
E: ROTATE(0)
E: SHIFT(0, 4)
E: RECT(3, 3, 2, 1, 0, b(1))
E: SHIFT(0, 0)
E: CLIP
E: LINE(-5, 9, 15, 9)
E: NOCLIP
E: LINE(-1, 9.5, 11, 9.5)
