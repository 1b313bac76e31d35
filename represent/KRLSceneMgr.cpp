/*
 * Keeps scene pointers in a list searched linearly by the ID stored in each record. Append and
 * Remove consult Lookup first; Activate and Exit walk the same list to drive the scenes' model
 * collectors.
 */
#include "represent/KRLSceneMgr.h"

#include "model/KRLScene.h"
#include "platform/QVCheck.h"

KRLSceneMgr::KRLSceneMgr()
{
}

KRLSceneMgr::~KRLSceneMgr()
{
}

KRLScene* KRLSceneMgr::Lookup(DWORD dwScene)
{
    for (KRLScene* pRLScene : m_apScene)
    {
        if (pRLScene == NULL)
            break;
        if (pRLScene->dwScene == dwScene)
            return pRLScene;
    }
    return NULL;
}

HRESULT KRLSceneMgr::Append(DWORD dwScene, KRLScene* pRLScene)
{
    HRESULT hrResult = E_FAIL;

    QV_PROCESS_ERROR(pRLScene);
    QVLOG_PROCESS_ERROR(Lookup(dwScene) == NULL);

    // Set only after both checks, so a refused record keeps its old ID and stays with the caller.
    pRLScene->dwScene = dwScene;
    m_apScene.push_back(pRLScene);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KRLSceneMgr::Remove(DWORD dwScene)
{
    HRESULT hrResult = E_FAIL;
    // Declared before the checks because their jump to Exit0 may not cross an initialisation.
    auto    it       = m_apScene.begin();

    QVLOG_PROCESS_ERROR(Lookup(dwScene) != NULL);

    for (; it != m_apScene.end(); ++it)
    {
        QV_PROCESS_ERROR(*it);
        if ((*it)->dwScene == dwScene)
            break;
    }
    QVLOG_PROCESS_ERROR(it != m_apScene.end());

    m_apScene.erase(it);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// TRUE means no null entry was met, not that the collectors succeeded.
BOOL KRLSceneMgr::Activate()
{
    for (KRLScene* pRLScene : m_apScene)
    {
        if (pRLScene == NULL)
            return FALSE;
        // a failure is logged by the collector; the other scenes go on
        pRLScene->ModelGCMgr.Activate();
    }
    return TRUE;
}

// The records stay registered afterwards.
void KRLSceneMgr::Exit()
{
    for (KRLScene* pRLScene : m_apScene)
    {
        if (pRLScene == NULL)
            break;
        pRLScene->ModelGCMgr.Exit();
    }
}
