// Natively there is no window to present into: frames are rendered into
// memory on request only (QV3DStandinRenderScene).
#include "standin/engine/KPresenter.h"

KPresenter* KCreatePresenter(HWND hWnd) { return nullptr; }
int         KGetDisplayRate() { return 60; }
