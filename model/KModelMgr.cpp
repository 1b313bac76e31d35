/*
 * Keeps two maps in step: from a model to its owner, and from an owner's key to a fixed array of
 * its models. RegisterModel fills both or neither, and UnregisterModel finds the key in the first
 * map before it clears the slot in the second. An owner's record appears with its first model and
 * goes with its last.
 */
#include "model/KModelMgr.h"

#include "platform/QVCheck.h"

#include <string.h>

KModelMgr::KModelMgr()
{
}

KModelMgr::~KModelMgr()
{
}

HRESULT KModelMgr::RegisterModel(IQV3DModel* p3DModel, DWORD dwObjectType, DWORD dwObjectID)
{
    HRESULT               hrResult  = E_FAIL;
    int                   nRetCode  = FALSE;
    // The type does not enter the key: owners of types 1 and 2 that both have ID 7 share one
    // record and its 20 slots.
    DWORD                 dwKey     = GetSceneObjectKey(dwObjectType, dwObjectID);
    KSCENE_OBJECT_MODELS* pModels   = NULL;
    int                   nFreeSlot = -1;
    KMODEL_OWNER          Owner;

    // A model has one owner at a time; registering it again fails until it is unregistered.
    nRetCode = m_aModelToSceneObject.find(p3DModel) == m_aModelToSceneObject.end();
    QVLOG_PROCESS_ERROR(nRetCode);

    {
        auto it = m_aSceneObjectToModel.find(dwKey);
        if (it != m_aSceneObjectToModel.end())
        {
            pModels = &it->second;
            for (int i = 0; i < KSCENE_OBJECT_MAX_MODEL; ++i)
            {
                if (pModels->ap3DModel[i] == NULL)
                {
                    // The lowest free slot is taken, so gaps are reused: with slots 0 to 2 filled
                    // and 1 cleared, the next model goes into 1.
                    nFreeSlot = i;
                    break;
                }
            }
            // the owner's list is full: nothing is entered anywhere
            QVLOG_PROCESS_ERROR(nFreeSlot != -1);
        }
        else
        {
            KSCENE_OBJECT_MODELS NewModels;
            // Zeroing makes every slot free and the count 0, so the shared code below fills slot 0
            // and brings the count to 1.
            memset(&NewModels, 0, sizeof(NewModels));
            pModels   = &m_aSceneObjectToModel.emplace(dwKey, NewModels).first->second;
            nFreeSlot = 0;
        }
    }

    pModels->ap3DModel[nFreeSlot] = p3DModel;
    ++pModels->uCount;

    Owner.dwSceneObjectKey = dwKey;
    Owner.dwObjectType     = dwObjectType;
    Owner.dwObjectID       = dwObjectID;
    m_aModelToSceneObject.emplace(p3DModel, Owner);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

HRESULT KModelMgr::UnregisterModel(IQV3DModel* p3DModel)
{
    HRESULT hrResult = E_FAIL;
    HRESULT hrRetCode = E_FAIL;
    DWORD   dwKey     = 0;
    auto    it        = m_aModelToSceneObject.find(p3DModel);

    QVLOG_PROCESS_ERROR(it != m_aModelToSceneObject.end());

    // the forward entry goes first and stays gone if the owner's list is missing
    dwKey = it->second.dwSceneObjectKey;
    // The key was copied out first because erasing invalidates the iterator.
    m_aModelToSceneObject.erase(it);

    hrRetCode = UnregisterSceneObject(dwKey, p3DModel);
    QVLOG_COM_PROCESS_ERROR(hrRetCode);

    hrResult = S_OK;
Exit0:
    return hrResult;
}

// Clears the owner's side alone and leaves m_aModelToSceneObject as it is, so UnregisterModel is
// the call that keeps both maps in step. A model absent from an existing record still gives S_OK.
HRESULT KModelMgr::UnregisterSceneObject(DWORD dwSceneObjectKey, IQV3DModel* p3DModel)
{
    HRESULT hrResult = E_FAIL;
    auto    it       = m_aSceneObjectToModel.find(dwSceneObjectKey);

    QVLOG_PROCESS_ERROR(it != m_aSceneObjectToModel.end());

    {
        KSCENE_OBJECT_MODELS& Models = it->second;
        for (int i = 0; i < KSCENE_OBJECT_MAX_MODEL && Models.uCount > 0; ++i)
        {
            if (Models.ap3DModel[i] == p3DModel)
            {
                Models.ap3DModel[i] = NULL;
                --Models.uCount;
            }
        }
        // The next model registered under this key then starts from a freshly zeroed record.
        if (Models.uCount == 0)
            m_aSceneObjectToModel.erase(it);
    }

    hrResult = S_OK;
Exit0:
    return hrResult;
}
