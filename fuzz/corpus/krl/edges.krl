[unit]
mdlfile=x
Socket = 12, S, ,
[Animation]
id=4294967295
file=a
speed=-1e3
state=25
