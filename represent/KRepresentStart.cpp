/*
 * Builds the represent context in two steps linked only by s_pRepresent: the first creates it and
 * fills its members, the second gives it a scene, a window, a camera and a character. Both are
 * chains of checked calls, where the first failure jumps to Exit0 and returns FALSE. Nothing is
 * undone there, so s_pRepresent may then point to a partly built context.
 */
#include "represent/KRepresentStart.h"

#include "platform/QVCheck.h"
#include "represent/KRepresent.h"

#include <assert.h>

BOOL CreateRepresentContext(IQV3DEngineManager* pi3DEngine, IQV3DEngineXLogic* pi3DEngineXLogic, IRLLoader* piLoader,
                            const char* pcszFunction)
{
    BOOL                   bResult            = FALSE;
    int                    nRetCode           = FALSE;
    KRepresent*            pRepresent         = NULL;
    IQV3DAuxiliaryManager* piAuxiliaryManager = NULL;
    IQV3DModelManager*     piModelManager     = NULL;

    assert(pi3DEngine);                             // the engine is loaded first

    nRetCode = KRepresent::Init();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);
    pRepresent = s_pRepresent;
    QVLOG_PROCESS_ERROR_IN(pcszFunction, pRepresent);

    piAuxiliaryManager = pi3DEngine->GetAuxiliaryManager();
    piModelManager     = pi3DEngine->GetModelManager();
    nRetCode = pRepresent->Attach3DEngine(pi3DEngine, piModelManager, piAuxiliaryManager, pi3DEngineXLogic);
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);

    // A failure below this line returns FALSE with the loader already in the context; a caller
    // that released it too would release it twice.
    pRepresent->m_piLoader = piLoader;

    nRetCode = pRepresent->m_CharacterMgr.Init();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);
    nRetCode = pRepresent->m_FileStore.Init();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);
    // The IDs come from the table, so its Init must have succeeded first.
    pRepresent->m_FileStore.SetKnownIDs(pRepresent->m_CharacterMgr.GetRepresentIDs());

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL CreateRepresentScene(HWND hWnd, const char* pcszFunction)
{
    BOOL        bResult    = FALSE;
    int         nRetCode   = FALSE;
    HRESULT     hrRetCode  = E_FAIL;
    KRepresent* pRepresent = s_pRepresent;
    KRLScene*   prlScene   = NULL;

    assert(pRepresent);                             // the context's step comes first

    nRetCode = pRepresent->InitContext();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);

    hrRetCode = pRepresent->NewScene();
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);
    hrRetCode = pRepresent->AddSceneOutputWindow(hWnd);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);

    // The eye set next is off this point by -42.7, 42.028 and -440.95, so the view starts about
    // 445 units away, slightly from above.
    hrRetCode = pRepresent->SetLookAtPosition(6853.0f, 650.0f, 5670.0f);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);
    hrRetCode = pRepresent->SetPosition(6810.3f, 692.028f, 5229.05f);
    QVLOG_COM_PROCESS_ERROR_IN(pcszFunction, hrRetCode);

    prlScene = pRepresent->LookupScene();
    nRetCode = pRepresent->m_Character.AttachScene(prlScene);
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}
