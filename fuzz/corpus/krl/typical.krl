# guard: one NPC appearance (see docs/krl-format.md)
[Unit]
Description = สุฮภ
MDLFile = data/source/npc/guard/guard.obj
UsePlayerModel = 0
Selectable = 1
Height = 127.0
TintTable = 3
Tint = 0
MDLScale = 0.80
SocketScale = 1.00
AvatarFile = ui/avatar/guard.tga
Mark = 0
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj, data/source/npc/guard/guard_face.mtl
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj, data/source/npc/guard/guard_cloak.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj, data/source/npc/guard/guard_belt.mtl
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj, data/source/npc/guard/guard_armor.mtl
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj, data/source/npc/guard/guard_quiver.mtl

[Animation]
ID = 1
Name = Rest
State = 0
File = data/source/npc/guard/guard_rest.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj, data/source/npc/guard/guard_face.mtl
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj

[Animation]
ID = 101
Name = Idle
State = 1
File = data/source/npc/guard/guard_idle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj, data/source/npc/guard/guard_hat.mtl
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj

[Animation]
ID = 201
Name = Walk
State = 2
File = data/source/npc/guard/guard_walk.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj, data/source/npc/guard/guard_hair.mtl
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj

[Animation]
ID = 301
Name = Run
State = 3
File = data/source/npc/guard/guard_run.ani
Track = 0
PlayMode = 1
Speed = 1.50
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj, data/source/npc/guard/guard_cloak.mtl
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj

[Animation]
ID = 401
Name = FightIdle
State = 4
File = data/source/npc/guard/guard_fightidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj, data/source/npc/guard/guard_shield.mtl
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj

[Animation]
ID = 501
Name = Attack
State = 5
File = data/source/npc/guard/guard_attack.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 601
Name = Hit
State = 6
File = data/source/npc/guard/guard_hit.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj, data/source/npc/guard/guard_belt.mtl
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 701
Name = Emote
State = 7
File = data/source/npc/guard/guard_emote.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj, data/source/npc/guard/guard_lpad.mtl
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj

[Animation]
ID = 801
Name = Death
State = 8
File = data/source/npc/guard/guard_death.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj, data/source/npc/guard/guard_rpad.mtl
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj

[Animation]
ID = 901
Name = Swim
State = 9
File = data/source/npc/guard/guard_swim.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj, data/source/npc/guard/guard_armor.mtl
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj

[Animation]
ID = 1001
Name = SwimIdle
State = 10
File = data/source/npc/guard/guard_swimidle.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj, data/source/npc/guard/guard_lboot.mtl
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj

[Animation]
ID = 1101
Name = KnockBack
State = 11
File = data/source/npc/guard/guard_knockback.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj, data/source/npc/guard/guard_rboot.mtl
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj

[Animation]
ID = 1201
Name = GetUp
State = 12
File = data/source/npc/guard/guard_getup.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj, data/source/npc/guard/guard_quiver.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj

[Animation]
ID = 1301
Name = Dodge
State = 13
File = data/source/npc/guard/guard_dodge.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj, data/source/npc/guard/guard_face.mtl
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj

[Animation]
ID = 1401
Name = Parry
State = 14
File = data/source/npc/guard/guard_parry.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj, data/source/npc/guard/guard_hat.mtl
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj

[Animation]
ID = 1501
Name = Stun
State = 15
File = data/source/npc/guard/guard_stun.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj, data/source/npc/guard/guard_hair.mtl
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj

[Animation]
ID = 1601
Name = JumpStart
State = 16
File = data/source/npc/guard/guard_jumpstart.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj, data/source/npc/guard/guard_cloak.mtl
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj

[Animation]
ID = 1701
Name = Jump
State = 17
File = data/source/npc/guard/guard_jump.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj, data/source/npc/guard/guard_shield.mtl
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj

[Animation]
ID = 1801
Name = JumpLand
State = 18
File = data/source/npc/guard/guard_jumpland.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj

[Animation]
ID = 1901
Name = DoubleJump
State = 19
File = data/source/npc/guard/guard_doublejump.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj, data/source/npc/guard/guard_belt.mtl
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 2001
Name = DoubleJumpAir
State = 20
File = data/source/npc/guard/guard_doublejumpair.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj, data/source/npc/guard/guard_lpad.mtl
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj

[Animation]
ID = 2101
Name = DoubleJumpLand
State = 21
File = data/source/npc/guard/guard_doublejumpland.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj, data/source/npc/guard/guard_rpad.mtl
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj

[Animation]
ID = 2201
Name = Dash
State = 22
File = data/source/npc/guard/guard_dash.ani
Track = 0
PlayMode = 0
Speed = 1.50
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj, data/source/npc/guard/guard_armor.mtl
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj

[Animation]
ID = 2301
Name = Sit
State = 23
File = data/source/npc/guard/guard_sit.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj, data/source/npc/guard/guard_lboot.mtl
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj

[Animation]
ID = 2401
Name = StandUp
State = 24
File = data/source/npc/guard/guard_standup.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj, data/source/npc/guard/guard_rboot.mtl
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj

[Animation]
ID = 2501
Name = Chant
State = 25
File = data/source/npc/guard/guard_chant.ani
Track = 0
PlayMode = 1
Speed = 1.00
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj, data/source/npc/guard/guard_armor.mtl
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj, data/source/npc/guard/guard_lboot.mtl
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj, data/source/npc/guard/guard_rboot.mtl

[Animation]
ID = 702
Name = Emote2
State = 7
File = data/source/npc/guard/guard_emote2.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj, data/source/npc/guard/guard_face.mtl
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj

[Animation]
ID = 502
Name = Attack2
State = 5
File = data/source/npc/guard/guard_attack2.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 703
Name = Emote3
State = 7
File = data/source/npc/guard/guard_emote3.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj, data/source/npc/guard/guard_hair.mtl
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj

[Animation]
ID = 503
Name = Attack3
State = 5
File = data/source/npc/guard/guard_attack3.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 704
Name = Emote4
State = 7
File = data/source/npc/guard/guard_emote4.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj, data/source/npc/guard/guard_shield.mtl
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj
Socket = 1, S_Hat, data/source/npc/guard/guard_hat.obj

[Animation]
ID = 504
Name = Attack4
State = 5
File = data/source/npc/guard/guard_attack4.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 705
Name = Emote5
State = 7
File = data/source/npc/guard/guard_emote5.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 6, S_Waist, data/source/npc/guard/guard_belt.obj, data/source/npc/guard/guard_belt.mtl
Socket = 11, S_RFoot, data/source/npc/guard/guard_rboot.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 505
Name = Attack5
State = 5
File = data/source/npc/guard/guard_attack5.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 706
Name = Emote6
State = 7
File = data/source/npc/guard/guard_emote6.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 8, S_RShoulder, data/source/npc/guard/guard_rpad.obj, data/source/npc/guard/guard_rpad.mtl
Socket = 0, S_Face, data/source/npc/guard/guard_face.obj
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj

[Animation]
ID = 506
Name = Attack6
State = 5
File = data/source/npc/guard/guard_attack6.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 707
Name = Emote7
State = 7
File = data/source/npc/guard/guard_emote7.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 10, S_LFoot, data/source/npc/guard/guard_lboot.obj, data/source/npc/guard/guard_lboot.mtl
Socket = 2, S_Hair, data/source/npc/guard/guard_hair.obj
Socket = 7, S_LShoulder, data/source/npc/guard/guard_lpad.obj

[Animation]
ID = 507
Name = Attack7
State = 5
File = data/source/npc/guard/guard_attack7.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj

[Animation]
ID = 708
Name = Emote8
State = 7
File = data/source/npc/guard/guard_emote8.ani
Track = 1
PlayMode = 0
Speed = 1.00
Socket = 12, S_Spine, data/source/npc/guard/guard_quiver.obj, data/source/npc/guard/guard_quiver.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 9, S_Chest, data/source/npc/guard/guard_armor.obj

[Animation]
ID = 508
Name = Attack8
State = 5
File = data/source/npc/guard/guard_attack8.ani
Track = 0
PlayMode = 0
Speed = 1.00
Socket = 5, S_RH, data/source/npc/guard/guard_sword.obj, data/source/npc/guard/guard_sword.mtl
Socket = 4, S_LH, data/source/npc/guard/guard_shield.obj
Socket = 3, S_Back, data/source/npc/guard/guard_cloak.obj
