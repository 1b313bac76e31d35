# general: one NPC appearance (see docs/krl-format.md)
[Unit]
Description = ½«¾ü
MDLFile = data/source/npc/general/general.obj
UsePlayerModel = 0
Selectable = 1
Height = 202.0
TintTable = 2
Tint = 2
MDLScale = 1.10
SocketScale = 1.00
AvatarFile = ui/avatar/general.tga
Mark = 835

[Animation]
ID = 1
Name = Rest
State = 0
File = data/source/npc/general/general_rest.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 0, S_Face, data/source/npc/general/general_face.obj, data/source/npc/general/general_face.mtl
Socket = 5, S_RH, data/source/npc/general/general_sword.obj

[Animation]
ID = 101
Name = Idle
State = 1
File = data/source/npc/general/general_idle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/general/general_hat.obj, data/source/npc/general/general_hat.mtl
Socket = 6, S_Waist, data/source/npc/general/general_belt.obj

[Animation]
ID = 201
Name = Walk
State = 2
File = data/source/npc/general/general_walk.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/general/general_hair.obj, data/source/npc/general/general_hair.mtl
Socket = 7, S_LShoulder, data/source/npc/general/general_lpad.obj

[Animation]
ID = 301
Name = Run
State = 3
File = data/source/npc/general/general_run.ani
Track = 0
PlayMode = 1
Speed = 1.50
Socket = 3, S_Back, data/source/npc/general/general_cloak.obj, data/source/npc/general/general_cloak.mtl
Socket = 8, S_RShoulder, data/source/npc/general/general_rpad.obj

[Animation]
ID = 401
Name = FightIdle
State = 4
File = data/source/npc/general/general_fightidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/general/general_shield.obj, data/source/npc/general/general_shield.mtl
Socket = 9, S_Chest, data/source/npc/general/general_armor.obj

[Animation]
ID = 501
Name = Attack
State = 5
File = data/source/npc/general/general_attack.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/general/general_sword.obj, data/source/npc/general/general_sword.mtl
Socket = 4, S_LH, data/source/npc/general/general_shield.obj

[Animation]
ID = 601
Name = Hit
State = 6
File = data/source/npc/general/general_hit.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/general/general_belt.obj, data/source/npc/general/general_belt.mtl
Socket = 11, S_RFoot, data/source/npc/general/general_rboot.obj

[Animation]
ID = 701
Name = Emote
State = 7
File = data/source/npc/general/general_emote.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 7, S_LShoulder, data/source/npc/general/general_lpad.obj, data/source/npc/general/general_lpad.mtl
Socket = 12, S_Spine, data/source/npc/general/general_quiver.obj

[Animation]
ID = 801
Name = Death
State = 8
File = data/source/npc/general/general_death.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/general/general_rpad.obj, data/source/npc/general/general_rpad.mtl
Socket = 0, S_Face, data/source/npc/general/general_face.obj

[Animation]
ID = 901
Name = Swim
State = 9
File = data/source/npc/general/general_swim.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 9, S_Chest, data/source/npc/general/general_armor.obj, data/source/npc/general/general_armor.mtl
Socket = 1, S_Hat, data/source/npc/general/general_hat.obj

[Animation]
ID = 1001
Name = SwimIdle
State = 10
File = data/source/npc/general/general_swimidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/general/general_lboot.obj, data/source/npc/general/general_lboot.mtl
Socket = 2, S_Hair, data/source/npc/general/general_hair.obj

[Animation]
ID = 1101
Name = KnockBack
State = 11
File = data/source/npc/general/general_knockback.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 11, S_RFoot, data/source/npc/general/general_rboot.obj, data/source/npc/general/general_rboot.mtl
Socket = 3, S_Back, data/source/npc/general/general_cloak.obj

[Animation]
ID = 1201
Name = GetUp
State = 12
File = data/source/npc/general/general_getup.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 12, S_Spine, data/source/npc/general/general_quiver.obj, data/source/npc/general/general_quiver.mtl
Socket = 4, S_LH, data/source/npc/general/general_shield.obj

[Animation]
ID = 1301
Name = Dodge
State = 13
File = data/source/npc/general/general_dodge.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 0, S_Face, data/source/npc/general/general_face.obj, data/source/npc/general/general_face.mtl
Socket = 5, S_RH, data/source/npc/general/general_sword.obj

[Animation]
ID = 1401
Name = Parry
State = 14
File = data/source/npc/general/general_parry.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/general/general_hat.obj, data/source/npc/general/general_hat.mtl
Socket = 6, S_Waist, data/source/npc/general/general_belt.obj

[Animation]
ID = 1501
Name = Stun
State = 15
File = data/source/npc/general/general_stun.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/general/general_hair.obj, data/source/npc/general/general_hair.mtl
Socket = 7, S_LShoulder, data/source/npc/general/general_lpad.obj

[Animation]
ID = 1601
Name = JumpStart
State = 16
File = data/source/npc/general/general_jumpstart.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 3, S_Back, data/source/npc/general/general_cloak.obj, data/source/npc/general/general_cloak.mtl
Socket = 8, S_RShoulder, data/source/npc/general/general_rpad.obj

[Animation]
ID = 1701
Name = Jump
State = 17
File = data/source/npc/general/general_jump.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/general/general_shield.obj, data/source/npc/general/general_shield.mtl
Socket = 9, S_Chest, data/source/npc/general/general_armor.obj

[Animation]
ID = 1801
Name = JumpLand
State = 18
File = data/source/npc/general/general_jumpland.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/general/general_sword.obj, data/source/npc/general/general_sword.mtl
Socket = 10, S_LFoot, data/source/npc/general/general_lboot.obj

[Animation]
ID = 1901
Name = DoubleJump
State = 19
File = data/source/npc/general/general_doublejump.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/general/general_belt.obj, data/source/npc/general/general_belt.mtl
Socket = 11, S_RFoot, data/source/npc/general/general_rboot.obj
