// KRLSceneMgr: the represent context's scenes by scene ID, in order of
// registration. It does not own the records: Remove leaves the record to the
// caller. No null pointer and no ID twice are ever stored.
#pragma once

#include "platform/QVTypes.h"

#include <vector>

struct KRLScene;

class KRLSceneMgr
{
public:
    KRLSceneMgr();
    virtual ~KRLSceneMgr();

    KRLScene* Lookup(DWORD dwScene);                // null when no scene has the ID
    HRESULT   Append(DWORD dwScene, KRLScene* pRLScene);
    HRESULT   Remove(DWORD dwScene);
    BOOL      Activate();                           // per frame: each scene's collector
    void      Exit();                               // at shutdown: each scene's collector

public:
    std::vector<KRLScene*> m_apScene;
};
