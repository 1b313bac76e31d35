// KThread through its binding: on the stand-in (bound by its decorations),
// and on Windows beside the variants the game's library might be: no
// KThread at all (a thread of our own), a larger object, one larger than the
// block kept for it, a failing Create.
#include "platform/KThread.h"
#include "tests/platform/KThreadExpect.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

TEST(KThread, TheStandInIsBoundAndRunsAThreadWithinItsObject)
{
    KTHREAD_BINDING* pBinding = QVGetKThreadBinding();

    ASSERT_NE(nullptr, pBinding);
    EXPECT_NE(nullptr, pBinding->pfnConstruct);
    EXPECT_NE(nullptr, pBinding->pfnCreate);
    EXPECT_NE(nullptr, pBinding->pfnDestroy) << "the stand-in's Destroy returns BOOL";
    ExpectAWorkingThread(pBinding);
}

#ifdef _WIN32

TEST(KThread, EachFormOfTheLibraryGivesAWorkingThread)
{
    struct KCASE
    {
        const char* pcszLibrary;
        BOOL        bBound;
        const char* pcszMissing;
    } aCases[] = {
        { "Radiva_Vod5_Wide.dll",     TRUE,  NULL },           // its object writes 128 bytes
        { "Radiva_Vod5_NoKThread.dll", FALSE, "constructor" },  // a thread of our own
    };

    for (const KCASE& Case : aCases)
    {
        SCOPED_TRACE(Case.pcszLibrary);
        KBOUND_LIBRARY Library(Case.pcszLibrary);
        ASSERT_NE((HMODULE)NULL, Library.hLibrary);
        EXPECT_EQ(Case.bBound, Library.bBound);
        if (Case.pcszMissing)
        {
            EXPECT_STREQ(Case.pcszMissing, Library.pcszMissing);
        }
        EXPECT_EQ(Case.bBound, Library.Binding.pfnCreate != NULL);
        ExpectAWorkingThread(&Library.Binding);
    }
}

// An object that writes past the block kept for it: the guard after the
// block catches it at the constructor, one line says so, and this object and
// every later one run their function on a thread of our own.
TEST(KThread, AnObjectLargerThanItsBlockIsToldOnceAndTheThreadsAreOurOwn)
{
    KBOUND_LIBRARY Library("Radiva_Vod5_Overrun.dll");
    ASSERT_TRUE(Library.bBound);
    KLogCapture Log;
    ExpectAWorkingThread(&Library.Binding);
    EXPECT_NE(0, Library.Binding.nOverrun);
    ExpectAWorkingThread(&Library.Binding);
    EXPECT_EQ(1, QVOverrunLinesLogged(Log));
}

// A thread that cannot be made: Create says so at once, Destroy and the
// destructor do not wait for anything.
TEST(KThread, ACreateThatFailsLeavesNothingToWaitFor)
{
    KBOUND_LIBRARY Library("Radiva_Vod5_NoCreate.dll");
    ASSERT_TRUE(Library.bBound);
    KThread Thread(&Library.Binding);
    KWORK   Work1;
    EXPECT_FALSE(Thread.Create(Work, &Work1));
    EXPECT_TRUE(Thread.Destroy());
    EXPECT_EQ(0, Work1.nRuns.load());
}

#endif
