// KRLSceneObject: the base of everything that stands in a scene and owns
// models. It is the animation-event handler that the model helpers register
// on a model's tracks, and its two identifying words file its selectable
// models in the scene's model registry (the second word is passed first).
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"

#define KRL_OBJECT_STATE_IGNORE_EVENTS  2           // m_nObjectState that makes the object ignore the engine's notifications

class KRLSceneObject : public IQV3DAnimationEventHandler
{
public:
    KRLSceneObject();

    virtual HRESULT OnPositionChange(const QV3DVECTOR* pPosition) = 0;
    virtual HRESULT OnRotationChange(const QV3DQUATERNION* pRotation) = 0;
    virtual HRESULT OnAlphaChange(float fAlpha) = 0;
    virtual HRESULT GetBBox(QV3DVECTOR* pMin, QV3DVECTOR* pMax) = 0;

    // after the handler's operations, so that the engine's slots stay as they are
    virtual ~KRLSceneObject();

public:
    DWORD m_dwObjectID;                             // first identifying word, -1 unless set
    DWORD m_dwObjectType;                           // second identifying word
    int   m_nObjectState;                           // KRL_OBJECT_STATE_IGNORE_EVENTS: the engine's notifications are ignored
};
