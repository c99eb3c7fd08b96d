INBED: kalpha.plot
P: port nodsname ymin(0) ymax(1200)
W: Pb Kal^2$/x(72.805) y(700) pos(0.5,0) s(3.5)
W: Pb Kal^1$/x(74.969) y(1050) pos(0.5,0)
E: LINE(72.805,0,72.805,680,r(1))
E: LINE(74.969,0,74.969,1030,b(1))
