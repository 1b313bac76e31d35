/*
 * Starts an object with its ID unset and its type and state 0.
 */
#include "model/KRLSceneObject.h"

KRLSceneObject::KRLSceneObject()
    : m_dwObjectID(0xFFFFFFFF)
    , m_dwObjectType(0)
    , m_nObjectState(0)
{
}

KRLSceneObject::~KRLSceneObject()
{
}
