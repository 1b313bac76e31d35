# zombie: one NPC appearance (see docs/krl-format.md)
[Unit]
Description = ÐÐÊ¬
MDLFile = data/source/npc/zombie/zombie.obj
UsePlayerModel = 0
Selectable = 1
Height = 209.0
TintTable = 1
Tint = 1
MDLScale = 1.10
SocketScale = 1.00
AvatarFile = ui/avatar/zombie.tga
Mark = 946
Socket = 0, S_Face, data/source/npc/zombie/zombie_face.obj, data/source/npc/zombie/zombie_face.mtl
Socket = 1, S_Hat, data/source/npc/zombie/zombie_hat.obj
Socket = 2, S_Hair, data/source/npc/zombie/zombie_hair.obj
Socket = 3, S_Back, data/source/npc/zombie/zombie_cloak.obj, data/source/npc/zombie/zombie_cloak.mtl

[Animation]
ID = 1
Name = Rest
State = 0
File = data/source/npc/zombie/zombie_rest.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 0, S_Face, data/source/npc/zombie/zombie_face.obj, data/source/npc/zombie/zombie_face.mtl

[Animation]
ID = 101
Name = Idle
State = 1
File = data/source/npc/zombie/zombie_idle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/zombie/zombie_hat.obj, data/source/npc/zombie/zombie_hat.mtl

[Animation]
ID = 201
Name = Walk
State = 2
File = data/source/npc/zombie/zombie_walk.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/zombie/zombie_hair.obj, data/source/npc/zombie/zombie_hair.mtl

[Animation]
ID = 301
Name = Run
State = 3
File = data/source/npc/zombie/zombie_run.ani
Track = 0
PlayMode = 1
Speed = 1.50
Socket = 3, S_Back, data/source/npc/zombie/zombie_cloak.obj, data/source/npc/zombie/zombie_cloak.mtl

[Animation]
ID = 401
Name = FightIdle
State = 4
File = data/source/npc/zombie/zombie_fightidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/zombie/zombie_shield.obj, data/source/npc/zombie/zombie_shield.mtl

[Animation]
ID = 501
Name = Attack
State = 5
File = data/source/npc/zombie/zombie_attack.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/zombie/zombie_sword.obj, data/source/npc/zombie/zombie_sword.mtl

[Animation]
ID = 601
Name = Hit
State = 6
File = data/source/npc/zombie/zombie_hit.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/zombie/zombie_belt.obj, data/source/npc/zombie/zombie_belt.mtl

[Animation]
ID = 701
Name = Emote
State = 7
File = data/source/npc/zombie/zombie_emote.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 7, S_LShoulder, data/source/npc/zombie/zombie_lpad.obj, data/source/npc/zombie/zombie_lpad.mtl

[Animation]
ID = 801
Name = Death
State = 8
File = data/source/npc/zombie/zombie_death.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/zombie/zombie_rpad.obj, data/source/npc/zombie/zombie_rpad.mtl

[Animation]
ID = 901
Name = Swim
State = 9
File = data/source/npc/zombie/zombie_swim.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 9, S_Chest, data/source/npc/zombie/zombie_armor.obj, data/source/npc/zombie/zombie_armor.mtl

[Animation]
ID = 1001
Name = SwimIdle
State = 10
File = data/source/npc/zombie/zombie_swimidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/zombie/zombie_lboot.obj, data/source/npc/zombie/zombie_lboot.mtl

[Animation]
ID = 1101
Name = KnockBack
State = 11
File = data/source/npc/zombie/zombie_knockback.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 11, S_RFoot, data/source/npc/zombie/zombie_rboot.obj, data/source/npc/zombie/zombie_rboot.mtl

[Animation]
ID = 1201
Name = GetUp
State = 12
File = data/source/npc/zombie/zombie_getup.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 12, S_Spine, data/source/npc/zombie/zombie_quiver.obj, data/source/npc/zombie/zombie_quiver.mtl

[Animation]
ID = 1301
Name = Dodge
State = 13
File = data/source/npc/zombie/zombie_dodge.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 0, S_Face, data/source/npc/zombie/zombie_face.obj, data/source/npc/zombie/zombie_face.mtl

[Animation]
ID = 1401
Name = Parry
State = 14
File = data/source/npc/zombie/zombie_parry.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/zombie/zombie_hat.obj, data/source/npc/zombie/zombie_hat.mtl

[Animation]
ID = 1501
Name = Stun
State = 15
File = data/source/npc/zombie/zombie_stun.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/zombie/zombie_hair.obj, data/source/npc/zombie/zombie_hair.mtl

[Animation]
ID = 1601
Name = JumpStart
State = 16
File = data/source/npc/zombie/zombie_jumpstart.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 3, S_Back, data/source/npc/zombie/zombie_cloak.obj, data/source/npc/zombie/zombie_cloak.mtl
