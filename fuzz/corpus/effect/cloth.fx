qvfx 1
# plain cloth: the mesh's own colours; tints 1..3 recolour
color 1 1 1
tint 1 1 0.6 0.7 1
tint 1 2 1 0.6 0.6
tint 1 3 0.7 1 0.7
