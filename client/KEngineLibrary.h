// KEngineLibrary: the 3D engine, loaded the one way every program on a game
// client that shows the scene loads it: "QV3DEngine.dll" by full path from
// the program's folder (never through the search path), its two exports for
// the manager and the XLogic interface, then the manager started on the
// window the scene draws into. Windows only.
//
// Rules for callers: Load once. Free, or the destructor, releases the
// manager, then frees the library: the interface goes before the library
// that holds its code. The XLogic interface is kept only: never called,
// never released.
#pragma once

#include "platform/QV3DEngine.h"
#include "platform/QVTypes.h"

extern const char* const QV3D_ENGINE_LIBRARY;       // "QV3DEngine.dll"

class KEngineLibrary
{
public:
    KEngineLibrary();
    ~KEngineLibrary();

    // pcszExePath: the program's folder with its separator; hWnd: the window
    // the engine is started on. FALSE: the failing step is logged under
    // pcszCaller (the start-up's step that loads the engine) and all is
    // freed again.
    BOOL Load(const char* pcszExePath, HWND hWnd, const char* pcszCaller);
    void Free();                                    // safe when nothing is loaded

    IQV3DEngineManager* m_pi3DEngine;               // owned, after a successful Load
    IQV3DEngineXLogic*  m_pi3DEngineXLogic;         // kept only

private:
    KEngineLibrary(const KEngineLibrary&);
    KEngineLibrary& operator=(const KEngineLibrary&);

    HMODULE m_h3DEngine;
};
