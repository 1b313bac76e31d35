// Natively there is no window to present into: frames are rendered into
// memory on request (QV3DStandinRenderScene), or into a presenter that a test
// stands in for the window.
#include "standin/engine/KPresenter.h"

namespace
{
KPRESENTER_FACTORY s_pfnFactory = nullptr;
}

void        KSetPresenterFactory(KPRESENTER_FACTORY pfnFactory) { s_pfnFactory = pfnFactory; }
KPresenter* KCreatePresenter(HWND hWnd) { return s_pfnFactory ? s_pfnFactory(hWnd) : nullptr; }
int         KGetDisplayRate() { return 60; }
