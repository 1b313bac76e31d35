// KModelGCMgr: a scene's collector of engine models. It creates models
// through the engine's model manager, and a model given up with Destroy is
// released at the next Activate, once the frame that unloaded it is drawn.
// Auto-remove render entities stay in their scene until their animation
// ends; they are then faded out and taken out and released at the next
// Activate. Every entry holds one reference. An entry leaves its list as
// soon as it is handled, so a purge that stops part-way never releases a
// model twice; destruction frees the lists and releases nothing (Exit runs
// first).
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"

#include <list>

struct KRLScene;

struct KAutoRemoveRenderEntity
{
    KRLScene*   pRLScene;                           // the scene whose engine scene holds the entity
    IQV3DModel* p3DModel;                           // one reference
    BOOL        bSelectable;                        // as it was added; passed again on removal
};

class KModelGCMgr : public IQV3DAnimationEventHandler
{
public:
    KModelGCMgr();
    // not virtual: the engine's slots of the handler stay as they are
    ~KModelGCMgr();

    static IQV3DModel* Create(const char* szFilePath, BOOL bCreateFlag);   // one reference, or null
    BOOL Destroy(IQV3DModel* p3DModel);             // queued; released at the next Activate
    BOOL Activate();                                // once per frame, after the engine has drawn
    void Exit();                                    // at shutdown: everything goes

    virtual HRESULT OnPlayAnimationFinish(IQV3DAnimationController* pController);
    virtual HRESULT OnAnimationEvent(DWORD dwParam1, DWORD dwParam2, DWORD dwParam3);
    virtual HRESULT OnMotionNotify(DWORD dwParam1, DWORD dwParam2, DWORD dwParam3);

    BOOL PurgeAutoRemoveRenderEntity();
    BOOL PurgeAutoRemoveRenderEntityGC();
    BOOL PurgeDestroyedModel();

private:
    friend class KModelGCMgrTestAccess;

    std::list<IQV3DModel*>             m_DestroyList;
    std::list<KAutoRemoveRenderEntity> m_FirstAutoRemoveList;
    std::list<KAutoRemoveRenderEntity> m_SecondAutoRemoveList;
    std::list<KAutoRemoveRenderEntity> m_GCList;
    DWORD                              m_dwGCLogFrame;   // frame mark of the collection-count warning
};
