// The represent layer's test bed: the model layer's recording engine with a
// scene that has a camera and output windows and an engine manager that
// makes it, an in-memory loader, a test double of the character view, and a
// represent context wired to all of them.
#pragma once

#include "model/KRLScene.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "represent/IRLCharacterView.h"
#include "represent/KRepresent.h"
#include "tests/model/KFakeEngine.h"
#include "tests/model/KModelTestFixture.h"
#include "tests/support/QVTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define KRL_RESERVED(n) HRESULT Reserved##n() override { return E_FAIL; }

class KFakeCamera : public IQV3DCamera
{
public:
    explicit KFakeCamera(KFakeEngine* pEngine);

    HRESULT GetPosition(QV3DVECTOR* pPosition) override;
    HRESULT SetPosition(QV3DVECTOR vPosition, DWORD dwFlags) override;
    HRESULT SetLookAtPosition(QV3DVECTOR vLookAt, DWORD dwFlags) override;
    HRESULT GetLookAtPosition(QV3DVECTOR* pLookAt) override;
    HRESULT GetUpDirection(QV3DVECTOR* pUp) override;
    HRESULT GetRightDirection(QV3DVECTOR* pRight) override;

    KRL_RESERVED(0) KRL_RESERVED(1) KRL_RESERVED(2) KRL_RESERVED(7) KRL_RESERVED(8) KRL_RESERVED(9)
    KRL_RESERVED(10) KRL_RESERVED(11) KRL_RESERVED(12) KRL_RESERVED(13) KRL_RESERVED(14) KRL_RESERVED(15)
    KRL_RESERVED(17) KRL_RESERVED(18)

    KFakeEngine* m_pEngine;
    QV3DVECTOR   m_vPosition;
    QV3DVECTOR   m_vLookAt;
    QV3DVECTOR   m_vUp;
    QV3DVECTOR   m_vRight;
};

// records LoadFromFile, the output windows and hands out its camera
class KFakeRLScene : public KFakeScene
{
public:
    explicit KFakeRLScene(KFakeEngine* pEngine);

    HRESULT LoadFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption, const QV3DSceneLoadOption* pOption,
                         void* pvReserved) override;
    HRESULT AddOutputWindow(const char* pcszName, HWND hWnd, DWORD dwFlags, DWORD dwOption, int* pnID) override;
    HRESULT RemoveOutputWindow(int nID) override;
    IQV3DCamera* GetCamera() override;

    KFakeCamera         m_Camera;
    BOOL                m_bNoCamera;
    QV3DSceneLoadOption m_LoadOption;               // as the last LoadFromFile got it
};

class KFakeEngineManager : public IQV3DEngineManager
{
public:
    explicit KFakeEngineManager(KFakeEngine* pEngine);

    HRESULT Init(DWORD, DWORD, HWND, HWND) override { return S_OK; }
    DWORD   Release() override { return 0; }
    IQV3DModelManager* GetModelManager() override { return &m_pEngine->m_ModelManager; }
    IQV3DAuxiliaryManager* GetAuxiliaryManager() override { return NULL; }
    HRESULT FrameMove() override { return S_OK; }
    HRESULT Render() override { return S_OK; }
    HRESULT NewScene(DWORD dwSceneType, IQV3DScene** ppScene) override;
    HRESULT RemoveScene(IQV3DScene* pScene) override;
    HRESULT SetContext(const QV3DEngineContext* pContext) override;

    KRL_RESERVED(3) KRL_RESERVED(5) KRL_RESERVED(6) KRL_RESERVED(9) KRL_RESERVED(10) KRL_RESERVED(13)
    KRL_RESERVED(14) KRL_RESERVED(15) KRL_RESERVED(16) KRL_RESERVED(17) KRL_RESERVED(18) KRL_RESERVED(19)
    KRL_RESERVED(20) KRL_RESERVED(21) KRL_RESERVED(22) KRL_RESERVED(23) KRL_RESERVED(24) KRL_RESERVED(25)
    KRL_RESERVED(26) KRL_RESERVED(27) KRL_RESERVED(28) KRL_RESERVED(29) KRL_RESERVED(30) KRL_RESERVED(31)
    KRL_RESERVED(32) KRL_RESERVED(33) KRL_RESERVED(34) KRL_RESERVED(35) KRL_RESERVED(36) KRL_RESERVED(37)
    KRL_RESERVED(38) KRL_RESERVED(39) KRL_RESERVED(40)

    KFakeEngine*      m_pEngine;
    KFakeRLScene      m_Scene;
    int               m_nLiveScenes;                // NewScene minus RemoveScene
    QV3DEngineContext m_Context;                    // as SetContext got it
};

// an animation track whose play type the test decides
class KFakePlayController : public IQV3DAnimationController
{
public:
    KFakePlayController(DWORD dwPlayType, IQV3DModel* p3DModel) : m_dwPlayType(dwPlayType), m_p3DModel(p3DModel) {}

    HRESULT SetSpeed(float) override { return S_OK; }
    HRESULT Seek(DWORD, int) override { return S_OK; }
    HRESULT RegisterEventHandler(IQV3DAnimationEventHandler*) override { return S_OK; }
    HRESULT UnregisterEventHandler(IQV3DAnimationEventHandler*) override { return S_OK; }
    DWORD   GetPlayType() override { return m_dwPlayType; }
    IQV3DModel* GetModel() override { return m_p3DModel; }

    KRL_RESERVED(0) KRL_RESERVED(1) KRL_RESERVED(2) KRL_RESERVED(4) KRL_RESERVED(6) KRL_RESERVED(7)
    KRL_RESERVED(8) KRL_RESERVED(11) KRL_RESERVED(13)

    DWORD       m_dwPlayType;
    IQV3DModel* m_p3DModel;
};

#undef KRL_RESERVED

// One unit of the in-memory loader, built by the test.
struct KFakeUnit
{
    std::string                             strID;
    KRLUnit                                 Unit;
    KRLUnitModel                            Model;
    std::vector<KRLSocket>                  aSocket;
    std::deque<KRLAnimation>                aAnimation;
    std::deque<std::vector<KRLSocket>>      aAnimationSocket;
    std::map<std::string, DWORD>            Names;

    KFakeUnit& AddSocket(int nIndex, const char* pcszSocket, const char* pcszMesh, const char* pcszMaterial = "");
    // nPlayMode 0 once, 1 loop
    KFakeUnit& AddAnimation(DWORD dwID, const char* pcszName, const char* pcszFile, int nPlayMode,
                            std::vector<KRLSocket> aSockets = {});
    void       Link();                              // the records' pointers to the containers
};

// The represent library's loader over units built in memory; records its calls.
class KFakeLoader : public IRLLoader
{
public:
    KFakeUnit& AddUnit(const char* pcszID, const char* pcszMDL);   // height 100, scales 1, tint 0/0

    void                Release() override { ++m_nRelease; }
    const KRLUnit*      GetUnit(const char* pcszRepresentID) override;
    HRESULT             ReservedSlot2() override { return E_FAIL; }
    HRESULT             ReservedSlot3() override { return E_FAIL; }
    BOOL                Reset() override;
    HRESULT             ReservedSlot5() override { return E_FAIL; }
    const KRLAnimation* GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID) override;
    DWORD               GetAnimationID(const KRLUnit* pUnit, const char* pcszName) override;

    std::map<std::string, std::unique_ptr<KFakeUnit>> m_Units;
    std::vector<std::string>                          m_aCall;
    int                                               m_nRelease = 0;
    int                                               m_nReset   = 0;
    BOOL                                              m_bResetResult = TRUE;
};

class KFakeCharacterView : public IRLCharacterView
{
public:
    void SelectCharacter(DWORD dwRepresentID) override { m_adwSelected.push_back(dwRepresentID); }

    std::vector<DWORD> m_adwSelected;
};

// A represent context on the fake engine and the fake loader. At the end the
// context is deleted as at shutdown: every engine model must be given back,
// every scene removed and the loader released once.
class KRepresentTest : public ::testing::Test
{
protected:
    KRepresentTest();

    void SetUp() override;
    void TearDown() override;

    // scene 3, with the character attached to it
    void MakeScene();
    // the viewer's shutdown of the context
    void DeleteContext();

    std::vector<std::string> Logged() const { return KWithoutLines(m_Log.Texts()); }

    KLogCapture        m_Log;
    KFakeEngine        m_Engine;
    KFakeEngineManager m_Manager;
    KFakeLoader        m_Loader;
    KRepresent*        m_pRepresent;
    KRLCharacter*      m_pCharacter;
    bool               m_bModelsLeft;               // the test makes the engine keep models
};
