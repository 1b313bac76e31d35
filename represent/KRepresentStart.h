// The represent context's part of a program's start-up, in the order it
// runs them, after the engine and the represent library are loaded and the
// file system is prepared: the context on the engine with the loader, the
// character table and the backup store; then, once the window the scene
// draws into exists, scene 3 in it with the start-up camera and the scene
// character on it. Each failing step is logged under pcszFunction, the
// start-up whose step it is, and leaves what it built to KRepresent::UnInit.
//
// Rules for callers: main thread only; CreateRepresentContext once, before
// CreateRepresentScene. The context takes piLoader over once it is attached
// to the engine (it releases it with itself); before that the caller keeps it.
#pragma once

#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "platform/QVTypes.h"

BOOL CreateRepresentContext(IQV3DEngineManager* pi3DEngine, IQV3DEngineXLogic* pi3DEngineXLogic, IRLLoader* piLoader,
                            const char* pcszFunction);
BOOL CreateRepresentScene(HWND hWnd, const char* pcszFunction);
