// The views' part of a program's start-up: the character view made, its
// list window under hOwner and its rows filled (the swapped NPCs marked), then the animation view's
// list window under hOwner, empty. Runs after the represent context's
// character table and backup store are ready; each failing step is logged
// under pcszFunction, the start-up whose step it is, and what was made stays
// in s_CharacterView and s_AnimationView.
#pragma once

#include "platform/QVTypes.h"

BOOL CreateListViews(HINSTANCE hInstance, HWND hOwner, const char* pcszFunction);
