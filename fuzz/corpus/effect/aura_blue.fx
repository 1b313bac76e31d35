qvfx 1
# a slowly turning, breathing blue ring; loops
color 0.35 0.65 1 0.6
shape ring 32
spin 60
pulse 0.12
period 1500
