// KThread bound to base libraries whose KThread is a class of Microsoft's
// ABI (tests/abi/msvc/KThreadMsvc.cpp): 64 and 128 bytes, a plain and a
// virtual destructor, BOOL and void Destroy, the entry called from a stack
// aligned to 4 only; and one whose object is larger than the block the
// binding keeps for it. The library's trace tells what its members saw.
#include "platform/KThread.h"
#include "tests/abi/QVAbiShared.h"
#include "tests/platform/KThreadExpect.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The library's own trace of its members.
QVABI_KTHREAD_TRACE* TraceOf(const KBOUND_LIBRARY& Library)
{
    typedef QVABI_KTHREAD_TRACE* (*PFN_TRACE)();
    PFN_TRACE pfnTrace = Library.hLibrary ? (PFN_TRACE)(void*)GetProcAddress(Library.hLibrary, "QVAbiKThreadTrace") : NULL;
    return pfnTrace ? pfnTrace() : NULL;
}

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
        KBOUND_LIBRARY       Library(Case.pcszLibrary);
        QVABI_KTHREAD_TRACE* pTrace = TraceOf(Library);
        ASSERT_TRUE(Library.bBound);
        ASSERT_NE(nullptr, pTrace);
        EXPECT_EQ(Case.nSize, pTrace->nObjectSize);
        EXPECT_EQ(Case.bVoidDestroy, Library.Binding.pfnDestroyVoid != NULL);

        ExpectAWorkingThread(&Library.Binding);
        // two threads, each entered once; Destroy asked before, during and
        // after them; one object built and destroyed
        EXPECT_EQ(1, pTrace->nConstructed);
        EXPECT_EQ(2, pTrace->nCreated);
        EXPECT_EQ(2, pTrace->nEntries);
        EXPECT_EQ(3, pTrace->nDestroyed);
        EXPECT_EQ(1, pTrace->nDestructed);
        EXPECT_EQ(0, pTrace->nForeignWrites);
        EXPECT_EQ(0, Library.Binding.nOverrun);
    }
}

// 6000 bytes: the object runs into the guard after the 4096 kept for it.
// One line says so, the threads are the program's own, and the library's
// object, whole inside the block, is still built and destroyed by it.
TEST(KThreadMsvc, AnObjectLargerThanTheBlockIsToldOnceAndNothingCrashes)
{
    KBOUND_LIBRARY       Library("Radiva_Vod5_MsvcLarge.dll");
    QVABI_KTHREAD_TRACE* pTrace = TraceOf(Library);
    ASSERT_TRUE(Library.bBound);
    ASSERT_NE(nullptr, pTrace);
    KLogCapture Log;

    ExpectAWorkingThread(&Library.Binding);
    ExpectAWorkingThread(&Library.Binding);
    EXPECT_NE(0, Library.Binding.nOverrun);
    EXPECT_EQ(1, pTrace->nConstructed) << "a later object is not given to the library";
    EXPECT_EQ(0, pTrace->nCreated);
    EXPECT_EQ(1, pTrace->nDestructed);
    EXPECT_EQ(0, pTrace->nForeignWrites);
    EXPECT_EQ(1, QVOverrunLinesLogged(Log));
}
