// KRLToolLibrary: the represent library as rltool reads it, the way the
// viewer reads it. Natively the stand-in is linked in; on Windows
// rltool.exe loads "BraskRepresent.dll" by full path from its own folder
// (never through the search path), as the viewer does, and makes the
// represent object and the loader with the viewer's parameter block.
//
// Rules for callers: Load after the file system is prepared (the loader
// reads represent files through it); Free, or the destructor, gives the
// loader, the represent object and the library back in that order.
#pragma once

#include "platform/BraskRepresent.h"
#include "platform/QVTypes.h"

#include <string>

extern const char* const RLTOOL_REPRESENT_LIBRARY;      // "BraskRepresent.dll"

class KRLToolLibrary
{
public:
    KRLToolLibrary();
    ~KRLToolLibrary();

    BOOL Load(std::string* pstrError);                  // FALSE: *pstrError says what to tell the user
    void Free();

    IRLLoader* m_piLoader;                              // after a successful Load

private:
    KRLToolLibrary(const KRLToolLibrary&);
    KRLToolLibrary& operator=(const KRLToolLibrary&);

    INuvRepresent* m_piRepresent;
#ifdef _WIN32
    HMODULE m_hModule;
#endif
};
