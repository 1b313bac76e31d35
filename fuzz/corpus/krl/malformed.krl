# refused on purpose: slot 13 does not exist (the log names this line)
[Unit]
Description = broken
MDLFile = data/source/npc/guard/guard.obj
Socket = 13, S_Tail, data/source/npc/guard/guard_tail.obj
