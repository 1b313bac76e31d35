#include "represent/KRepresent.h"

#include "platform/QVCheck.h"

#include <new>

KRepresent* s_pRepresent = NULL;

KRepresent::KRepresent()
    : m_pi3DEngine(NULL)
    , m_pi3DModelManager(NULL)
    , m_piAuxiliaryManager(NULL)
    , m_pi3DEngineXLogic(NULL)
    , m_dwFrame(0)
    , m_dwScene(0)
    , m_piLoader(NULL)
    , m_bShowName(TRUE)
    , m_bShowTitle(TRUE)
    , m_nLastMouseX(0)
    , m_nLastMouseY(0)
{
}

KRepresent::~KRepresent()
{
    // scenes still registered give back the models they collected
    m_SceneMgr.Exit();

    if (m_piLoader)
    {
        m_piLoader->Release();
        m_piLoader = NULL;
    }
}

BOOL KRepresent::Init()
{
    BOOL bResult = FALSE;

    // a second context must never exist: an existing one is kept as it is
    if (s_pRepresent == NULL)
    {
        s_pRepresent = new (std::nothrow) KRepresent;
        QVLOG_PROCESS_ERROR(s_pRepresent);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRepresent::Attach3DEngine(IQV3DEngineManager* pi3DEngine, IQV3DModelManager* pi3DModelManager,
                                IQV3DAuxiliaryManager* piAuxiliaryManager, IQV3DEngineXLogic* pi3DEngineXLogic)
{
    BOOL bResult = FALSE;

    QV_PROCESS_ERROR(s_pRepresent);
    QV_PROCESS_ERROR(pi3DEngine && pi3DModelManager && piAuxiliaryManager && pi3DEngineXLogic);
    QV_PROCESS_ERROR(m_pi3DEngine == NULL && m_pi3DModelManager == NULL);
    QV_PROCESS_ERROR(m_piAuxiliaryManager == NULL && m_pi3DEngineXLogic == NULL);

    m_pi3DEngine         = pi3DEngine;
    m_pi3DModelManager   = pi3DModelManager;
    m_piAuxiliaryManager = piAuxiliaryManager;
    m_pi3DEngineXLogic   = pi3DEngineXLogic;

    bResult = TRUE;
Exit0:
    return bResult;
}
