// The settings file of the list windows' places: what it reads, what it
// refuses as damaged, and its write through a temporary.
#include "app/KViewerPlaces.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

TEST(KViewerPlaces, WhatIsWrittenReadsBackAndEachDamageGivesNothing)
{
    KVIEWER_PLACES Places;
    memset(&Places, 0, sizeof(Places));
    Places.Character = {TRUE, 120, -40, 280, 440};
    Places.Animation = {TRUE, 50, 510, 450, 220};
    const std::string strText = FormatViewerPlaces(Places);
    EXPECT_EQ("[Places]\r\nCharacterView=120,-40,280,440\r\nAnimationView=50,510,450,220\r\n", strText);

    KVIEWER_PLACES Read;
    ASSERT_TRUE(ParseViewerPlaces(strText.data(), strText.size(), &Read));
    EXPECT_TRUE(Read.Character.bSet && Read.Animation.bSet);
    EXPECT_EQ(-40, Read.Character.y);
    EXPECT_EQ(220, Read.Animation.nHeight);

    // one window only, LF line ends, no section line, blank lines
    ASSERT_TRUE(ParseViewerPlaces("\nAnimationView=1,2,300,200\n\n", 28, &Read));
    EXPECT_FALSE(Read.Character.bSet);
    EXPECT_EQ(300, Read.Animation.nWidth);

    const std::string aDamaged[] = {
        "CharacterView=120,140,280",                 // a number short
        "CharacterView=120,140,280,440,5",           // one too many
        "CharacterView=120,140,280,44x",
        "CharacterView= 120,140,280,440",
        "CharacterView=120,140,20,440",              // too small to be a window
        "CharacterView=99999,140,280,440",           // off any screen there is
        "CharacterView=1,2,280,440\nCharacterView=1,2,280,440",
        "AnimationView=oops",
        "Character View=1,2,280,440",
        "garbage",
        std::string("CharacterView=1,2,280,440\0", 26),
        std::string(5000, '\n'),
    };
    for (const std::string& strDamaged : aDamaged)
    {
        memset(&Read, 0x55, sizeof(Read));
        EXPECT_FALSE(ParseViewerPlaces(strDamaged.data(), strDamaged.size(), &Read)) << strDamaged;
        EXPECT_EQ(0x55555555u, (unsigned)Read.Character.bSet) << "a damaged text set a place: " << strDamaged;
    }
}

TEST(KViewerPlaces, TheFileIsWrittenWholeThroughATemporaryAndAMissingOneGivesNothing)
{
    KLogCapture    Log;
    KTempFolder    Folder;
    KVIEWER_PLACES Places;
    KVIEWER_PLACES Read;
    const std::string strPath = Folder.Join(KVIEWER_PLACES_FILE);

    EXPECT_FALSE(LoadViewerPlaces(strPath.c_str(), &Read));
    EXPECT_TRUE(Log.Texts().empty());               // no file yet is nothing to report

    memset(&Places, 0, sizeof(Places));
    Places.Character = {TRUE, 10, 20, 300, 400};
    Folder.WriteFile(std::string(KVIEWER_PLACES_FILE) + ".tmp", "a stale temporary stays untouched");
    ASSERT_TRUE(SaveViewerPlaces(strPath.c_str(), Places));
    ASSERT_TRUE(LoadViewerPlaces(strPath.c_str(), &Read));
    EXPECT_EQ(400, Read.Character.nHeight);
    EXPECT_FALSE(Read.Animation.bSet);
    std::string strStale;
    ASSERT_TRUE(Folder.ReadFile(std::string(KVIEWER_PLACES_FILE) + ".tmp", &strStale));
    EXPECT_EQ("a stale temporary stays untouched", strStale);
    WIN32_FIND_DATAA Found;
    HANDLE hFind = FindFirstFileA(Folder.Join("*.tmp").c_str(), &Found);
    int    nTemp = 0;
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            ++nTemp;
        while (FindNextFileA(hFind, &Found));
        FindClose(hFind);
    }
    EXPECT_EQ(1, nTemp);                            // the stale one: the write left none of its own

    Folder.WriteFile(KVIEWER_PLACES_FILE, "CharacterView=oops\r\n");
    EXPECT_FALSE(LoadViewerPlaces(strPath.c_str(), &Read));
    EXPECT_FALSE(Read.Character.bSet);
    EXPECT_TRUE(Log.Contains("cannot be read: the first places are used"));
}

// A link or a FIFO in the settings file's place is refused at once when the
// places are read, and writing them replaces a link itself: nothing is
// written through it, and no read waits on a FIFO.
TEST(KViewerPlaces, ALinkOrAFifoInTheFilesPlaceIsNeitherFollowedNorWaitedOn)
{
    struct KCASE
    {
        const char* pcszName;
        const char* pcszRefusal;
    };
    const KCASE aCase[] = {{"link", "it is a link"}, {"fifo", "it is a FIFO"}};
    KTempFolder Outside;
    Outside.WriteFile("victim", "CharacterView=10,20,300,400\r\n");
    for (const KCASE& Case : aCase)
    {
        KLogCapture       Log;
        KTempFolder       Folder;
        KVIEWER_PLACES    Places;
        KVIEWER_PLACES    Read;
        const std::string strPath = Folder.Join(KVIEWER_PLACES_FILE);
        const bool        bLink   = std::string(Case.pcszName) == "link";
        if (bLink ? !QVPlantLink(Outside.Join("victim"), strPath) : !QVMakeFifo(strPath))
            continue;                               // none of that kind here

        EXPECT_FALSE(LoadViewerPlaces(strPath.c_str(), &Read)) << Case.pcszName;
        EXPECT_FALSE(Read.Character.bSet) << Case.pcszName;
        EXPECT_TRUE(Log.Contains(Case.pcszRefusal)) << Case.pcszName;
        if (!bLink)
        {
            QVRemoveLink(strPath);                  // a FIFO left behind holds the folder's clean-up
            continue;
        }

        memset(&Places, 0, sizeof(Places));
        Places.Animation = {TRUE, 50, 60, 450, 220};
        ASSERT_TRUE(SaveViewerPlaces(strPath.c_str(), Places));
        ASSERT_TRUE(LoadViewerPlaces(strPath.c_str(), &Read));
        EXPECT_EQ(220, Read.Animation.nHeight);
        std::string strVictim;
        EXPECT_TRUE(Outside.ReadFile("victim", &strVictim));
        EXPECT_EQ("CharacterView=10,20,300,400\r\n", strVictim);
    }
}
