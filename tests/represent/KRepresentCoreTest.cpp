/*
 * Takes the represent context through its life: Init makes it, Attach3DEngine gives it the four
 * engine interfaces, and UnInit or a plain delete ends it. The tests share the globals
 * s_pRepresent and s_pRepresentCore, so a context left by one would be met by the next; the
 * fixture ends with UnInit for that reason. The interfaces are bare addresses and the loader only
 * counts its releases, so no engine or file is needed.
 */
#include "represent/KRepresent.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// the context only keeps these; nothing is ever called on them
alignas(8) char s_abEngine[8], s_abModelManager[8], s_abAuxiliary[8], s_abXLogic[8];

// Four separate buffers give four different addresses, so a mixed-up pair would show in the
// comparisons. No object lives in them, and a virtual call through one would find no function
// table.
IQV3DEngineManager*    Engine() { return reinterpret_cast<IQV3DEngineManager*>(s_abEngine); }
IQV3DModelManager*     ModelManager() { return reinterpret_cast<IQV3DModelManager*>(s_abModelManager); }
IQV3DAuxiliaryManager* Auxiliary() { return reinterpret_cast<IQV3DAuxiliaryManager*>(s_abAuxiliary); }
IQV3DEngineXLogic*     XLogic() { return reinterpret_cast<IQV3DEngineXLogic*>(s_abXLogic); }

class KRecordingLoader : public IRLLoader
{
public:
    int m_nRelease = 0;

    // The loader does not delete itself here, so it can live on the test's stack and be read after
    // the context is gone.
    void            Release() override { ++m_nRelease; }
    const KRLUnit*  GetUnit(const char*) override { return NULL; }
    HRESULT         ReservedSlot2() override { return E_FAIL; }
    HRESULT         ReservedSlot3() override { return E_FAIL; }
    BOOL            Reset() override { return TRUE; }
    HRESULT         ReservedSlot5() override { return E_FAIL; }
    const KRLAnimation* GetAnimation(const KRLUnit*, DWORD) override { return NULL; }
    DWORD           GetAnimationID(const KRLUnit*, const char*) override { return 0; }
};

class KRepresentCoreTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too. Tests that have no context left by then rely on UnInit
    // accepting that.
    void TearDown() override { KRepresent::UnInit(); }

    KLogCapture m_Log;
};

TEST_F(KRepresentCoreTest, InitMakesOneContextWithItsStartingValues)
{
    ASSERT_EQ(nullptr, s_pRepresent);
    ASSERT_EQ(nullptr, s_pRepresentCore);
    ASSERT_TRUE(KRepresent::Init());
    KRepresent* pRepresent = s_pRepresent;
    ASSERT_NE(nullptr, pRepresent);
    // the model layer reads the same context through its core
    EXPECT_EQ(static_cast<KRepresentCore*>(pRepresent), s_pRepresentCore);

    EXPECT_EQ(nullptr, pRepresent->m_pi3DEngine);
    EXPECT_EQ(nullptr, pRepresent->m_pi3DModelManager);
    EXPECT_EQ(0u, pRepresent->m_dwFrame);
    EXPECT_EQ(0u, pRepresent->m_dwScene);
    EXPECT_EQ(nullptr, pRepresent->m_piLoader);
    EXPECT_EQ(TRUE, pRepresent->m_bShowName);
    EXPECT_EQ(TRUE, pRepresent->m_bShowTitle);

    // a second Init keeps the one context
    pRepresent->m_dwFrame = 5;
    // The frame 5 is a mark: a fresh context would start at 0.
    ASSERT_TRUE(KRepresent::Init());
    EXPECT_EQ(pRepresent, s_pRepresent);
    EXPECT_EQ(5u, s_pRepresent->m_dwFrame);
    EXPECT_TRUE(m_Log.Texts().empty());

    KRepresent::UnInit();
    EXPECT_EQ(nullptr, s_pRepresent);
    EXPECT_EQ(nullptr, s_pRepresentCore);
}

TEST_F(KRepresentCoreTest, Attach3DEngineOnceWithEveryInterface)
{
    ASSERT_TRUE(KRepresent::Init());
    KRepresent* pRepresent = s_pRepresent;

    struct CASE
    {
        bool bEngine, bModelManager, bAuxiliary, bXLogic;
    };
    // Each row leaves out one interface. A refusal must store none of the other three, or the
    // context would be half attached.
    const CASE aCase[] = {
        { false, true, true, true }, { true, false, true, true },
        { true, true, false, true }, { true, true, true, false },
    };
    for (const CASE& Case : aCase)
    {
        EXPECT_FALSE(pRepresent->Attach3DEngine(Case.bEngine ? Engine() : NULL, Case.bModelManager ? ModelManager() : NULL,
                                                Case.bAuxiliary ? Auxiliary() : NULL, Case.bXLogic ? XLogic() : NULL));
        EXPECT_EQ(nullptr, pRepresent->m_pi3DEngine);
        EXPECT_EQ(nullptr, pRepresent->m_pi3DModelManager);
        EXPECT_EQ(nullptr, pRepresent->m_piAuxiliaryManager);
        EXPECT_EQ(nullptr, pRepresent->m_pi3DEngineXLogic);
    }

    ASSERT_TRUE(pRepresent->Attach3DEngine(Engine(), ModelManager(), Auxiliary(), XLogic()));
    EXPECT_EQ(Engine(), pRepresent->m_pi3DEngine);
    EXPECT_EQ(ModelManager(), pRepresent->m_pi3DModelManager);
    EXPECT_EQ(Auxiliary(), pRepresent->m_piAuxiliaryManager);
    EXPECT_EQ(XLogic(), pRepresent->m_pi3DEngineXLogic);

    // attached exactly once
    alignas(8) static char s_abOther[8];
    EXPECT_FALSE(pRepresent->Attach3DEngine(reinterpret_cast<IQV3DEngineManager*>(s_abOther), ModelManager(),
                                            Auxiliary(), XLogic()));
    EXPECT_EQ(Engine(), pRepresent->m_pi3DEngine);
    EXPECT_TRUE(m_Log.Texts().empty());
}

TEST_F(KRepresentCoreTest, Attach3DEngineWithoutContextFails)
{
    // Not registered in s_pRepresent, so the call fails although all four interfaces are given.
    KRepresent Detached;
    EXPECT_FALSE(Detached.Attach3DEngine(Engine(), ModelManager(), Auxiliary(), XLogic()));
    EXPECT_EQ(nullptr, Detached.m_pi3DEngine);
}

TEST_F(KRepresentCoreTest, ContextReleasesItsLoaderOnce)
{
    KRecordingLoader Loader;
    ASSERT_TRUE(KRepresent::Init());
    s_pRepresent->m_piLoader = &Loader;
    // Deleted directly, so the count comes from the destructor. Both globals are then cleared by
    // hand, so that TearDown's UnInit meets no pointer to the deleted context.
    delete s_pRepresent;
    s_pRepresent     = NULL;
    s_pRepresentCore = NULL;
    EXPECT_EQ(1, Loader.m_nRelease);
}

}  // namespace
