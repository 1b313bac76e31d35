// QV3DEngineStandin: what the stand-in engine offers its own tests, tools and
// benchmarks beyond the engine's boundary: rendering a scene into memory, a
// clock and a file reader of the caller's, and a look at reference counts.
// The viewer never uses this header.
#pragma once

#include "platform/QV3DEngine.h"

#include <stdint.h>
#include <string>
#include <vector>

// One caption line or percentage bar placed on the frame, in pixels.
struct KCAPTION_BOX
{
    int         nLeft;
    int         nTop;
    int         nWidth;
    int         nHeight;
    std::string strText;    // empty for a bar
    uint32_t    uColor;     // 0x00RRGGBB
    float       fAlpha;
};

// Reads a whole game file; FALSE when it is missing.
typedef BOOL (*KQV3DFILEREADER)(const char* pcszPath, std::string* pstrBytes);
// Milliseconds from any fixed start.
typedef DWORD (*KQV3DCLOCK)();

void QV3DStandinSetFileReader(KQV3DFILEREADER pfnReader);   // null: the base library's file system
void QV3DStandinSetClock(KQV3DCLOCK pfnClock);              // null: the system's steady clock

// Renders the scene as its output windows get it, at nWidth x nHeight, into
// pPixels (0x00RRGGBB, top-down); captions are drawn with the built-in font
// and also listed in paCaption when it is not null.
BOOL QV3DStandinRenderScene(IQV3DScene* piScene, int nWidth, int nHeight, std::vector<uint32_t>* paPixel,
                            std::vector<KCAPTION_BOX>* paCaption);

DWORD QV3DStandinGetRefCount(IQV3DModel* piModel);          // 0 for a model that is gone
int   QV3DStandinGetLiveModelCount();                       // models not yet freed
int   QV3DStandinGetRenderCount();                          // frames drawn into output windows so far
// Faces turned away from the eye on closed meshes are skipped (TRUE at
// first); FALSE draws them, for a test to see the picture is the same.
void  QV3DStandinSetBackFaceCulling(BOOL bCull);
