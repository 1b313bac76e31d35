// The one application object of BraskSingleton.exe, built before WinMain
// runs (QVWin32App::s_pApp points at it).
#include "app/KNuvSingleton.h"

static KNuvSingleton s_NuvSingleton;
