qvfx 1
# a green orb; as a play-once effect it lasts one period
color 0.3 1 0.4 0.7
shape sphere 9
pulse 0.2
period 1000
