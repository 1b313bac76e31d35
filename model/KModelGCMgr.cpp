/*
 * Loads models for a scene and gives their references back later, through lists that are drained
 * in batches. Destroy puts a model in m_DestroyList, while an auto-remove entry waits in one of
 * two lists until OnPlayAnimationFinish moves it to m_GCList. Activate drains m_GCList and then
 * m_DestroyList; Exit first drains the two waiting lists as well. Entries read their engine scene
 * through pRLScene at removal time, so that scene must still exist when either of them runs.
 */
#include "model/KModelGCMgr.h"

#include "model/KModel.h"
#include "model/KRLScene.h"
#include "model/KRepresentCore.h"
#include "platform/QVCheck.h"

// a collection list longer than this draws the warning
#define KMODEL_GC_WARNING_COUNT 256
// the warning comes at most once per two such spans of frames
#define KMODEL_GC_LOG_FRAMES    32

KModelGCMgr::KModelGCMgr()
    : m_dwGCLogFrame(0)
{
}

KModelGCMgr::~KModelGCMgr()
{
}

// A missing core or manager, a null or empty path and a failed load all end in null, because
// pResult is set only after the load has succeeded.
IQV3DModel* KModelGCMgr::Create(const char* szFilePath, BOOL bCreateFlag)
{
    IQV3DModel*        pResult         = NULL;
    HRESULT            hrRetCode       = E_FAIL;
    KRepresentCore*    pCore           = s_pRepresentCore;
    IQV3DModelManager* p3DModelManager = pCore ? pCore->m_pi3DModelManager : NULL;
    IQV3DModel*        p3DModel        = NULL;
    // The two option words differ in a single bit, 0x10, which is set when bCreateFlag is false.
    DWORD              dwOption        = bCreateFlag ? 0x428 : 0x438;

    QVLOG_PROCESS_ERROR(p3DModelManager);
    if (szFilePath == NULL)
        szFilePath = "";
    QVLOG_PROCESS_ERROR(szFilePath[0] != '\0');

    // a failed load is reported by the caller
    hrRetCode = p3DModelManager->LoadResourceFromFile(szFilePath, 0, dwOption, &p3DModel);
    QV_PROCESS_ERROR(SUCCEEDED(hrRetCode));

    pResult = p3DModel;
Exit0:
    return pResult;
}

// Duplicates are not looked for: each call with a model leads to one Release, so a caller passes a
// model once for each reference it gives up.
BOOL KModelGCMgr::Destroy(IQV3DModel* p3DModel)
{
    if (p3DModel == NULL)
        return FALSE;

    m_DestroyList.push_back(p3DModel);
    return TRUE;
}

BOOL KModelGCMgr::Activate()
{
    BOOL bResult  = FALSE;
    BOOL nRetCode = FALSE;

    // If a removal fails here, the next step is skipped and m_DestroyList waits for a later
    // Activate.
    nRetCode = PurgeAutoRemoveRenderEntityGC();
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = PurgeDestroyedModel();
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

// Entries whose animation has not ended are taken out directly, without a fade and without passing
// through m_GCList. Each step runs only if the one before it succeeded.
void KModelGCMgr::Exit()
{
    BOOL nRetCode = FALSE;

    nRetCode = PurgeAutoRemoveRenderEntity();
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = PurgeAutoRemoveRenderEntityGC();
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = PurgeDestroyedModel();
    QVLOG_PROCESS_ERROR(nRetCode);

Exit0:
    return;
}

HRESULT KModelGCMgr::OnPlayAnimationFinish(IQV3DAnimationController* pController)
{
    HRESULT                             hrResult  = E_FAIL;
    HRESULT                             hrRetCode = E_FAIL;
    IQV3DModel*                         p3DModel  = NULL;
    std::list<KAutoRemoveRenderEntity>* apList[] = { &m_SecondAutoRemoveList, &m_FirstAutoRemoveList };

    if (pController == NULL)
        return S_OK;

    p3DModel = pController->GetModel();
    QVLOG_PROCESS_ERROR(p3DModel);

    for (std::list<KAutoRemoveRenderEntity>* pList : apList)
    {
        // The search stops at the first match, so one notification moves at most one entry from
        // each list. A model waiting in both lists gives two entries in m_GCList, each with its
        // own reference to release.
        auto it = pList->begin();
        while (it != pList->end() && it->p3DModel != p3DModel)
            ++it;
        if (it == pList->end())
            continue;

        // the entry keeps its reference in the collection list even when the
        // fade fails: it still leaves the scene and is released at the next Activate
        m_GCList.splice(m_GCList.end(), *pList, it);

        hrRetCode = p3DModel->SetAlpha(0.0f, FALSE);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        pController->UnregisterEventHandler(this);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Accepted and ignored, like OnMotionNotify: entries move on the finish notification alone.
HRESULT KModelGCMgr::OnAnimationEvent(DWORD dwParam1, DWORD dwParam2, DWORD dwParam3)
{
    return S_OK;
}

HRESULT KModelGCMgr::OnMotionNotify(DWORD dwParam1, DWORD dwParam2, DWORD dwParam3)
{
    return S_OK;
}

BOOL KModelGCMgr::PurgeAutoRemoveRenderEntity()
{
    BOOL                                bResult     = FALSE;
    HRESULT                             hrRetCode   = E_FAIL;
    IQV3DAnimationController*           pController = NULL;
    std::list<KAutoRemoveRenderEntity>* apList[] = { &m_SecondAutoRemoveList, &m_FirstAutoRemoveList };

    for (std::list<KAutoRemoveRenderEntity>* pList : apList)
    {
        while (!pList->empty())
        {
            KAutoRemoveRenderEntity& Entity = pList->front();

            // The handler is unregistered while the entry's reference still holds the model, so
            // that its controller does not call this collector afterwards. A missing controller is
            // logged and does not stop the removal.
            pController = Entity.p3DModel->GetAnimationController(0);
            QVLOG_CHECK_ERROR(pController);
            if (pController)
                pController->UnregisterEventHandler(this);

            // a failed removal keeps the entry, with its reference, for the next purge
            hrRetCode = KModel::RemoveRenderEntity(Entity.pRLScene ? Entity.pRLScene->p3DScene : NULL,
                                                   Entity.p3DModel, Entity.bSelectable);
            QVLOG_COM_PROCESS_ERROR(SUCCEEDED(hrRetCode) ? S_OK : E_FAIL);

            // Entity refers into the front node, so the node is popped last, after the removal and
            // the Release that read it.
            Entity.p3DModel->Release();
            pList->pop_front();
        }
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KModelGCMgr::PurgeAutoRemoveRenderEntityGC()
{
    BOOL            bResult    = FALSE;
    HRESULT         hrRetCode  = E_FAIL;
    KRepresentCore* pRepresent = s_pRepresentCore;

    QVLOG_PROCESS_ERROR(pRepresent);

    if (m_GCList.empty())
        goto Exit1;

    // the throttle only limits the warning: the purge runs every time
    if (pRepresent->m_dwFrame >= m_dwGCLogFrame + KMODEL_GC_LOG_FRAMES)
    {
        // With a list that stays filled from the start, the first check falls on frame 32 and sets
        // the mark to 64, so the next falls on frame 96. The mark moves even when the list is too
        // short to warn.
        m_dwGCLogFrame = pRepresent->m_dwFrame + KMODEL_GC_LOG_FRAMES;
        if (m_GCList.size() > KMODEL_GC_WARNING_COUNT)
            QVLogPrintf(QVLOG_INFO, "[RL] model gc count %d", (int)m_GCList.size());
    }

    while (!m_GCList.empty())
    {
        KAutoRemoveRenderEntity& Entity = m_GCList.front();

        hrRetCode = KModel::RemoveRenderEntity(Entity.pRLScene ? Entity.pRLScene->p3DScene : NULL,
                                               Entity.p3DModel, Entity.bSelectable);
        QVLOG_COM_PROCESS_ERROR(hrRetCode);

        if (Entity.p3DModel)
            Entity.p3DModel->Release();
        m_GCList.pop_front();
    }

Exit1:
    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KModelGCMgr::PurgeDestroyedModel()
{
    while (!m_DestroyList.empty())
    {
        // The model leaves the list before its Release, so a model queued during that call is
        // simply picked up by this same loop.
        IQV3DModel* p3DModel = m_DestroyList.front();
        m_DestroyList.pop_front();
        if (p3DModel)
            p3DModel->Release();
    }
    return TRUE;
}
