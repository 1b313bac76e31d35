qvfx 1
# grey metal; tints 1..2 darken and warm it
color 0.9 0.92 0.95
tint 1 1 0.7 0.7 0.75
tint 1 2 1 0.85 0.7
