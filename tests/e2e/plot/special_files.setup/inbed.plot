'Embeds a FIFO'
H: x y
1 2
INBED: fifo
