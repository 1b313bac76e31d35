/*
 * Holds the shared core pointer; a new core has no manager, so KModelGCMgr::Create returns null
 * until one is set.
 */
#include "model/KRepresentCore.h"

KRepresentCore* s_pRepresentCore = NULL;

KRepresentCore::KRepresentCore()
    : m_pi3DModelManager(NULL)
    , m_dwFrame(0)
{
}
