// The viewer's commands on the views: the views' test bed (its client, both
// views, the represent context and scene 3) with the viewer's command
// handling on it.
#include "app/KNuvSingleton.h"
#include "represent/KRepresent.h"
#include "resources/resource.h"
#include "tests/views/KViewsTestBed.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

#include <commctrl.h>
#include <windows.h>

using ::testing::ElementsAre;

// After the viewer's restore-all every file is official again, and so is
// what the views show: each filled Description cell (cleared where the
// official unit cannot be read) and the NPC shown.
TEST_F(KViewsTest, RestoreAllShowsTheOfficialFilesAgain)
{
    const std::string strOfficial7 = KViewsReadFile(KViewsFilePath(7));
    // rows filled with what the official files hold: filled again alike
    Notify(CharacterWindow(), NM_CLICK, 2);
    Notify(CharacterWindow(), NM_CLICK, 4);
    struct STEP
    {
        int         nRow;
        const char* pcszTyped;
    } aStep[] = {{1, "3"}, {3, "401"}, {0, "401"}};   // 7 as the guard, 15 and 3 as the lady
    for (const STEP& Step : aStep)
    {
        Focus(CharacterList(), Step.nRow);
        Notify(CharacterWindow(), NM_CLICK, Step.nRow);
        KSHOWN Shown;
        WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
                   [&](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, Step.pcszTyped); });
        ASSERT_TRUE(Shown.bShown);
    }
    ASSERT_THAT(Column(CharacterList(), KCHARACTER_COLUMN_DESCRIPTION),
                ElementsAre(L"lady", L"city guard", L"child", L"lady", L"lady"));
    ASSERT_STREQ("lady", s_pRepresent->m_Character.m_pUnit->pModel->szDescription);
    for (DWORD dwID : {3u, 7u, 15u})
        EXPECT_TRUE(s_CharacterView->IsMarked(dwID)) << dwID;
    m_pLoader->m_nReset = 0;
    m_Log.Clear();

    KNuvSingleton Viewer;                           // the command's owner; the bed holds the context and the views
    KSHOWN        Box;
    WithDialog([&] { Viewer.OnCommand(ID_FILE_RESTORE_ALL); }, &Box, IDOK);
    ASSERT_TRUE(Box.bShown);
    EXPECT_FALSE(m_Client.Exists(KViewsFilePath(3)));
    EXPECT_EQ(strOfficial7, KViewsReadFile(KViewsFilePath(7)));
    EXPECT_FALSE(m_Client.Exists(KViewsFilePath(7) + ".bak"));
    EXPECT_EQ(1, m_pLoader->m_nReset);
    EXPECT_THAT(m_Messages.Take(), ElementsAre(L"已还原 3 个，保留 0 个。"));
    for (DWORD dwID : {3u, 7u, 15u})
        EXPECT_FALSE(s_CharacterView->IsMarked(dwID)) << dwID;
    // 15's official file is the one the loader refuses: its cell is cleared
    EXPECT_THAT(Column(CharacterList(), KCHARACTER_COLUMN_DESCRIPTION),
                ElementsAre(L"city guard", L"merchant", L"child", L"", L"lady"));
    const KRLCharacter& Shown = s_pRepresent->m_Character;
    ASSERT_NE(nullptr, Shown.m_pUnit);
    EXPECT_STREQ("city guard", Shown.m_pUnit->pModel->szDescription);
    EXPECT_EQ(11u, Shown.m_dwAnimationID);
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"11", L"12", L"13"));
    for (const std::string& strLine : Logged())
        EXPECT_EQ(std::string::npos, strLine.find("QVLOG_")) << strLine;
}

// A restore-all that stops at a backup it refuses still shows what came
// back before it: the loader reads the files again and the views follow.
TEST_F(KViewsTest, RestoreAllThatStopsLaterShowsWhatCameBack)
{
    Focus(CharacterList(), 0);
    Notify(CharacterWindow(), NM_CLICK, 0);
    KSHOWN Shown;
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [&](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "401"); });
    ASSERT_EQ(L"lady", Cell(CharacterList(), 0, KCHARACTER_COLUMN_DESCRIPTION));
    const std::string strJunk = KViewsFilePath(29999) + ".bak";
    m_Client.WriteFile(strJunk, "junk");
    m_pLoader->m_nReset = 0;
    m_Log.Clear();

    KNuvSingleton Viewer;
    KSHOWN        Box;
    WithDialog([&] { Viewer.OnCommand(ID_FILE_RESTORE_ALL); }, &Box, IDOK);
    ASSERT_TRUE(Box.bShown);
    EXPECT_FALSE(m_Client.Exists(KViewsFilePath(3)));
    EXPECT_EQ(1, m_pLoader->m_nReset);
    EXPECT_EQ(L"city guard", Cell(CharacterList(), 0, KCHARACTER_COLUMN_DESCRIPTION));
    ASSERT_NE(nullptr, s_pRepresent->m_Character.m_pUnit);
    EXPECT_STREQ("city guard", s_pRepresent->m_Character.m_pUnit->pModel->szDescription);
    const std::vector<std::string> aLine = Logged();
    EXPECT_FALSE(aLine.empty());
    EXPECT_NE(aLine.end(), std::find(aLine.begin(), aLine.end(),
                                     "QVLOG_PROCESS_ERROR(nRetCode) in KNuvSingleton::OnRestoreAllCommand"));
    std::remove(strJunk.c_str());
}
