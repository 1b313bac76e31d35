qvfx 1
# a red spark spinning fast; loops
color 1 0.3 0.2 0.9
shape star 6
spin 360
pulse 0.3
period 800
