// KRLToolLibrary: the represent library as rltool reads it, loaded as the
// viewer loads it (KRLLibrary: natively the stand-in, on Windows
// "BraskRepresent.dll" by full path from rltool.exe's own folder), with a
// message for the user when it cannot be.
//
// Rules for callers: Load after the file system is prepared (the loader
// reads represent files through it); Free, or the destructor, gives the
// loader, the represent object and the library back in that order.
#pragma once

#include "client/KRLLibrary.h"
#include "platform/BraskRepresent.h"
#include "platform/QVTypes.h"

#include <string>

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

    KRLLibrary m_Library;
};
