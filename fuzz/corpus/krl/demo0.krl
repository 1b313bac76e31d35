# fisher: one NPC appearance (see docs/krl-format.md)
[Unit]
Description = Óæ·ò
MDLFile = data/source/npc/fisher/fisher.obj
UsePlayerModel = 0
Selectable = 1
Height = 185.0
TintTable = 3
Tint = 0
MDLScale = 0.90
SocketScale = 1.00
AvatarFile = ui/avatar/fisher.tga
Mark = 972
Socket = 0, S_Face, ,

[Animation]
ID = 1
Name = Rest
State = 0
File = data/source/npc/fisher/fisher_rest.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 101
Name = Idle
State = 1
File = data/source/npc/fisher/fisher_idle.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 201
Name = Walk
State = 2
File = data/source/npc/fisher/fisher_walk.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 301
Name = Run
State = 3
File = data/source/npc/fisher/fisher_run.ani
Track = 0
PlayMode = 1
Speed = 1.50

[Animation]
ID = 401
Name = FightIdle
State = 4
File = data/source/npc/fisher/fisher_fightidle.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 501
Name = Attack
State = 5
File = data/source/npc/fisher/fisher_attack.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 601
Name = Hit
State = 6
File = data/source/npc/fisher/fisher_hit.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 701
Name = Emote
State = 7
File = data/source/npc/fisher/fisher_emote.ani
Track = 1
PlayMode = 0
Speed = 1.00

[Animation]
ID = 801
Name = Death
State = 8
File = data/source/npc/fisher/fisher_death.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 901
Name = Swim
State = 9
File = data/source/npc/fisher/fisher_swim.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 1001
Name = SwimIdle
State = 10
File = data/source/npc/fisher/fisher_swimidle.ani
Track = 0
PlayMode = 1
Speed = 1.00

[Animation]
ID = 1101
Name = KnockBack
State = 11
File = data/source/npc/fisher/fisher_knockback.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 1201
Name = GetUp
State = 12
File = data/source/npc/fisher/fisher_getup.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 1301
Name = Dodge
State = 13
File = data/source/npc/fisher/fisher_dodge.ani
Track = 0
PlayMode = 0
Speed = 1.00

[Animation]
ID = 1401
Name = Parry
State = 14
File = data/source/npc/fisher/fisher_parry.ani
Track = 0
PlayMode = 0
Speed = 1.00
