// KThread bound to base libraries whose KThread is a class of Microsoft's
// ABI (tests/abi/msvc/KThreadMsvc.cpp): 64 and 128 bytes, a plain and a
// virtual destructor, BOOL and void Destroy, the entry called from a stack
// aligned to 4 only; and one whose object is larger than the block the
// binding keeps for it. The library's trace tells what its members saw.
#include "platform/KThread.h"
#include "tests/platform/KThreadExpect.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// tests/abi/msvc/KThreadMsvc.cpp's trace
struct QVABI_KTHREAD_TRACE
{
    int nConstructed;
    int nCreated;
    int nEntries;
    int nDestroyed;
    int nDestructed;
    int nForeignWrites;
    int nObjectSize;
};
typedef QVABI_KTHREAD_TRACE* (*PFN_TRACE)();

struct KMSVC_LIBRARY
{
    HMODULE              hLibrary = NULL;
    KTHREAD_BINDING      Binding;
    QVABI_KTHREAD_TRACE* pTrace = NULL;

    explicit KMSVC_LIBRARY(const char* pcszName)
    {
        const char* pcszMissing = NULL;
        hLibrary = LoadLibraryA((QVTestExeFolder() + pcszName).c_str());
        EXPECT_NE((HMODULE)NULL, hLibrary) << pcszName;
        memset(&Binding, 0, sizeof(Binding));
        if (!hLibrary)
            return;
        EXPECT_TRUE(QVBindKThread(hLibrary, &Binding, &pcszMissing)) << (pcszMissing ? pcszMissing : "");
        PFN_TRACE pfnTrace = (PFN_TRACE)(void*)GetProcAddress(hLibrary, "QVAbiKThreadTrace");
        pTrace = pfnTrace ? pfnTrace() : NULL;
        EXPECT_NE(nullptr, pTrace);
    }
    ~KMSVC_LIBRARY()
    {
        if (hLibrary)
            FreeLibrary(hLibrary);
    }
};

}  // namespace

TEST(KThreadMsvc, EachFormIsBoundAndItsMembersRunOnAnObjectNobodyElseWrites)
{
    const struct
    {
        const char* pcszLibrary;
        int         nSize;
        bool        bVoidDestroy;
    } aCases[] = {
        { "Radiva_Vod5_Msvc64.dll", 64, false },
        { "Radiva_Vod5_Msvc128.dll", 128, true },
        { "Radiva_Vod5_Msvc64Virtual.dll", 64, true },
        { "Radiva_Vod5_Msvc128Virtual.dll", 128, false },
    };

    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.pcszLibrary);
        KMSVC_LIBRARY Library(Case.pcszLibrary);
        ASSERT_NE(nullptr, Library.pTrace);
        EXPECT_EQ(Case.nSize, Library.pTrace->nObjectSize);
        EXPECT_EQ(Case.bVoidDestroy, Library.Binding.pfnDestroyVoid != NULL);

        ExpectAWorkingThread(&Library.Binding);
        // two threads, each entered once; Destroy asked before, during and
        // after them; one object built and destroyed
        EXPECT_EQ(1, Library.pTrace->nConstructed);
        EXPECT_EQ(2, Library.pTrace->nCreated);
        EXPECT_EQ(2, Library.pTrace->nEntries);
        EXPECT_EQ(3, Library.pTrace->nDestroyed);
        EXPECT_EQ(1, Library.pTrace->nDestructed);
        EXPECT_EQ(0, Library.pTrace->nForeignWrites);
        EXPECT_EQ(0, Library.Binding.nOverrun);
    }
}

// 6000 bytes: the object runs into the guard after the 4096 kept for it.
// One line says so, the threads are the program's own, and the library's
// object, whole inside the block, is still built and destroyed by it.
TEST(KThreadMsvc, AnObjectLargerThanTheBlockIsToldOnceAndNothingCrashes)
{
    KLogCapture   Log;
    KMSVC_LIBRARY Library("Radiva_Vod5_MsvcLarge.dll");
    ASSERT_NE(nullptr, Library.pTrace);

    ExpectAWorkingThread(&Library.Binding);
    ExpectAWorkingThread(&Library.Binding);
    EXPECT_NE(0, Library.Binding.nOverrun);
    EXPECT_EQ(1, Library.pTrace->nConstructed) << "a later object is not given to the library";
    EXPECT_EQ(0, Library.pTrace->nCreated);
    EXPECT_EQ(1, Library.pTrace->nDestructed);
    EXPECT_EQ(0, Library.pTrace->nForeignWrites);
    int nTold = 0;
    for (const std::string& strText : Log.Texts())
        nTold += strText.find("KThread: Radiva_Vod5.dll's object overran the 4096 bytes kept for it; "
                              "the threads are the program's own") != std::string::npos;
    EXPECT_EQ(1, nTold);
}
