# taoist: one NPC appearance (see docs/krl-format.md)
[Unit]
Description = µ¿ ø
MDLFile = data/source/npc/taoist/taoist.obj
UsePlayerModel = 0
Selectable = 1
Height = 204.0
TintTable = 2
Tint = 0
MDLScale = 1.00
SocketScale = 1.00
AvatarFile = ui/avatar/taoist.tga
Mark = 312
Socket = 0, S_Face, data/source/npc/taoist/taoist_face.obj, data/source/npc/taoist/taoist_face.mtl
Socket = 1, S_Hat, data/source/npc/taoist/taoist_hat.obj
Socket = 2, S_Hair, data/source/npc/taoist/taoist_hair.obj
Socket = 3, S_Back, data/source/npc/taoist/taoist_cloak.obj, data/source/npc/taoist/taoist_cloak.mtl

[Animation]
ID = 1
Name = Rest
State = 0
File = data/source/npc/taoist/taoist_rest.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 0, S_Face, data/source/npc/taoist/taoist_face.obj, data/source/npc/taoist/taoist_face.mtl

[Animation]
ID = 101
Name = Idle
State = 1
File = data/source/npc/taoist/taoist_idle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/taoist/taoist_hat.obj, data/source/npc/taoist/taoist_hat.mtl

[Animation]
ID = 201
Name = Walk
State = 2
File = data/source/npc/taoist/taoist_walk.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/taoist/taoist_hair.obj, data/source/npc/taoist/taoist_hair.mtl

[Animation]
ID = 301
Name = Run
State = 3
File = data/source/npc/taoist/taoist_run.ani
Track = 0
PlayMode = 1
Speed = 1.50
Socket = 3, S_Back, data/source/npc/taoist/taoist_cloak.obj, data/source/npc/taoist/taoist_cloak.mtl

[Animation]
ID = 401
Name = FightIdle
State = 4
File = data/source/npc/taoist/taoist_fightidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/taoist/taoist_shield.obj, data/source/npc/taoist/taoist_shield.mtl

[Animation]
ID = 501
Name = Attack
State = 5
File = data/source/npc/taoist/taoist_attack.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/taoist/taoist_sword.obj, data/source/npc/taoist/taoist_sword.mtl

[Animation]
ID = 601
Name = Hit
State = 6
File = data/source/npc/taoist/taoist_hit.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/taoist/taoist_belt.obj, data/source/npc/taoist/taoist_belt.mtl

[Animation]
ID = 701
Name = Emote
State = 7
File = data/source/npc/taoist/taoist_emote.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 7, S_LShoulder, data/source/npc/taoist/taoist_lpad.obj, data/source/npc/taoist/taoist_lpad.mtl

[Animation]
ID = 801
Name = Death
State = 8
File = data/source/npc/taoist/taoist_death.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/taoist/taoist_rpad.obj, data/source/npc/taoist/taoist_rpad.mtl

[Animation]
ID = 901
Name = Swim
State = 9
File = data/source/npc/taoist/taoist_swim.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 9, S_Chest, data/source/npc/taoist/taoist_armor.obj, data/source/npc/taoist/taoist_armor.mtl

[Animation]
ID = 1001
Name = SwimIdle
State = 10
File = data/source/npc/taoist/taoist_swimidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/taoist/taoist_lboot.obj, data/source/npc/taoist/taoist_lboot.mtl

[Animation]
ID = 1101
Name = KnockBack
State = 11
File = data/source/npc/taoist/taoist_knockback.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 11, S_RFoot, data/source/npc/taoist/taoist_rboot.obj, data/source/npc/taoist/taoist_rboot.mtl

[Animation]
ID = 1201
Name = GetUp
State = 12
File = data/source/npc/taoist/taoist_getup.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 12, S_Spine, data/source/npc/taoist/taoist_quiver.obj, data/source/npc/taoist/taoist_quiver.mtl

[Animation]
ID = 1301
Name = Dodge
State = 13
File = data/source/npc/taoist/taoist_dodge.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 0, S_Face, data/source/npc/taoist/taoist_face.obj, data/source/npc/taoist/taoist_face.mtl

[Animation]
ID = 1401
Name = Parry
State = 14
File = data/source/npc/taoist/taoist_parry.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/taoist/taoist_hat.obj, data/source/npc/taoist/taoist_hat.mtl

[Animation]
ID = 1501
Name = Stun
State = 15
File = data/source/npc/taoist/taoist_stun.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/taoist/taoist_hair.obj, data/source/npc/taoist/taoist_hair.mtl

[Animation]
ID = 1601
Name = JumpStart
State = 16
File = data/source/npc/taoist/taoist_jumpstart.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 3, S_Back, data/source/npc/taoist/taoist_cloak.obj, data/source/npc/taoist/taoist_cloak.mtl

[Animation]
ID = 1701
Name = Jump
State = 17
File = data/source/npc/taoist/taoist_jump.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/taoist/taoist_shield.obj, data/source/npc/taoist/taoist_shield.mtl

[Animation]
ID = 1801
Name = JumpLand
State = 18
File = data/source/npc/taoist/taoist_jumpland.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/taoist/taoist_sword.obj, data/source/npc/taoist/taoist_sword.mtl

[Animation]
ID = 1901
Name = DoubleJump
State = 19
File = data/source/npc/taoist/taoist_doublejump.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/taoist/taoist_belt.obj, data/source/npc/taoist/taoist_belt.mtl

[Animation]
ID = 2001
Name = DoubleJumpAir
State = 20
File = data/source/npc/taoist/taoist_doublejumpair.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 7, S_LShoulder, data/source/npc/taoist/taoist_lpad.obj, data/source/npc/taoist/taoist_lpad.mtl

[Animation]
ID = 2101
Name = DoubleJumpLand
State = 21
File = data/source/npc/taoist/taoist_doublejumpland.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/taoist/taoist_rpad.obj, data/source/npc/taoist/taoist_rpad.mtl

[Animation]
ID = 2201
Name = Dash
State = 22
File = data/source/npc/taoist/taoist_dash.ani
Track = 0
PlayMode = 0
Speed = 1.50
Socket = 9, S_Chest, data/source/npc/taoist/taoist_armor.obj, data/source/npc/taoist/taoist_armor.mtl

[Animation]
ID = 2301
Name = Sit
State = 23
File = data/source/npc/taoist/taoist_sit.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/taoist/taoist_lboot.obj, data/source/npc/taoist/taoist_lboot.mtl

[Animation]
ID = 2401
Name = StandUp
State = 24
File = data/source/npc/taoist/taoist_standup.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 11, S_RFoot, data/source/npc/taoist/taoist_rboot.obj, data/source/npc/taoist/taoist_rboot.mtl

[Animation]
ID = 2501
Name = Chant
State = 25
File = data/source/npc/taoist/taoist_chant.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 9, S_Chest, data/source/npc/taoist/taoist_armor.obj, data/source/npc/taoist/taoist_armor.mtl
