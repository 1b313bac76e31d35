// KRLLibrary: the represent library, loaded the one way every program on a
// game client loads it. On Windows "BraskRepresent.dll" is loaded by full
// path from the program's folder (never through the search path) and its
// two exports make the represent object, then the loader with a parameter
// block of its own size and zeros; natively the stand-in is linked in.
//
// Rules for callers: Load once, after the file system is prepared (the
// loader reads represent files through it). TakeLoader hands the loader to a
// new owner, who releases it. Free, or the destructor, releases the loader
// (unless taken), then the represent object, then frees the library: each
// interface goes before the library that holds its code.
#pragma once

#include "platform/BraskRepresent.h"
#include "platform/QVTypes.h"

extern const char* const RL_REPRESENT_LIBRARY;      // "BraskRepresent.dll"

// which step of Load failed
enum KRL_LIBRARY_FAILURE
{
    RL_LIBRARY_NO_FAILURE = 0,
    RL_LIBRARY_NOT_LOADED,                          // the file is missing or the system refused it
    RL_LIBRARY_NO_EXPORT,                           // "CreateNuvRepresent" or "CreateRLLoader" is missing
    RL_LIBRARY_NO_OBJECT,                           // no represent object or no loader was made
};

class KRLLibrary
{
public:
    KRLLibrary();
    ~KRLLibrary();

    // pcszExePath: the program's folder with its separator (unused natively).
    // FALSE: m_nFailure names the step, which is logged under pcszCaller
    // (the start-up's step that loads the library); all is freed again.
    BOOL       Load(const char* pcszExePath, const char* pcszCaller);
    IRLLoader* TakeLoader();                        // the loader, now the caller's; NULL when there is none
    void       Free();                              // safe when nothing is loaded

    IRLLoader* m_piRLLoader;                        // after a successful Load, until taken
    int        m_nFailure;                          // KRL_LIBRARY_FAILURE of the last Load

private:
    KRLLibrary(const KRLLibrary&);
    KRLLibrary& operator=(const KRLLibrary&);

    INuvRepresent* m_piRepresent;                   // nothing but Release is called on it
#ifdef _WIN32
    HMODULE        m_hRepresent;
#endif
};
