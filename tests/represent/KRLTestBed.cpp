/*
 * Provides the fakes and the fixture for tests of the represent context. The camera, scene and
 * manager write each engine operation as a line of text into one shared KFakeEngine, which can
 * also be told to make an operation fail. The loader answers from units built in memory and keeps
 * its own list of calls. The fixture makes the context, attaches the fakes, and at the end checks
 * that scenes, references, handlers and the loader were all given back.
 */
#include "tests/represent/KRLTestBed.h"

#include <stdio.h>
#include <string.h>

namespace
{

// Tests compare recorded calls as whole strings, so a change to this form, such as a space after a
// comma, breaks their expected texts.
std::string VectorText(const QV3DVECTOR& v)
{
    return "(" + KFakeFloat(v.x) + "," + KFakeFloat(v.y) + "," + KFakeFloat(v.z) + ")";
}

// the context only keeps these; nothing is ever called on them
alignas(8) char s_abAuxiliary[8], s_abXLogic[8];

}  // namespace

// ---------------------------------------------------------------- camera

KFakeCamera::KFakeCamera(KFakeEngine* pEngine)
    : m_pEngine(pEngine)
    , m_vPosition{ 0.0f, 0.0f, -100.0f }
    , m_vLookAt{ 0.0f, 0.0f, 0.0f }
    , m_vUp{ 0.0f, 1.0f, 0.0f }
    , m_vRight{ 1.0f, 0.0f, 0.0f }
{
}

// The three getters cannot be made to fail; only the setters ask ShouldFail.
HRESULT KFakeCamera::GetPosition(QV3DVECTOR* pPosition)
{
    m_pEngine->Record("camera.GetPosition()");
    *pPosition = m_vPosition;
    return S_OK;
}

// The call is recorded before the failure is decided, so a refused call is still seen, while the
// position stays what it was.
HRESULT KFakeCamera::SetPosition(QV3DVECTOR vPosition, DWORD dwFlags)
{
    m_pEngine->Record("camera.SetPosition(" + VectorText(vPosition) + "," + std::to_string(dwFlags) + ")");
    if (m_pEngine->ShouldFail("SetPosition"))
        return E_FAIL;
    m_vPosition = vPosition;
    return S_OK;
}

// Works as SetPosition does: on a failure the old target is kept.
HRESULT KFakeCamera::SetLookAtPosition(QV3DVECTOR vLookAt, DWORD dwFlags)
{
    m_pEngine->Record("camera.SetLookAtPosition(" + VectorText(vLookAt) + "," + std::to_string(dwFlags) + ")");
    if (m_pEngine->ShouldFail("SetLookAtPosition"))
        return E_FAIL;
    m_vLookAt = vLookAt;
    return S_OK;
}

HRESULT KFakeCamera::GetLookAtPosition(QV3DVECTOR* pLookAt)
{
    m_pEngine->Record("camera.GetLookAtPosition()");
    *pLookAt = m_vLookAt;
    return S_OK;
}

HRESULT KFakeCamera::GetUpDirection(QV3DVECTOR* pUp)
{
    m_pEngine->Record("camera.GetUpDirection()");
    *pUp = m_vUp;
    return S_OK;
}

HRESULT KFakeCamera::GetRightDirection(QV3DVECTOR* pRight)
{
    m_pEngine->Record("camera.GetRightDirection()");
    *pRight = m_vRight;
    return S_OK;
}

// ---------------------------------------------------------------- scene, manager

KFakeRLScene::KFakeRLScene(KFakeEngine* pEngine)
    : KFakeScene(pEngine)
    , m_Camera(pEngine)
    , m_bNoCamera(FALSE)
{
    // A pattern rather than zeros, so that options never passed cannot be mistaken for options
    // passed as zero.
    memset(&m_LoadOption, 0xCD, sizeof(m_LoadOption));
}

// The text holds only the lower bound of the options; the rest can be read from m_LoadOption,
// which is filled even when the load is made to fail. The last pointer is written as "p" or
// "null", because its address would differ from run to run.
HRESULT KFakeRLScene::LoadFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption,
                                   const QV3DSceneLoadOption* pOption, void* pvReserved)
{
    m_pEngine->Record(std::string("scene.LoadFromFile(\"") + pcszFilePath + "\"," + std::to_string(dwFlags) + "," +
                      std::to_string(dwOption) + "," + (pOption ? VectorText(pOption->vLowerBound) : "null") + "," +
                      (pvReserved ? "p" : "null") + ")");
    if (pOption)
        m_LoadOption = *pOption;
    if (m_pEngine->ShouldFail("LoadFromFile"))
        return E_FAIL;
    return S_OK;
}

// A window that is added has the ID 5, so its removal is recorded as scene.RemoveOutputWindow(5).
// On a failure *pnID is not written.
HRESULT KFakeRLScene::AddOutputWindow(const char* pcszName, HWND hWnd, DWORD dwFlags, DWORD dwOption, int* pnID)
{
    char szWindow[32];
    snprintf(szWindow, sizeof(szWindow), "%p", (void*)hWnd);
    m_pEngine->Record(std::string("scene.AddOutputWindow(\"") + pcszName + "\"," + szWindow + "," +
                      std::to_string(dwFlags) + "," + std::to_string(dwOption) + ")");
    if (m_pEngine->ShouldFail("AddOutputWindow"))
        return E_FAIL;
    *pnID = 5;
    return S_OK;
}

HRESULT KFakeRLScene::RemoveOutputWindow(int nID)
{
    m_pEngine->Record("scene.RemoveOutputWindow(" + std::to_string(nID) + ")");
    if (m_pEngine->ShouldFail("RemoveOutputWindow"))
        return E_FAIL;
    return S_OK;
}

// Leaves no line in the record. Set m_bNoCamera to see how the caller deals with a scene that has
// no camera.
IQV3DCamera* KFakeRLScene::GetCamera()
{
    return m_bNoCamera ? NULL : &m_Camera;
}

KFakeEngineManager::KFakeEngineManager(KFakeEngine* pEngine)
    : m_pEngine(pEngine)
    , m_Scene(pEngine)
    , m_nLiveScenes(0)
{
    memset(&m_Context, 0xCD, sizeof(m_Context));
    // Gives the scene a name, so that its removal reads engine.RemoveScene(scene).
    pEngine->Name(&m_Scene, "scene");
}

// There is one scene object, and each call hands out the same one; only the count tells them
// apart. Two calls without a removal give equal pointers and a count of 2.
HRESULT KFakeEngineManager::NewScene(DWORD dwSceneType, IQV3DScene** ppScene)
{
    m_pEngine->Record("engine.NewScene(" + std::to_string(dwSceneType) + ")");
    if (m_pEngine->ShouldFail("NewScene"))
        return E_FAIL;
    ++m_nLiveScenes;
    *ppScene = &m_Scene;
    return S_OK;
}

// A removal made to fail leaves the count up, and TearDown expects it to be 0.
HRESULT KFakeEngineManager::RemoveScene(IQV3DScene* pScene)
{
    m_pEngine->Record("engine.RemoveScene(" + m_pEngine->NameOf(pScene) + ")");
    if (m_pEngine->ShouldFail("RemoveScene"))
        return E_FAIL;
    --m_nLiveScenes;
    return S_OK;
}

HRESULT KFakeEngineManager::SetContext(const QV3DEngineContext* pContext)
{
    m_pEngine->Record("engine.SetContext()");
    // Copied before the failure is decided, so a test can look at a context that was refused.
    m_Context = *pContext;
    if (m_pEngine->ShouldFail("SetContext"))
        return E_FAIL;
    return S_OK;
}

// ---------------------------------------------------------------- loader

KFakeUnit& KFakeUnit::AddSocket(int nIndex, const char* pcszSocket, const char* pcszMesh, const char* pcszMaterial)
{
    aSocket.push_back(KRLSocket{ nIndex, pcszSocket, pcszMesh, pcszMaterial });
    return *this;
}

// The animation and its sockets go into two vectors at the same index, and Link joins them later.
// The name leads to the ID for GetAnimationID; a name used twice leads to the later ID.
KFakeUnit& KFakeUnit::AddAnimation(DWORD dwID, const char* pcszName, const char* pcszFile, int nPlayMode,
                                   std::vector<KRLSocket> aSockets)
{
    KRLAnimation Animation;
    memset(&Animation, 0, sizeof(Animation));
    Animation.dwAnimationID = dwID;
    // Only the pointer is kept, so the text must outlive the unit, as a string literal does.
    Animation.szFilePath    = pcszFile;
    Animation.nTrack        = 0;
    Animation.nPlayMode     = nPlayMode;
    Animation.fSpeed        = 1.5f;
    aAnimation.push_back(Animation);
    aAnimationSocket.push_back(aSockets);
    Names[pcszName] = dwID;
    return *this;
}

// Adding to a vector can move its elements, so the pointers between the structures are not set
// while the unit is being built. The loader calls this at each query instead, which lets a test
// add sockets or animations after the unit was first used.
void KFakeUnit::Link()
{
    Unit.pModel          = &Model;
    Unit.nAnimationCount = (int)aAnimation.size();
    Unit.pAnimations     = NULL;     // the loader is asked by ID; the array is not walked here
    Model.nSocketCount   = (int)aSocket.size();
    Model.pSockets       = aSocket.empty() ? NULL : aSocket.data();
    for (size_t i = 0; i < aAnimation.size(); ++i)
    {
        aAnimation[i].nSocketCount = (int)aAnimationSocket[i].size();
        aAnimation[i].pSockets     = aAnimationSocket[i].empty() ? NULL : aAnimationSocket[i].data();
    }
}

// Makes a unit with usable defaults and returns it for further Add calls. A second unit with the
// same ID replaces and destroys the first, so references and pointers to the first must not be
// used any more.
KFakeUnit& KFakeLoader::AddUnit(const char* pcszID, const char* pcszMDL)
{
    std::unique_ptr<KFakeUnit> pUnit(new KFakeUnit);
    memset(&pUnit->Unit, 0, sizeof(pUnit->Unit));
    memset(&pUnit->Model, 0, sizeof(pUnit->Model));
    pUnit->strID              = pcszID;
    pUnit->Model.szMDLFile    = pcszMDL;
    pUnit->Model.bSelectable  = TRUE;
    pUnit->Model.fHeight      = 100.0f;
    pUnit->Model.fMDLScale    = 1.0f;
    pUnit->Model.fSocketScale = 1.0f;
    // Taken before the move, which leaves pUnit empty. The unit itself stays where it is on the
    // heap, so the reference remains valid.
    KFakeUnit& rUnit = *pUnit;
    m_Units[pcszID] = std::move(pUnit);
    return rUnit;
}

// The question is recorded even when the ID is unknown and the answer is NULL.
const KRLUnit* KFakeLoader::GetUnit(const char* pcszRepresentID)
{
    m_aCall.push_back(std::string("GetUnit(") + pcszRepresentID + ")");
    auto it = m_Units.find(pcszRepresentID);
    if (it == m_Units.end())
        return NULL;
    it->second->Link();
    return &it->second->Unit;
}

BOOL KFakeLoader::Reset()
{
    m_aCall.push_back("Reset()");
    ++m_nReset;
    return m_bResetResult;
}

// The caller has only the KRLUnit, so the owner is found by comparing addresses. A pointer that
// belongs to no unit, NULL included, is recorded as "?" and gives NULL. The result points into the
// unit's vector and may become invalid when an animation is added.
const KRLAnimation* KFakeLoader::GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID)
{
    for (auto& Entry : m_Units)
    {
        if (&Entry.second->Unit != pUnit)
            continue;
        m_aCall.push_back("GetAnimation(" + Entry.first + "," + std::to_string(dwAnimationID) + ")");
        Entry.second->Link();
        for (const KRLAnimation& Animation : Entry.second->aAnimation)
            if (Animation.dwAnimationID == dwAnimationID)
                return &Animation;
        return NULL;
    }
    m_aCall.push_back("GetAnimation(?," + std::to_string(dwAnimationID) + ")");
    return NULL;
}

// Finds the unit as GetAnimation does. 0 means that the unit or the name is unknown, so no test
// animation should have the ID 0.
DWORD KFakeLoader::GetAnimationID(const KRLUnit* pUnit, const char* pcszName)
{
    for (auto& Entry : m_Units)
    {
        if (&Entry.second->Unit != pUnit)
            continue;
        m_aCall.push_back("GetAnimationID(" + Entry.first + "," + pcszName + ")");
        auto it = Entry.second->Names.find(pcszName);
        return it == Entry.second->Names.end() ? 0 : it->second;
    }
    m_aCall.push_back(std::string("GetAnimationID(?,") + pcszName + ")");
    return 0;
}

// ---------------------------------------------------------------- fixture

KRepresentTest::KRepresentTest()
    : m_Manager(&m_Engine)
    , m_pRepresent(NULL)
    , m_pCharacter(NULL)
    , m_bModelsLeft(false)
{
}

// The context is a single global object, so one left by an earlier test is an error here. Init has
// to come first, since both m_pRepresent and m_pCharacter point into what it makes.
void KRepresentTest::SetUp()
{
    ASSERT_EQ(nullptr, s_pRepresent);
    ASSERT_TRUE(KRepresent::Init());
    m_pRepresent = s_pRepresent;
    m_pCharacter = &m_pRepresent->m_Character;
    ASSERT_TRUE(m_pRepresent->Attach3DEngine(&m_Manager, &m_Engine.m_ModelManager,
                                             reinterpret_cast<IQV3DAuxiliaryManager*>(s_abAuxiliary),
                                             reinterpret_cast<IQV3DEngineXLogic*>(s_abXLogic)));
    // From here on the context uses the fake loader and has to release it: TearDown expects
    // exactly one release.
    m_pRepresent->m_piLoader = &m_Loader;
    m_Engine.Name(m_pCharacter, "character");
}

// Not part of SetUp, so that a test can also begin without a scene. The scene must be made before
// LookupScene can find it.
void KRepresentTest::MakeScene()
{
    ASSERT_EQ(S_OK, m_pRepresent->NewScene());
    ASSERT_TRUE(m_pCharacter->AttachScene(m_pRepresent->LookupScene()));
}

// For tests that look at what is left after the context has ended. The character is a member of
// the context, so both pointers are cleared, and TearDown then does not end it a second time.
void KRepresentTest::DeleteContext()
{
    KRepresent::UnInit();
    m_pRepresent = NULL;
    m_pCharacter = NULL;
}

void KRepresentTest::TearDown()
{
    if (m_pRepresent)
        DeleteContext();
    // Global as well, so it must not carry over into the next test.
    s_pRLCharacterView = NULL;

    EXPECT_EQ(1, m_Loader.m_nRelease);
    EXPECT_EQ(0, m_Manager.m_nLiveScenes);
    // A test that leaves models behind on purpose sets m_bModelsLeft and skips these two checks;
    // releasing too often is still counted as an error below.
    if (!m_bModelsLeft)
    {
        EXPECT_EQ(0, m_Engine.LiveReferences());
        EXPECT_EQ(0, m_Engine.RegisteredHandlers());
    }
    EXPECT_EQ(0, m_Engine.OverReleases());
}
