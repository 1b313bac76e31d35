// Until the base library has its file system, the engine finds no game
// file of its own; tests and tools hand it a reader (QV3DStandinSetFileReader).
#include "standin/engine/KEngineResources.h"

BOOL KReadGameFile(const char* pcszPath, std::string* pstrBytes)
{
    pstrBytes->clear();
    return FALSE;
}
