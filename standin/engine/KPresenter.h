// KPresenter: puts a rendered frame into a window. Only the Windows build has
// one (GDI, KPresenterGDI.cpp): it hands out the pixel memory of a DIB
// section for the core to render into, draws the caption texts with the ANSI
// code page's font and copies the result into the window. Natively there is
// no window, and KCreatePresenter gives null.
#pragma once

#include "platform/QVTypes.h"
#include "standin/engine/QV3DEngineStandin.h"

#include <stdint.h>
#include <vector>

class KPresenter
{
public:
    virtual ~KPresenter() {}

    virtual BOOL      GetClientSize(int* pnWidth, int* pnHeight) = 0;   // FALSE: the window is gone
    virtual uint32_t* PrepareFrame(int nWidth, int nHeight) = 0;        // top-down 0x00RRGGBB pixels, or null
    virtual int       MeasureText(const char* pcszText) = 0;            // width in pixels
    virtual int       GetTextHeight() = 0;
    // the captions' texts inside the rectangle, then the copy of the rectangle
    virtual void      Present(const std::vector<KCAPTION_BOX>& aCaption, int nLeft, int nTop, int nRight, int nBottom) = 0;
    virtual void      PresentAgain() = 0;                               // the last frame once more
};

KPresenter* KCreatePresenter(HWND hWnd);
int         KGetDisplayRate();      // frames per second of the display

// Natively the engine's own tests may stand a presenter of theirs in for the
// missing window (null: none again).
typedef KPresenter* (*KPRESENTER_FACTORY)(HWND hWnd);
void KSetPresenterFactory(KPRESENTER_FACTORY pfnFactory);
