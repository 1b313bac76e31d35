qvfx 1
# gold; tints 1..3 are red, green and pale gold
color 1 0.85 0.35
tint 1 1 1 0.6 0.6
tint 1 2 0.7 1 0.7
tint 1 3 1 1 0.8
