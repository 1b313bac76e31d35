# qilin: one NPC appearance (see docs/krl-format.md)
[Unit]
Description = чичл
MDLFile = data/source/npc/qilin/qilin.obj
UsePlayerModel = 0
Selectable = 1
Height = 188.0
TintTable = 0
Tint = 1
MDLScale = 0.80
SocketScale = 1.00
AvatarFile = ui/avatar/qilin.tga
Mark = 577
Socket = 0, S_Face, data/source/npc/qilin/qilin_face.obj, data/source/npc/qilin/qilin_face.mtl
Socket = 1, S_Hat, data/source/npc/qilin/qilin_hat.obj
Socket = 2, S_Hair, data/source/npc/qilin/qilin_hair.obj
Socket = 3, S_Back, data/source/npc/qilin/qilin_cloak.obj, data/source/npc/qilin/qilin_cloak.mtl

[Animation]
ID = 1
Name = Rest
State = 0
File = data/source/npc/qilin/qilin_rest.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 101
Name = Idle
State = 1
File = data/source/npc/qilin/qilin_idle.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 201
Name = Walk
State = 2
File = data/source/npc/qilin/qilin_walk.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 301
Name = Run
State = 3
File = data/source/npc/qilin/qilin_run.ani
Track = 0
PlayMode = 1
Speed = 1.50

[Animation]
ID = 401
Name = FightIdle
State = 4
File = data/source/npc/qilin/qilin_fightidle.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 501
Name = Attack
State = 5
File = data/source/npc/qilin/qilin_attack.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 601
Name = Hit
State = 6
File = data/source/npc/qilin/qilin_hit.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 701
Name = Emote
State = 7
File = data/source/npc/qilin/qilin_emote.ani
Track = 1
PlayMode = 0
Speed = 1.00

[Animation]
ID = 801
Name = Death
State = 8
File = data/source/npc/qilin/qilin_death.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 901
Name = Swim
State = 9
File = data/source/npc/qilin/qilin_swim.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 1001
Name = SwimIdle
State = 10
File = data/source/npc/qilin/qilin_swimidle.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 1101
Name = KnockBack
State = 11
File = data/source/npc/qilin/qilin_knockback.ani
Track = 0
PlayMode = 0
Speed = 1.00
