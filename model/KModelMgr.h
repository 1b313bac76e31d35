// KModelMgr: a scene's registry of selectable models and the scene objects
// that own them. A registered model is listed under its owner's key (the
// owner's first identifying word), at most 20 models per owner; the registry
// owns nothing it points to and is not cleared before it goes.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"

#include <unordered_map>

#define KSCENE_OBJECT_MAX_MODEL 20

struct KMODEL_OWNER
{
    DWORD dwSceneObjectKey;                         // names the owner's entry in m_aSceneObjectToModel
    DWORD dwObjectType;                             // the owner's second identifying word
    DWORD dwObjectID;                               // the owner's first identifying word
};

struct KSCENE_OBJECT_MODELS
{
    IQV3DModel* ap3DModel[KSCENE_OBJECT_MAX_MODEL]; // a null entry is free
    unsigned    uCount;                             // non-null entries
};

class KModelMgr
{
public:
    KModelMgr();
    virtual ~KModelMgr();

    HRESULT RegisterModel(IQV3DModel* p3DModel, DWORD dwObjectType, DWORD dwObjectID);
    HRESULT UnregisterModel(IQV3DModel* p3DModel);
    HRESULT UnregisterSceneObject(DWORD dwSceneObjectKey, IQV3DModel* p3DModel);

    static DWORD GetSceneObjectKey(DWORD dwObjectType, DWORD dwObjectID) { return dwObjectID; }

public:
    std::unordered_map<IQV3DModel*, KMODEL_OWNER>   m_aModelToSceneObject;
    std::unordered_map<DWORD, KSCENE_OBJECT_MODELS> m_aSceneObjectToModel;
};
