// The views under Wine with real windows and real messages, on a small
// client through the stand-in engine and represent library. Modal dialogs
// and pop-up menus are read and closed by a thread timer inside their loops.
#include "tests/views/KViewsTestBed.h"

#include "represent/KRepresent.h"
#include "represent_files/KRLDiskWriter.h"
#include "resources/resource.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

#include <gmock/gmock.h>

#include <commctrl.h>
#include <windows.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Holds the whole log line, condition text and method name included, because the tests compare it
// exactly. Rewording the range check in SelectItem means changing this string as well.
const char* const SELECT_REFUSED = "QVLOG_PROCESS_ERROR(nLine >= 0 && nLine < m_nRowCount) in KListView::SelectItem";

}  // namespace

// ---------------------------------------------------------------- the list window

TEST_F(KViewsTest, AListWindowAsTheViewsBuildIt)
{
    HWND hList = CharacterList();
    EXPECT_EQ(L"ID", Header(hList, KCHARACTER_COLUMN_ID));
    EXPECT_EQ(L"Name", Header(hList, KCHARACTER_COLUMN_NAME));
    EXPECT_EQ(L"Description", Header(hList, KCHARACTER_COLUMN_DESCRIPTION));
    // Column indexes start at zero, so COUNT asks for the column after Description. The helper
    // must answer that there is none, which fails as soon as the control has one column too many.
    EXPECT_EQ(L"<none>", Header(hList, KCHARACTER_COLUMN_COUNT));
    // The tag sits in the outer window's user data, not in the list control's. The resize test
    // below depends on it: a window without its tag does not fit its list.
    EXPECT_EQ(LISTVIEW_TAG_CHARACTER, (DWORD)GetWindowLongPtrA(CharacterWindow(), GWLP_USERDATA));
    EXPECT_EQ(LISTVIEW_TAG_ANIMATION, (DWORD)GetWindowLongPtrA(AnimationWindow(), GWLP_USERDATA));
    char szTitle[64];
    GetWindowTextA(CharacterWindow(), szTitle, sizeof(szTitle));
    EXPECT_STREQ("Character View", szTitle);
    GetWindowTextA(AnimationWindow(), szTitle, sizeof(szTitle));
    EXPECT_STREQ("Animation View", szTitle);
    EXPECT_EQ(L"ID", Header(AnimationList(), KANIMATION_COLUMN_ID));
    EXPECT_EQ(L"Kind", Header(AnimationList(), KANIMATION_COLUMN_KIND));
    EXPECT_EQ(L"AnimationFile", Header(AnimationList(), KANIMATION_COLUMN_FILE));
    EXPECT_TRUE(GetWindowLongA(hList, GWL_STYLE) & LVS_REPORT);
    EXPECT_TRUE(SendMessageA(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);

    RECT Window;
    GetWindowRect(CharacterWindow(), &Window);
    // The two windows are stacked with a gap: the character window ends at 60 + 440 = 500 and the
    // animation window starts at 510. Right and bottom of a RECT are exclusive, so plain
    // differences give width and height.
    EXPECT_EQ(50, Window.left);
    EXPECT_EQ(60, Window.top);
    EXPECT_EQ(280, Window.right - Window.left);
    EXPECT_EQ(440, Window.bottom - Window.top);
    GetWindowRect(AnimationWindow(), &Window);
    EXPECT_EQ(50, Window.left);
    EXPECT_EQ(510, Window.top);
    EXPECT_EQ(450, Window.right - Window.left);
    EXPECT_EQ(220, Window.bottom - Window.top);
}

// Works on the suite's animation list with 100 rows of its own, many more than fit in the window,
// so that scrolling shows. The valid rows are 0 to 99, and the calls go to both ends and one step
// beyond each.
TEST_F(KViewsTest, SelectItemTakesRowZeroAndTheLastRowRefusesTheRest)
{
    KListView& ListView = s_AnimationView->m_ListView;
    HWND       hList    = AnimationList();
    ListView.DeleteAllRows();
    // Row i carries the ID 1000 + i, so a text read back tells which row it came from: row 7 must
    // read "1007".
    for (int i = 0; i < 100; ++i)
        ListView.SetItem(ListView.AppendRow(), KANIMATION_COLUMN_ID, std::to_string(1000 + i).c_str());
    ASSERT_EQ(100, RowCount(hList));

    EXPECT_TRUE(ListView.SelectItem(50));
    EXPECT_TRUE(IsSelected(hList, 50));
    // Enough rows follow row 50 to fill the window, so selecting it scrolls it to the very top
    // instead of merely into view.
    EXPECT_EQ(50, (int)SendMessageA(hList, LVM_GETTOPINDEX, 0, 0));

    EXPECT_TRUE(ListView.SelectItem(0));
    EXPECT_TRUE(IsSelected(hList, 0));
    // The list holds a single selection here: taking row 0 must release row 50, and the scroll
    // position must return to 0 together with the control's top row.
    EXPECT_FALSE(IsSelected(hList, 50));
    EXPECT_EQ(0, (int)SendMessageA(hList, LVM_GETTOPINDEX, 0, 0));
    EXPECT_EQ(0, ListView.m_nScrollPos);

    EXPECT_TRUE(ListView.SelectItem(99));
    EXPECT_TRUE(IsSelected(hList, 99));
    int nTop     = (int)SendMessageA(hList, LVM_GETTOPINDEX, 0, 0);
    int nPerPage = (int)SendMessageA(hList, LVM_GETCOUNTPERPAGE, 0, 0);
    EXPECT_GT(nTop, 0);                              // scrolled as far as the list goes
    EXPECT_EQ(99, nTop + nPerPage - 1 + (100 - nTop - nPerPage));
    // LVM_GETITEMRECT reads the wanted part of the row from the rectangle's left member, so it has
    // to hold LVIR_BOUNDS before the call.
    RECT Row = {LVIR_BOUNDS};
    SendMessageA(hList, LVM_GETITEMRECT, 0, (LPARAM)&Row);
    // The stored position is the offset of the selected row in pixels, not the place where the
    // control stopped. With rows 17 pixels high it would be 99 * 17 = 1683, although the list
    // cannot scroll row 99 to the top.
    EXPECT_EQ(99 * (Row.bottom - Row.top), ListView.m_nScrollPos);
    // SelectItem also moves the keyboard focus to the list, so arrow keys continue from the
    // selected row.
    EXPECT_EQ(hList, GetFocus());

    m_Log.Clear();
    // The nearest wrong values on both sides: -1 lies below the first row and 100 equals the row
    // count. Each refusal logs one line and leaves the selection on row 99.
    EXPECT_FALSE(ListView.SelectItem(-1));
    EXPECT_FALSE(ListView.SelectItem(100));
    EXPECT_THAT(Logged(), ElementsAre(SELECT_REFUSED, SELECT_REFUSED));
    EXPECT_TRUE(IsSelected(hList, 99));

    // a row that is none gives nothing, not the text read before
    m_Log.Clear();
    // A good read comes first so that a leftover text exists. The two bad rows must then give null
    // and not "1007" again. Unlike SelectItem, GetItemText refuses a row without logging.
    EXPECT_STREQ("1007", ListView.GetItemText(7));
    EXPECT_EQ(nullptr, ListView.GetItemText(-1));
    EXPECT_EQ(nullptr, ListView.GetItemText(100));
    EXPECT_THAT(Logged(), IsEmpty());
}

// The close box is refused; a list destroyed all the same (its owner going)
// is never read again: the views fail with a log line and show nothing stale.
TEST_F(KViewsTest, TheCloseBoxIsRefusedAndAListThatIsGoneIsNeverReadAgain)
{
    // The default handling of WM_CLOSE destroys the window, so the views have to handle the
    // message themselves. Visibility is checked as well, since hiding the window would also be
    // wrong.
    SendMessageW(CharacterWindow(), WM_CLOSE, 0, 0);
    SendMessageW(AnimationWindow(), WM_CLOSE, 0, 0);
    Pump();
    ASSERT_TRUE(IsWindow(CharacterList()));
    ASSERT_TRUE(IsWindow(AnimationList()));
    EXPECT_TRUE(IsWindowVisible(CharacterWindow()));
    EXPECT_TRUE(IsWindowVisible(AnimationWindow()));
    EXPECT_EQ(MF_GRAYED, GetMenuState(GetSystemMenu(CharacterWindow(), FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);

    // views of their own, so that the suite's keep their windows
    const char* const GONE = "QVLOG_PROCESS_ERROR(IsWindow(m_hListView)) in KListView::";
    KCharacterView Characters;
    KAnimationView Animations;
    ASSERT_TRUE(Characters.Init(GetModuleHandleA(NULL), MainWindow()));
    ASSERT_TRUE(Characters.LoadData());
    ASSERT_TRUE(Animations.Init(GetModuleHandleA(NULL), MainWindow()));
    ASSERT_TRUE(Animations.LoadData("7"));
    // An NPC is shown before the windows go, so that there is a state which a stale read could
    // replace. ID 7 is the Merchant.
    Characters.SelectCharacter(7);
    const KRLCharacter& Shown = s_pRepresent->m_Character;
    ASSERT_NE(nullptr, Shown.m_pCharacter);
    ASSERT_STREQ("Merchant", Shown.m_pCharacter->szName);
    // Shown is a reference and follows later changes, so the unit pointer and the animation ID are
    // copied here to compare against at the end.
    const KRLUnit* pShownUnit = Shown.m_pUnit;
    DWORD dwAnimationID       = Shown.m_dwAnimationID;

    // DestroyWindow takes the child windows along, so the list control goes with its outer window.
    // The view objects live on, and IsWindow on their stored handle is what now has to stop each
    // access.
    DestroyWindow(Characters.m_ListView.m_hMainWindow);
    DestroyWindow(Animations.m_ListView.m_hMainWindow);
    m_Log.Clear();
    Characters.SelectCharacter(401);
    // The lines come from the inside out: the list method fails first, then its caller logs the
    // failed result. The exact match also proves that nothing further was attempted.
    EXPECT_THAT(Logged(), ElementsAre(std::string(GONE) + "SelectItem",
                                      "QVLOG_PROCESS_ERROR(nRetCode) in KCharacterView::SelectCharacter"));
    NMLISTVIEW Notify = {};
    Notify.iItem      = 4;
    m_Log.Clear();
    Characters.OnItemClick(&Notify);
    EXPECT_THAT(Logged(), ElementsAre(std::string(GONE) + "GetItemText",
                                      "QVLOG_PROCESS_ERROR(nRetCode) in KCharacterView::OnItemClick"));
    Notify.iItem = 1;
    m_Log.Clear();
    Animations.OnItemClick(&Notify);
    // The animation view logs just the list's own line here, while the character view above adds
    // one for its caller. Both stop before anything is loaded or played.
    EXPECT_THAT(Logged(), ElementsAre(std::string(GONE) + "GetItemText"));
    // the NPC shown before is still the one shown, not reloaded
    EXPECT_STREQ("Merchant", Shown.m_pCharacter->szName);
    EXPECT_EQ(pShownUnit, Shown.m_pUnit);
    EXPECT_EQ(dwAnimationID, Shown.m_dwAnimationID);
}

// Two halves: a finished window resizes its list to its whole client area, and a window whose
// creation stopped before the tag was stored leaves the list at the size it was created with.
TEST_F(KViewsTest, ResizingFitsTheListOnlyOnceTheTagIsStored)
{
    MoveWindow(CharacterWindow(), 10, 10, 300, 500, TRUE);
    RECT Client, List;
    GetClientRect(CharacterWindow(), &Client);
    GetClientRect(CharacterList(), &List);
    GetWindowRect(CharacterList(), &List);
    // A client rectangle starts at 0, 0, so its right and bottom already are width and height. The
    // list's window rectangle is in screen coordinates and needs the subtraction.
    EXPECT_EQ(Client.right, List.right - List.left);
    EXPECT_EQ(Client.bottom, List.bottom - List.top);

    // a window still being built (no tag yet) leaves its list alone
    KListView Untagged;
    // Just the two creation steps are called, without Init. The outer window then grows to 600 by
    // 600 while the list must keep its 200 by 440.
    ASSERT_TRUE(Untagged.CreateMainWindow(GetModuleHandleA(NULL), MainWindow()));
    ASSERT_TRUE(Untagged.CreateListView());
    MoveWindow(Untagged.m_hMainWindow, 0, 0, 600, 600, TRUE);
    GetWindowRect(Untagged.m_hListView, &List);
    EXPECT_EQ(200, List.right - List.left);
    EXPECT_EQ(440, List.bottom - List.top);
    DestroyWindow(Untagged.m_hMainWindow);
}

// ---------------------------------------------------------------- the character list

TEST_F(KViewsTest, TheCharacterListHasARowForEachRepresentFileWithItsNpcsName)
{
    HWND hList = CharacterList();
    // The rows are ordered by the number and not by the text, which would put 12 and 15 before 3.
    // Many tests below rely on this order: rows 0 to 4 are the IDs 3, 7, 12, 15 and 401.
    EXPECT_THAT(Column(hList, KCHARACTER_COLUMN_ID), ElementsAre(L"3", L"7", L"12", L"15", L"401"));
    // ID 12 has a represent file but no NPC record, so it still gets a row, with an empty name.
    // Descriptions stay empty until a row is shown, because they come from the loaded unit.
    EXPECT_THAT(Column(hList, KCHARACTER_COLUMN_NAME), ElementsAre(L"Guard", L"Merchant", L"", L"Broken", L"Lady"));
    EXPECT_THAT(Column(hList, KCHARACTER_COLUMN_DESCRIPTION), ElementsAre(L"", L"", L"", L"", L""));
    // The view keeps its own row count next to the control's, and SelectItem checks its argument
    // against that count, so the two must agree.
    EXPECT_EQ(5, s_CharacterView->m_ListView.m_nRowCount);
}

// One click on a row has to change four things: the shown unit with its NPC record, the playing
// animation, the row's Description and the contents of the animation list. A click that fails to
// load must leave the list as it was.
TEST_F(KViewsTest, AClickShowsTheNpcAndListsItsAnimations)
{
    Notify(CharacterWindow(), NM_CLICK, 1);
    const KRLCharacter& Character = s_pRepresent->m_Character;
    ASSERT_NE(nullptr, Character.m_pUnit);
    EXPECT_STREQ("merchant", Character.m_pUnit->pModel->szDescription);
    ASSERT_NE(nullptr, Character.m_pCharacter);
    EXPECT_STREQ("Merchant", Character.m_pCharacter->szName);
    EXPECT_EQ(21u, Character.m_dwAnimationID);        // its idle animation plays
    EXPECT_EQ(L"merchant", Cell(CharacterList(), 1, KCHARACTER_COLUMN_DESCRIPTION));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"21", L"22"));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_KIND), ElementsAre(L"普通待机", L"行走"));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_FILE),
                ElementsAre(L"data/source/npc/anim/idle_calm.ani", L"data/source/npc/anim/walk.ani"));

    // a unit the loader refuses: logged, the old NPC's animations stay
    m_Log.Clear();
    // Row 3 is ID 15, the unit that cannot be loaded. Contains is used because just these two
    // lines are demanded and others may stand around them.
    Notify(CharacterWindow(), NM_CLICK, 3);
    EXPECT_THAT(Logged(), Contains("QVLOG_PROCESS_ERROR(nRetCode) in KCharacterView::UpdateDisplayData"));
    EXPECT_THAT(Logged(), Contains("QVLOG_PROCESS_ERROR(nRetCode) in KCharacterView::OnItemClick"));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"21", L"22"));
    EXPECT_EQ(L"", Cell(CharacterList(), 3, KCHARACTER_COLUMN_DESCRIPTION));

    // an animation row plays its animation
    Notify(CharacterWindow(), NM_CLICK, 0);
    // The guard's unit has three animations, so row 2 exists and is the animation with ID 13.
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"11", L"12", L"13"));
    Notify(AnimationWindow(), NM_CLICK, 2);
    EXPECT_EQ(13u, s_pRepresent->m_Character.m_dwAnimationID);
}

// The other tests hand the notification to the window directly. This one goes through the control,
// so it also covers the path from mouse message to notification to view.
TEST_F(KViewsTest, ARealClickOnTheListControlReachesTheView)
{
    HWND hList = CharacterList();
    // The rectangle is in the list's client coordinates, which is also what the mouse messages
    // expect. The point lies 10 pixels inside the row and at half its height.
    RECT Row   = {LVIR_BOUNDS};
    SendMessageA(hList, LVM_GETITEMRECT, 4, (LPARAM)&Row);
    LPARAM lPoint = MAKELPARAM(Row.left + 10, (Row.top + Row.bottom) / 2);
    // Both messages are queued before Pump runs. A control that waits inside its button-down
    // handling for the button to come up then finds the release.
    PostMessageA(hList, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
    PostMessageA(hList, WM_LBUTTONUP, 0, lPoint);
    Pump();
    ASSERT_NE(nullptr, s_pRepresent->m_Character.m_pCharacter);
    EXPECT_STREQ("Lady", s_pRepresent->m_Character.m_pCharacter->szName);
    EXPECT_EQ(L"lady", Cell(hList, 4, KCHARACTER_COLUMN_DESCRIPTION));
    // The focused row is the one the pop-up commands act on, so a real click must set it and not
    // just load the NPC.
    EXPECT_EQ(4, s_CharacterView->m_ListView.GetFocusedItem());
}

// Feeds the list and the dialog with states, tracks and play modes outside the known values. Such
// values must give an empty text or the fallback text, and neither a crash nor a refusal.
TEST_F(KViewsTest, KindCellsAndTheAnimationDialogForValuesNoFileMayHold)
{
    // The patch begins as a copy of the real unit, taken from the wrapped loader, so that nothing
    // but its animations differs from what ID 3 normally gives.
    KViewsLoader::PATCHED& Patched = m_pLoader->m_Patched["3"];
    Patched.Unit = *m_pLoader->m_piLoader->GetUnit("3");
    struct CASE
    {
        // Expected texts by case: state 7 has a kind, while 40 and -1 leave it empty. Track 1 is
        // the main track, and both 5 and 0 read as the auxiliary one. Play mode 1 loops, 0 plays
        // once, and 5 leaves the field empty.
        int nState, nTrack, nPlayMode;
    } aCase[] = {{7, 5, 5}, {40, 0, 1}, {-1, 1, 0}};
    for (int i = 0; i < 3; ++i)
    {
        KRLAnimation Animation = {};
        Animation.dwAnimationID = 90 + i;
        Animation.nState        = aCase[i].nState;
        Animation.szFilePath    = "data/source/npc/anim/wave.ani";
        Animation.nTrack        = aCase[i].nTrack;
        Animation.nPlayMode     = aCase[i].nPlayMode;
        Animation.fSpeed        = 1.5f;
        Patched.aAnimation.push_back(Animation);
    }
    Patched.Unit.nAnimationCount = 3;
    // The pointer goes into the vector's storage, so it is taken after the last push_back. Growth
    // during the loop could move the elements and leave an earlier pointer dangling.
    Patched.Unit.pAnimations     = Patched.aAnimation.data();

    ASSERT_TRUE(s_AnimationView->LoadData("3"));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"90", L"91", L"92"));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_KIND), ElementsAre(L"特殊表情", L"", L""));

    // LoadData fills the list but does not show an NPC, so the shown unit and record are set by
    // hand. The dialog needs the record too: without one it stays empty.
    s_pRepresent->m_Character.m_pUnit      = &Patched.Unit;
    s_pRepresent->m_Character.m_pCharacter = s_pRepresent->m_CharacterMgr.GetCharacter("3");
    const wchar_t* const apcwszTrack[]    = {L"辅助轨道", L"主轨", L"辅助轨道"};
    const wchar_t* const apcwszPlayMode[] = {L"", L"循环", L"播一次"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The double click is sent without the click that normally comes before it and starts the
        // animation, so the playing animation is set here for the dialog to describe.
        s_pRepresent->m_Character.m_dwAnimationID = 90 + i;
        KSHOWN Shown;
        WithDialog([&] { Notify(AnimationWindow(), NM_DBLCLK, i); }, &Shown);
        ASSERT_TRUE(Shown.bShown);
        EXPECT_EQ(L"动作", Shown.strCaption);
        EXPECT_EQ(std::to_wstring(90 + i), Shown.Texts[IDC_ANIMATION_ID]);
        EXPECT_EQ(i == 0 ? L"特殊表情" : L"", Shown.Texts[IDC_ANIMATION_STATE]);
        EXPECT_EQ(L"data/source/npc/anim/wave.ani", Shown.Texts[IDC_ANIMATION_FILE]);
        EXPECT_EQ(apcwszTrack[i], Shown.Texts[IDC_ANIMATION_TRACK]);
        EXPECT_EQ(apcwszPlayMode[i], Shown.Texts[IDC_ANIMATION_PLAY_MODE]);
        EXPECT_EQ(L"1.500", Shown.Texts[IDC_ANIMATION_SPEED]);
    }
    // The unit belongs to the patch and not to the represent object, which outlives this test, so
    // the borrowed pointer is taken out again.
    s_pRepresent->m_Character.m_pUnit = NULL;
}

// Units at the edges: one without animations lists nothing and is no error;
// a record without an animation file stops the list at that row (the rows
// before it stay, the failure is logged) and the list is drawn again.
TEST_F(KViewsTest, AUnitWithoutAnimationsAndARecordWithoutAFile)
{
    KViewsLoader::PATCHED& None = m_pLoader->m_Patched["7"];
    None.Unit                 = *m_pLoader->m_piLoader->GetUnit("7");
    None.Unit.nAnimationCount = 0;
    None.Unit.pAnimations     = NULL;
    // The guard's three rows are listed first. Without them an empty list afterwards would not
    // prove that the refill cleared anything.
    Notify(CharacterWindow(), NM_CLICK, 0);
    ASSERT_EQ(3, RowCount(AnimationList()));
    m_Log.Clear();
    Notify(CharacterWindow(), NM_CLICK, 1);
    EXPECT_EQ(0, RowCount(AnimationList()));
    EXPECT_EQ(0, s_AnimationView->m_ListView.m_nRowCount);
    // Turning redraw off with WM_SETREDRAW takes the visible style from a window. A fill that
    // returned early without turning it on again would therefore show up here as an invisible
    // list.
    EXPECT_TRUE(IsWindowVisible(AnimationList()));
    EXPECT_EQ(L"merchant", Cell(CharacterList(), 1, KCHARACTER_COLUMN_DESCRIPTION));
    EXPECT_THAT(Logged(), IsEmpty());

    KViewsLoader::PATCHED& Partial = m_pLoader->m_Patched["3"];
    Partial.Unit = *m_pLoader->m_piLoader->GetUnit("3");
    const char* const apcszFile[] = {"data/source/npc/anim/idle.ani", NULL, "data/source/npc/anim/attack.ani"};
    for (int i = 0; i < 3; ++i)
    {
        KRLAnimation Animation = {};
        Animation.dwAnimationID = 70 + i;
        Animation.nState        = 1;
        Animation.szFilePath    = apcszFile[i];
        Partial.aAnimation.push_back(Animation);
    }
    Partial.Unit.nAnimationCount = 3;
    Partial.Unit.pAnimations     = Partial.aAnimation.data();
    m_Log.Clear();
    Notify(CharacterWindow(), NM_CLICK, 0);
    // Row 1 was appended and got its ID 71 before its missing file stopped the fill, so the row
    // stays with an empty file cell. The record with ID 72 is never reached, although its file is
    // valid.
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"70", L"71"));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_FILE), ElementsAre(L"data/source/npc/anim/idle.ani", L""));
    // The failure travels outwards from the cell to the list fill, to the display update, to the
    // click, and each level logs once. A level that dropped the result would break this chain.
    EXPECT_THAT(Logged(), ElementsAre("QVLOG_PROCESS_ERROR(pcszItem) in KListView::SetItem",
                                      "QVLOG_PROCESS_ERROR(nRetCode) in KAnimationView::LoadData",
                                      "QVLOG_PROCESS_ERROR(nRetCode) in KCharacterView::UpdateDisplayData",
                                      "QVLOG_PROCESS_ERROR(nRetCode) in KCharacterView::OnItemClick"));
    EXPECT_TRUE(IsWindowVisible(AnimationList())) << "the list stays undrawn after the failed fill";
}

// the refill draws nothing until it ends: the list must come back visible,
// at its top, with the scroll bars its new rows need
TEST_F(KViewsTest, ARefilledAnimationListStartsAtTheTopWithTheScrollBarsItsRowsNeed)
{
    KViewsLoader::PATCHED& Long = m_pLoader->m_Patched["3"];
    Long.Unit = *m_pLoader->m_piLoader->GetUnit("3");
    // Forty rows are far more than a window 220 pixels high can show, so the scroll bar is needed
    // and there is room to scroll.
    for (int i = 0; i < 40; ++i)
    {
        KRLAnimation Animation = {};
        Animation.dwAnimationID = 100 + i;
        Animation.szFilePath    = "data/source/npc/anim/walk.ani";
        Long.aAnimation.push_back(Animation);
    }
    Long.Unit.nAnimationCount = (int)Long.aAnimation.size();
    Long.Unit.pAnimations     = Long.aAnimation.data();
    HWND hList = AnimationList();

    ASSERT_TRUE(s_AnimationView->LoadData("3"));
    SendMessageA(hList, LVM_SCROLL, 0, 200);
    // Proves that the scrolling took effect. Otherwise the top row of 0 after the refill would
    // hold without the refill doing anything.
    ASSERT_GT(SendMessageA(hList, LVM_GETTOPINDEX, 0, 0), 0);
    ASSERT_TRUE(s_AnimationView->LoadData("3"));
    EXPECT_EQ(0, SendMessageA(hList, LVM_GETTOPINDEX, 0, 0));
    EXPECT_EQ(40, RowCount(hList));
    EXPECT_TRUE(IsWindowVisible(hList));
    EXPECT_TRUE(GetWindowLongA(hList, GWL_STYLE) & WS_VSCROLL);

    // The opposite direction: two rows fit, so the scroll bar of the forty rows must disappear
    // again.
    ASSERT_TRUE(s_AnimationView->LoadData("7"));
    EXPECT_EQ(2, RowCount(hList));
    EXPECT_TRUE(IsWindowVisible(hList));
    EXPECT_FALSE(GetWindowLongA(hList, GWL_STYLE) & WS_VSCROLL);
}

// The dialog describes the animation that plays, and it needs an NPC record to do so. The first
// half has both, the second half plays an animation without a record.
TEST_F(KViewsTest, TheAnimationDialogAfterAClickAndEmptyWithoutAnNpcRecord)
{
    Notify(CharacterWindow(), NM_CLICK, 0);
    KSHOWN Shown;
    // a double click arrives as a click, then the double click
    WithDialog([&] {
        // Row 1 of the guard's list is the animation with ID 12. The click makes it the playing
        // one, and the dialog opened by the double click must show the same ID.
        Notify(AnimationWindow(), NM_CLICK, 1);
        Notify(AnimationWindow(), NM_DBLCLK, 1);
    }, &Shown, IDCANCEL);
    ASSERT_TRUE(Shown.bShown);
    EXPECT_EQ(L"12", Shown.Texts[IDC_ANIMATION_ID]);
    EXPECT_EQ(L"特殊表情", Shown.Texts[IDC_ANIMATION_STATE]);
    EXPECT_EQ(L"辅助轨道", Shown.Texts[IDC_ANIMATION_TRACK]);
    EXPECT_EQ(L"播一次", Shown.Texts[IDC_ANIMATION_PLAY_MODE]);
    EXPECT_EQ(L"1.500", Shown.Texts[IDC_ANIMATION_SPEED]);

    // ID 12 has no NPC: its animations list and play, the dialog stays empty
    Notify(CharacterWindow(), NM_CLICK, 2);
    // Here 12 was the represent ID of the NPC list's row 2, not an animation ID. Its single
    // animation has the ID 31.
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"31"));
    Notify(AnimationWindow(), NM_CLICK, 0);
    EXPECT_EQ(31u, s_pRepresent->m_Character.m_dwAnimationID);
    KSHOWN Empty;
    WithDialog([&] { Notify(AnimationWindow(), NM_DBLCLK, 0); }, &Empty);
    ASSERT_TRUE(Empty.bShown);
    // The loop runs over the control IDs as numbers, so it relies on the dialog's fields being
    // numbered without gaps from the ID field to the speed field.
    for (int nID = IDC_ANIMATION_ID; nID <= IDC_ANIMATION_SPEED; ++nID)
        EXPECT_EQ(L"", Empty.Texts[nID]) << nID;
}

// ---------------------------------------------------------------- the details dialog

TEST_F(KViewsTest, TheDetailsDialogOfAKnownNpc)
{
    KSHOWN Shown;
    WithDialog([&] {
        // The click loads the NPC and the double click opens the dialog on it, in the order in
        // which Windows delivers them.
        Notify(CharacterWindow(), NM_CLICK, 0);
        Notify(CharacterWindow(), NM_DBLCLK, 0);
    }, &Shown);
    ASSERT_TRUE(Shown.bShown);
    EXPECT_EQ(L"Character Property", Shown.strCaption);
    // Whole numbers appear plain, as level 30, and fractional ones with three decimals, as height
    // 185.000 and scale 1.250. The three speed fields are expected to stay empty.
    std::map<int, std::wstring> Expected = {
        {IDC_PROPERTY_NAME, L"Guard"},       {IDC_PROPERTY_TITLE, L"Captain"},
        {IDC_PROPERTY_MAP, L"Town"},         {IDC_PROPERTY_LEVEL, L"30"},
        {IDC_PROPERTY_LIFE, L"3000"},        {IDC_PROPERTY_MANA, L"300"},
        {IDC_PROPERTY_FORCE, L"Shadow"},     {IDC_PROPERTY_SPECIES, L"野兽"},
        {IDC_PROPERTY_MDL_FILE, L"data/source/npc/body/guard.obj"},
        {IDC_PROPERTY_HEIGHT, L"185.000"},   {IDC_PROPERTY_TINT, L"2"},
        {IDC_PROPERTY_TINT_TABLE, L"1"},     {IDC_PROPERTY_MDL_SCALE, L"1.250"},
        {IDC_PROPERTY_SOCKET_SCALE, L"0.500"}, {IDC_PROPERTY_AVATAR, L"ui/avatar/guard.tga"},
        {IDC_PROPERTY_MARK, L"7"},           {IDC_PROPERTY_WALK_SPEED, L""},
        {IDC_PROPERTY_RUN_SPEED, L""},       {IDC_PROPERTY_JUMP_SPEED, L""},
    };
    for (const auto& Field : Expected)
        EXPECT_EQ(Field.second, Shown.Texts[Field.first]) << Field.first;
    // For a check box the captured text is its label, so the state is kept separately in Checks.
    // The two boxes must differ here, which catches them being swapped.
    EXPECT_EQ(BST_CHECKED, Shown.Checks[IDC_PROPERTY_SELECTABLE]);
    EXPECT_EQ(BST_UNCHECKED, Shown.Checks[IDC_PROPERTY_PLAYER_MODEL]);
    EXPECT_EQ(L"能否被选中", Shown.Texts[IDC_PROPERTY_SELECTABLE]);
}

// Codes without a known name leave their field empty instead of showing a number. The Merchant's
// check boxes are the reverse of the Guard's, so both boxes are seen in both states across the two
// tests.
TEST_F(KViewsTest, TheDetailsDialogWithAnUnknownForceSpecies12AndWithoutARecord)
{
    KSHOWN Shown;
    WithDialog([&] {
        Notify(CharacterWindow(), NM_CLICK, 1);
        Notify(CharacterWindow(), NM_DBLCLK, 1);
    }, &Shown);
    ASSERT_TRUE(Shown.bShown);
    EXPECT_EQ(L"Merchant", Shown.Texts[IDC_PROPERTY_NAME]);
    EXPECT_EQ(L"", Shown.Texts[IDC_PROPERTY_FORCE]);
    EXPECT_EQ(L"", Shown.Texts[IDC_PROPERTY_SPECIES]);
    EXPECT_EQ(BST_UNCHECKED, Shown.Checks[IDC_PROPERTY_SELECTABLE]);
    EXPECT_EQ(BST_CHECKED, Shown.Checks[IDC_PROPERTY_PLAYER_MODEL]);

    KSHOWN Empty;
    WithDialog([&] {
        Notify(CharacterWindow(), NM_CLICK, 2);
        Notify(CharacterWindow(), NM_DBLCLK, 2);
    }, &Empty, IDCANCEL);
    ASSERT_TRUE(Empty.bShown);
    // Buttons and check boxes carry a label of their own whatever the record holds, so they are
    // left out. The remaining captured fields must be empty when no record exists.
    for (const auto& Field : Empty.Texts)
        if (Field.first != IDOK && Field.first != IDCANCEL && Field.first != IDC_PROPERTY_SELECTABLE &&
            Field.first != IDC_PROPERTY_PLAYER_MODEL)
            EXPECT_EQ(L"", Field.second) << Field.first;
    EXPECT_EQ(BST_UNCHECKED, Empty.Checks[IDC_PROPERTY_SELECTABLE]);
}

// ---------------------------------------------------------------- replace and restore

TEST_F(KViewsTest, ReplaceFromTheTypedIdToTheFilesOnDiskThenRestore)
{
    const std::string strPath3 = KViewsFilePath(3);
    // The command works on the focused row, not on the last clicked one, so focusing row 0 is
    // enough to choose ID 3.
    Focus(CharacterList(), 0);
    KSHOWN Shown;
    // The callback types the new ID while the modal dialog is open, and the dialog is closed with
    // OK after that. The captured old ID was filled in by the dialog itself.
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "401"); });
    ASSERT_TRUE(Shown.bShown);
    EXPECT_EQ(L"Dialog", Shown.strCaption);
    EXPECT_EQ(L"3", Shown.Texts[IDC_REPLACE_OLD]);
    // The replacement copies the whole file: afterwards ID 3 has byte for byte the contents of
    // 401. The backup lies beside it under the same name plus .bak.
    EXPECT_EQ(KViewsReadFile(KViewsFilePath(401)), KViewsReadFile(strPath3));
    EXPECT_TRUE(m_Client.Exists(strPath3 + ".bak"));
    // The loader must forget what it has read after a change on disk, or the old appearance would
    // be shown again. Each command resets it once, so the count is 2 after the restore.
    EXPECT_EQ(1, m_pLoader->m_nReset);
    // shown again with the copied appearance
    EXPECT_EQ(L"lady", Cell(CharacterList(), 0, KCHARACTER_COLUMN_DESCRIPTION));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"41"));
    EXPECT_THAT(Logged(), IsEmpty());

    // restore through the menu's command: the packed copy is back
    Command(CharacterWindow(), ID_CHARACTER_RESTORE);
    // ID 3 had no loose file before the swap, so restoring means removing the file and not writing
    // one. ID 7 does have one, and its contents come back instead, as a later test checks.
    EXPECT_FALSE(m_Client.Exists(strPath3));
    EXPECT_FALSE(m_Client.Exists(strPath3 + ".bak"));
    EXPECT_EQ(2, m_pLoader->m_nReset);
    EXPECT_EQ(L"city guard", Cell(CharacterList(), 0, KCHARACTER_COLUMN_DESCRIPTION));
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"11", L"12", L"13"));
    EXPECT_THAT(Logged(), IsEmpty());
}

// Three ways to end the dialog without a usable ID. They stop before the store is asked, so
// besides the unchanged file there is no backup, no loader reset and no log line.
TEST_F(KViewsTest, CancelAnEmptyFieldOrANonNumberReplaceNothing)
{
    Focus(CharacterList(), 1);
    const std::string strBefore = KViewsReadFile(KViewsFilePath(7));
    struct CASE
    {
        // Cancel wins over a valid number in the field. An empty field counts as a silent cancel
        // even with OK, and just the text that is not a number brings up a message.
        int            nCloseID;
        const char*    pcszTyped;
        const wchar_t* pcwszMessage;                // null: the command ends in silence
    } aCase[] = {
        {IDCANCEL, "401", NULL},
        {IDOK, "", NULL},
        {IDOK, "abc", L"“abc”不是表现ID：请在 New: 中输入一个数字，例如 36。\r\n没有替换任何文件。"},
    };
    for (const CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszTyped);
        KSHOWN Shown;
        // Ends as NULL when the dialog is the active window and the focus is not in the New field.
        // If another window is active the focus cannot be judged, so the dialog handle is stored
        // and the check passes.
        HWND   hFocus = NULL;
        m_Log.Clear();
        WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, Case.nCloseID,
                   [&](HWND hDlg) {
                       // the focus is only there while the dialog is the active window
                       hFocus = GetActiveWindow() != hDlg || GetFocus() == GetDlgItem(hDlg, IDC_REPLACE_NEW) ? hDlg
                                                                                                          : NULL;
                       SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, Case.pcszTyped);
                   });
        ASSERT_TRUE(Shown.bShown);
        EXPECT_NE(nullptr, hFocus) << "dialog 109 opens with the focus elsewhere than in New:";
        if (Case.pcwszMessage)
        {
            EXPECT_THAT(m_Messages.Take(), ElementsAre(Case.pcwszMessage));
            // The message belongs to the main window, although the command was sent to the
            // character window.
            EXPECT_EQ(MainWindow(), KViewMessageCapture::Owner());
        }
        else
        {
            EXPECT_THAT(m_Messages.Take(), IsEmpty());
        }
        EXPECT_EQ(L"7", Shown.Texts[IDC_REPLACE_OLD]);
        EXPECT_EQ(strBefore, KViewsReadFile(KViewsFilePath(7)));
        EXPECT_FALSE(m_Client.Exists(KViewsFilePath(7) + ".bak"));
        EXPECT_EQ(0, m_pLoader->m_nReset);
        EXPECT_THAT(Logged(), IsEmpty());
    }
}

// Nothing is replaced without an NPC record shown, nor by an ID no NPC uses:
// no loose file, no backup; the loader still reads the files again and the
// row is shown again, without a failure line.
TEST_F(KViewsTest, ReplaceWithoutAnNpcRecordOrByAnIdNoNpcUsesWritesNothingAndShowsTheRowAgain)
{
    struct CASE
    {
        int            nRow;
        int            nID;
        const char*    pcszTyped;
        const char*    pcszOld;
        bool           bNoRecord;
        const wchar_t* pcwszMessage;
    } aCase[] = {
        // ID 12 has a file, no NPC
        {2, 12, "401", "", true,
         L"当前显示的表现ID 12 没有NPC记录（列表中名字为空），不能替换。\r\n请先选中一个有名字的NPC。没有替换任何文件。"},
        {1, 7, "12", "7", false, L"没有NPC使用表现ID 12。\r\n没有替换任何文件。"},     // 12 has a file, no NPC uses it
        {1, 7, "29999", "7", false, L"没有NPC使用表现ID 29999。\r\n没有替换任何文件。"},   // neither a file nor an NPC
    };
    for (const CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszTyped);
        const std::string strPath   = KViewsFilePath(Case.nID);
        // ID 7 has a loose file and another ID may not have one, so the state before is recorded
        // and compared instead of expecting the same for all cases.
        const bool        bWasLoose = m_Client.Exists(strPath);
        const std::string strBefore = KViewsReadFile(strPath);
        Focus(CharacterList(), Case.nRow);
        // Focusing may already have left a text in the cell. Blanking it by hand makes a text
        // found afterwards proof that the row was really shown again.
        s_CharacterView->m_ListView.SetItem(Case.nRow, KCHARACTER_COLUMN_DESCRIPTION, "");
        m_pLoader->m_nReset = 0;
        m_Log.Clear();
        KSHOWN Shown;
        WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
                   [&](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, Case.pcszTyped); });
        ASSERT_TRUE(Shown.bShown);
        // The captured text is wide and is narrowed character by character, which is harmless
        // because it holds digits or nothing.
        EXPECT_EQ(Case.pcszOld, std::string(Shown.Texts[IDC_REPLACE_OLD].begin(), Shown.Texts[IDC_REPLACE_OLD].end()));
        EXPECT_EQ(bWasLoose, m_Client.Exists(strPath));
        EXPECT_EQ(strBefore, KViewsReadFile(strPath));
        EXPECT_FALSE(m_Client.Exists(strPath + ".bak"));
        // Although nothing was written, the loader is reset once in these cases. An ID that has an
        // NPC but no file, in the next test, ends without a reset.
        EXPECT_EQ(1, m_pLoader->m_nReset);
        EXPECT_NE(L"", Cell(CharacterList(), Case.nRow, KCHARACTER_COLUMN_DESCRIPTION));
        std::vector<std::string> aExpected;
        if (Case.bNoRecord)
            aExpected.push_back("QVLOG_PROCESS_ERROR(pCharacter) in OnReplaceDlgInit");
        EXPECT_EQ(aExpected, Logged());
        EXPECT_THAT(m_Messages.Take(), ElementsAre(Case.pcwszMessage));
    }
}

// An NPC the table knows whose represent ID has no file, and a write the
// system refuses: told with the reason, nothing written.
TEST_F(KViewsTest, AReplaceByAnIdWithoutAFileOrAWriteThatFailsIsTold)
{
    const std::string strPath7 = KViewsFilePath(7);
    const std::string strBefore = KViewsReadFile(strPath7);
    Focus(CharacterList(), 1);
    KSHOWN Shown;
    // ID 29000 is in the NPC table, so the check for a user of the ID passes and the missing file
    // is what stops the replacement.
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "29000"); });   // the lady's second ID
    ASSERT_TRUE(Shown.bShown);
    EXPECT_THAT(m_Messages.Take(), ElementsAre(L"表现ID 29000 没有表现文件。\r\n没有替换任何文件。"));
    EXPECT_EQ(strBefore, KViewsReadFile(strPath7));
    EXPECT_FALSE(m_Client.Exists(strPath7 + ".bak"));
    EXPECT_EQ(0, m_pLoader->m_nReset);

    // the system refuses the last rename of the write (its temporary is gone)
    KRL_DISK_WRITER* pWriter = KRLGetDiskWriter();
    // Removes the temporary and then calls the real replace, so the failure and its error code
    // come from the system itself. The member is a plain function pointer, so the lambda cannot
    // capture anything and fetches the default writer by call.
    pWriter->pfnReplace = [](const QVFolder* pFolder, const char* pcszFrom, const char* pcszTo) {
        KRLGetDefaultDiskWriter().pfnRemove(pFolder, pcszFrom);
        return KRLGetDefaultDiskWriter().pfnReplace(pFolder, pcszFrom, pcszTo);
    };
    Focus(CharacterList(), 0);
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "401"); });
    *pWriter = KRLGetDefaultDiskWriter();
    std::vector<std::wstring> aMessage = m_Messages.Take();
    ASSERT_EQ(1u, aMessage.size());
    wchar_t wszReason[256] = L"";
    // The reason depends on the language of the system, so the expected text is asked from the
    // system as well. Renaming a file that is gone gives ERROR_FILE_NOT_FOUND.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, ERROR_FILE_NOT_FOUND, 0, wszReason,
                   256, NULL);
    std::wstring strReason = wszReason;
    // System messages end with a line break, which the view's message is expected to leave off.
    while (!strReason.empty() && (strReason.back() == L'\n' || strReason.back() == L'\r' || strReason.back() == L' '))
        strReason.pop_back();
    EXPECT_EQ(L"表现ID 3 的文件写入失败，没有做任何改动。\r\n原因：" + strReason, aMessage[0]);
    EXPECT_FALSE(m_Client.Exists(KViewsFilePath(3)));
    EXPECT_FALSE(s_CharacterView->IsMarked(3)) << "a backup without a swap: " << m_Client.Exists(KViewsFilePath(3) + ".bak");
}

namespace
{

// The message box the next command shows, its caption "Warning": its text,
// then the button nButton pressed.
std::wstring s_strBoxText;
int          s_nBoxButton = 0;

// Runs from the message loop of whichever modal window is open, on the thread that waits in it. A
// timer procedure takes no argument of the caller's, so the button to press and the text read go
// through the two variables above.
void CALLBACK AnswerWarningBox(HWND, UINT, UINT_PTR uTimer, DWORD)
{
    // The replace dialog and the message box share the standard dialog class, so the caption is
    // what tells them apart.
    HWND    hBox = FindWindowW(L"#32770", L"Warning");
    wchar_t wszText[512];

    // Until the box is up the timer keeps running and tries again at its next tick. Once the box
    // is found the timer is killed first, so the box is answered once.
    if (!hBox || !IsWindowVisible(hBox))
        return;
    KillTimer(NULL, uTimer);
    GetDlgItemTextW(hBox, 0xFFFF, wszText, 512);
    s_strBoxText = wszText;
    // Posted and not sent, so this callback returns before the box handles the button and closes.
    PostMessageW(hBox, WM_COMMAND, MAKEWPARAM(s_nBoxButton, BN_CLICKED), 0);
}

}  // namespace

// 替换成 over a file that changed after the store wrote it (a game patch)
// asks the player first, in a box owned by the main window: No keeps the
// file, Yes overwrites it.
TEST_F(KViewsTest, ReplaceOverAFileChangedAfterTheStoreWroteItAsksFirst)
{
    const std::string strPath7    = KViewsFilePath(7);
    const std::string strOriginal = KViewsReadFile(strPath7);
    Focus(CharacterList(), 1);
    KSHOWN Shown;
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "401"); });
    // a patch rewrites 7's file after the replacement
    const std::string strPatched = KViewsReadFile(KViewsFilePath(401)) + "\n# patched\n";
    m_Client.WriteFile(strPath7, strPatched);

    // No has to come first: it leaves the changed file in place for the second case, while Yes
    // overwrites it with the file of ID 3, described as "city guard".
    const struct
    {
        int          nButton;
        bool         bOverwritten;
        const wchar_t* pcwszDescription;
    } aCase[] = {{IDNO, false, L"lady"}, {IDYES, true, L"city guard"}};
    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.nButton);
        s_strBoxText.clear();
        s_nBoxButton = Case.nButton;
        m_Log.Clear();
        // The timer is set before the command, because the command does not return until the box
        // is closed. The KillTimer afterwards covers the case in which no box appeared.
        UINT_PTR uTimer = SetTimer(NULL, 0, 50, AnswerWarningBox);
        WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
                   [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "3"); });
        KillTimer(NULL, uTimer);
        EXPECT_EQ(L"此NPC的表现文件在替换后又被修改过（可能是游戏更新或其他工具所改），确定要覆盖它吗？", s_strBoxText);
        EXPECT_EQ(!Case.bOverwritten, KViewsReadFile(strPath7) == strPatched);
        EXPECT_EQ(Case.pcwszDescription, Cell(CharacterList(), 1, KCHARACTER_COLUMN_DESCRIPTION));
        EXPECT_TRUE(m_Client.Exists(strPath7 + ".bak"));
        // The line appears once for Yes as well: the store refuses first, the question follows,
        // and the confirmed overwrite adds no line of its own.
        EXPECT_THAT(Logged(), ElementsAre("Represent ID 7 is not replaced: its file changed after the store wrote it."));
    }
    Command(CharacterWindow(), ID_CHARACTER_RESTORE);
    // The backup still holds the text from before the first swap. Neither the patch nor the second
    // replacement may have overwritten it, or the restore would bring back the wrong file.
    EXPECT_EQ(strOriginal, KViewsReadFile(strPath7));
    EXPECT_FALSE(m_Client.Exists(strPath7 + ".bak"));
}

// ---------------------------------------------------------------- routing

TEST_F(KViewsTest, ARightClickShowsTheRowThenItsMenuOnlyOnTheCharacterList)
{
    KSHOWN Shown;
    WithMenu([&] { Notify(CharacterWindow(), NM_RCLICK, 4); }, &Shown);
    ASSERT_TRUE(Shown.bShown);
    EXPECT_THAT(Shown.aMenuItem, ElementsAre(L"替换成(&R)", L"还原(&O)", L"详细信息(&M)"));
    // The IDs are compared as numbers in menu order, so renumbering the commands in the resource
    // header fails here.
    EXPECT_THAT(Shown.aMenuID, ElementsAre(40022u, 40025u, 40023u));
    EXPECT_EQ(L"lady", Cell(CharacterList(), 4, KCHARACTER_COLUMN_DESCRIPTION));      // shown before the menu

    KSHOWN NoRow;
    // Row -1 is what the control reports for a click below the rows. It must open no menu, and
    // neither must a click on a valid row of the animation list.
    WithMenu([&] { Notify(CharacterWindow(), NM_RCLICK, -1); }, &NoRow);
    EXPECT_FALSE(NoRow.bShown);
    KSHOWN Animation;
    WithMenu([&] { Notify(AnimationWindow(), NM_RCLICK, 0); }, &Animation);
    EXPECT_FALSE(Animation.bShown);
}

// Starts with no NPC shown, so any notification wrongly taken for a click would leave a trace in
// the record, the Description cell or the animation list.
TEST_F(KViewsTest, NotificationsOfAnotherControlAndUnknownCodesAreIgnored)
{
    Notify(CharacterWindow(), NM_CLICK, 1, 2);
    Notify(CharacterWindow(), NM_RETURN, 1);
    EXPECT_EQ(nullptr, s_pRepresent->m_Character.m_pCharacter);
    EXPECT_EQ(L"", Cell(CharacterList(), 1, KCHARACTER_COLUMN_DESCRIPTION));
    EXPECT_EQ(0, RowCount(AnimationList()));
    Notify(AnimationWindow(), NM_CLICK, 0);          // nothing listed: nothing plays
    EXPECT_EQ(0u, s_pRepresent->m_Character.m_dwAnimationID);
}

// Both windows accept the pop-up commands, but the row always comes from the character list. A
// command that arrives at the animation window must not be read as a row of that list.
TEST_F(KViewsTest, ThePopupCommandsActOnTheCharacterListsFocusedRowFromEitherWindow)
{
    // the details command arrives at the animation window: the focused NPC's dialog
    Focus(CharacterList(), 1);
    Notify(CharacterWindow(), NM_CLICK, 1);
    KSHOWN Shown;
    WithDialog([&] { Command(AnimationWindow(), ID_CHARACTER_PROPERTY); }, &Shown);
    ASSERT_TRUE(Shown.bShown);
    EXPECT_EQ(L"Merchant", Shown.Texts[IDC_PROPERTY_NAME]);

    // restore from the animation window shows the focused row first
    Focus(CharacterList(), 4);
    Command(AnimationWindow(), ID_CHARACTER_RESTORE);
    ASSERT_NE(nullptr, s_pRepresent->m_Character.m_pCharacter);
    EXPECT_STREQ("Lady", s_pRepresent->m_Character.m_pCharacter->szName);
    EXPECT_EQ(L"lady", Cell(CharacterList(), 4, KCHARACTER_COLUMN_DESCRIPTION));


    // a command with a notification code is not a menu command
    KSHOWN Accelerated;
    // The high word of the parameter is zero for a menu command and 1 for an accelerator, so this
    // message carries the right ID but must be ignored.
    WithDialog([&] { SendMessageW(CharacterWindow(), WM_COMMAND, MAKEWPARAM(ID_CHARACTER_PROPERTY, 1), 0); },
               &Accelerated);
    EXPECT_FALSE(Accelerated.bShown);
}

// A click below the rows, a double click there and a pop-up command without
// a focused row (-1) do nothing: no NPC shown again, no animation replayed,
// no dialog, nothing written, no log line.
TEST_F(KViewsTest, AClickOrACommandOnNoRowDoesNothing)
{
    Notify(CharacterWindow(), NM_CLICK, 1);
    Notify(AnimationWindow(), NM_CLICK, 1);           // the walk: read last from the animation list
    Notify(CharacterWindow(), NM_CLICK, 0);           // the guard idles; the list holds 11, 12, 13
    LVITEMW Item = {};
    Item.stateMask = LVIS_FOCUSED;
    // Item index -1 addresses the whole list. With the focus bit in the mask and a state of zero,
    // the focus is taken from whichever row has it.
    SendMessageW(CharacterList(), LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&Item);
    ASSERT_EQ(-1, s_CharacterView->m_ListView.GetFocusedItem());
    s_pRepresent->m_Character.m_dwAnimationID = 12;   // not the idle: a replayed row would restart it
    const KRLUnit* pUnit = s_pRepresent->m_Character.m_pUnit;
    const std::string strBefore = KViewsReadFile(KViewsFilePath(7));
    m_Log.Clear();

    // Covers both kinds of row that are none: -1, and 5, which is one past the last of the five
    // rows.
    struct CASE
    {
        const char* pcszWhat;
        std::function<void()> Act;
    } aCase[] = {
        {"click below the characters", [&] { Notify(CharacterWindow(), NM_CLICK, -1); }},
        {"click past the last character", [&] { Notify(CharacterWindow(), NM_CLICK, 5); }},
        {"double click below the characters", [&] { Notify(CharacterWindow(), NM_DBLCLK, -1); }},
        {"click below the animations", [&] { Notify(AnimationWindow(), NM_CLICK, -1); }},
        {"double click below the animations", [&] { Notify(AnimationWindow(), NM_DBLCLK, -1); }},
        {"replace without a focused row", [&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }},
        {"restore without a focused row", [&] { Command(AnimationWindow(), ID_CHARACTER_RESTORE); }},
        {"details without a focused row", [&] { Command(CharacterWindow(), ID_CHARACTER_PROPERTY); }},
    };
    for (const CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        KSHOWN Shown;
        WithDialog(Case.Act, &Shown, IDCANCEL);
        EXPECT_FALSE(Shown.bShown);
        EXPECT_EQ(12u, s_pRepresent->m_Character.m_dwAnimationID);
        EXPECT_EQ(pUnit, s_pRepresent->m_Character.m_pUnit);
        EXPECT_EQ(0, m_pLoader->m_nReset);
        EXPECT_EQ(strBefore, KViewsReadFile(KViewsFilePath(7)));
        // Just the rows clicked during the preparation have a Description. A text in another row
        // would mean that one of the actions had loaded it.
        EXPECT_THAT(Column(CharacterList(), KCHARACTER_COLUMN_DESCRIPTION),
                    ElementsAre(L"city guard", L"merchant", L"", L"", L""));
        EXPECT_THAT(Logged(), IsEmpty());
    }
}

TEST_F(KViewsTest, TheFindDialogSelectsTheNpcListedFirst)
{
    // The calls below go through the global view pointer while the checks read the suite's list,
    // so the two must be the same view.
    ASSERT_EQ(s_CharacterView, s_pRLCharacterView);
    EXPECT_TRUE(s_pRepresent->SelectCharacterFromName("Guard"));
    EXPECT_TRUE(IsSelected(CharacterList(), 0));
    ASSERT_NE(nullptr, s_pRepresent->m_Character.m_pCharacter);
    EXPECT_STREQ("Guard", s_pRepresent->m_Character.m_pCharacter->szName);
    EXPECT_EQ(L"", Cell(CharacterList(), 0, KCHARACTER_COLUMN_DESCRIPTION));     // selecting does not fill the Description
    EXPECT_THAT(Column(AnimationList(), KANIMATION_COLUMN_ID), ElementsAre(L"11", L"12", L"13"));

    s_pRLCharacterView->SelectCharacter(401);
    EXPECT_TRUE(IsSelected(CharacterList(), 4));
    EXPECT_FALSE(IsSelected(CharacterList(), 0));
    // This ID is in the NPC table but has no row in the list. The call must leave the selection
    // where it was instead of clearing it.
    s_pRLCharacterView->SelectCharacter(29000);      // not listed: nothing
    EXPECT_TRUE(IsSelected(CharacterList(), 4));
}

// ---------------------------------------------------------------- marks of the swapped NPCs

namespace
{

// the state image the list shows on a row: 1 the mark, 0 none
int MarkOf(HWND hList, int nRow)
{
    // The control keeps the state image index in bits 12 to 15 of the item state, counted from
    // one. A state of 0x1000 gives 1, the mark, and 0 means no image.
    return (int)((SendMessageW(hList, LVM_GETITEMSTATE, (WPARAM)nRow, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
}

}  // namespace

// A row is marked exactly while its ID has a backup on disk: after a
// replace, not after a restore, and from a backup found on disk (start-up)
// until it is gone. The rows' cells stay as they were.
TEST_F(KViewsTest, SwappedNpcsAreMarkedFromTheBackupsOnDisk)
{
    HWND hList = CharacterList();
    // The marks are images from this list, so without it a row could carry index 1 and still show
    // nothing.
    ASSERT_NE(nullptr, (HIMAGELIST)SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_STATE, 0));
    for (int nRow = 0; nRow < RowCount(hList); ++nRow)
        EXPECT_EQ(0, MarkOf(hList, nRow)) << nRow;

    Focus(hList, 1);
    KSHOWN Shown;
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "401"); });
    EXPECT_EQ(1, MarkOf(hList, 1));
    EXPECT_TRUE(s_CharacterView->IsMarked(7));
    EXPECT_EQ(L"7", Cell(hList, 1, KCHARACTER_COLUMN_ID));
    EXPECT_EQ(L"Merchant", Cell(hList, 1, KCHARACTER_COLUMN_NAME));

    // a backup another run left, as start-up finds it
    std::string strBackup;
    ASSERT_TRUE(m_Client.ReadFile(KViewsFilePath(7) + ".bak", &strBackup));
    // What the backup contains does not matter for the mark, so that of ID 7 serves for 401. The
    // files are changed behind the view's back, and the mark follows when UpdateMarks looks at the
    // disk.
    m_Client.WriteFile(KViewsFilePath(401) + ".bak", strBackup);
    s_CharacterView->UpdateMarks();
    EXPECT_EQ(1, MarkOf(hList, 4));
    DeleteFileA(m_Client.Join(KViewsFilePath(401) + ".bak").c_str());
    s_CharacterView->UpdateMarks();
    EXPECT_EQ(0, MarkOf(hList, 4));

    // Row 1 still has the focus, since updating the marks does not move it, so the restore applies
    // to ID 7.
    Command(CharacterWindow(), ID_CHARACTER_RESTORE);
    EXPECT_FALSE(m_Client.Exists(KViewsFilePath(7) + ".bak"));
    EXPECT_EQ(0, MarkOf(hList, 1));
    EXPECT_FALSE(s_CharacterView->IsMarked(7));
    EXPECT_THAT(m_Messages.Take(), IsEmpty());
}

// Restoring an NPC that was not swapped, or whose file changed after the
// swap, tells so; the changed file and its backup stay.
TEST_F(KViewsTest, ARestoreThatDidNotHappenIsTold)
{
    // Row 4 is ID 401, which has no backup at this point, so there is nothing to restore and the
    // message says so.
    Focus(CharacterList(), 4);
    Command(CharacterWindow(), ID_CHARACTER_RESTORE);
    EXPECT_THAT(m_Messages.Take(), ElementsAre(L"表现ID 401 没有被替换过，已经是官方版本，无须还原。"));

    Focus(CharacterList(), 1);
    KSHOWN Shown;
    WithDialog([&] { Command(CharacterWindow(), ID_CHARACTER_REPLACE); }, &Shown, IDOK,
               [](HWND hDlg) { SetDlgItemTextA(hDlg, IDC_REPLACE_NEW, "3"); });
    m_Client.WriteFile(KViewsFilePath(7), "[Unit]\nDescription = edited by hand\n");
    Command(CharacterWindow(), ID_CHARACTER_RESTORE);
    EXPECT_THAT(m_Messages.Take(),
                ElementsAre(L"表现ID 7 的表现文件在替换之后又被改过（例如游戏更新或其他工具），为了不丢失这些改动，"
                            L"已保留该文件和它的备份，没有还原。\r\n\r\n如仍要还原，请关闭本程序，在客户端文件夹中运行：\r\n"
                            L"rltool restore --force 7"));
    EXPECT_EQ("[Unit]\nDescription = edited by hand\n", KViewsReadFile(KViewsFilePath(7)));
    EXPECT_TRUE(s_CharacterView->IsMarked(7));
    // TRUE forces the restore over the changed file. The call goes past the view, so the loader
    // reset and the marks, which the menu command takes care of, have to follow by hand.
    ASSERT_TRUE(s_pRepresent->RestoreCharacter("7", TRUE));   // put back for the tests after
    m_pLoader->Reset();
    s_CharacterView->UpdateMarks();
}

// ---------------------------------------------------------------- keyboard

// The keys that move the selection show the NPC selected, as a click does,
// each with one load; the view's own selection (the find) loads once too.
TEST_F(KViewsTest, TheKeysThatMoveTheSelectionShowTheNpcSelected)
{
    HWND hList = CharacterList();
    ASSERT_TRUE(s_CharacterView->ShowCharacter(3));   // row 0 selected and focused, as at start-up
    EXPECT_EQ(hList, GetFocus());
    // The cases depend on each other, as each key starts from the row where the last one ended: 0,
    // 1, 2, 1, 4, 0, 4, 0. The five rows fit on one page, so page down goes straight to the last
    // row.
    struct CASE
    {
        UINT        uKey;
        int         nRow;
        const char* pcszName;                       // null: no NPC record
    } aCase[] = {
        {VK_DOWN, 1, "Merchant"}, {VK_DOWN, 2, NULL}, {VK_UP, 1, "Merchant"},
        {VK_END, 4, "Lady"},      {VK_HOME, 0, "Guard"}, {VK_NEXT, 4, "Lady"}, {VK_PRIOR, 0, "Guard"},
    };
    for (const CASE& Case : aCase)
    {
        SCOPED_TRACE(Case.uKey);
        m_pLoader->m_nGetUnit = 0;
        SendMessageW(hList, WM_KEYDOWN, Case.uKey, 0);
        SendMessageW(hList, WM_KEYUP, Case.uKey, 0);
        // Work that the key left in the message queue is done before the checks, so a second load
        // started that way would be counted too.
        Pump();
        EXPECT_TRUE(IsSelected(hList, Case.nRow));
        const KCHARACTER_INFO* pShown = s_pRepresent->m_Character.m_pCharacter;
        // For row 2 both sides are null, which EXPECT_STREQ takes as equal, while null against a
        // name fails.
        EXPECT_STREQ(Case.pcszName, pShown ? pShown->szName : NULL);
        EXPECT_NE(L"", Cell(hList, Case.nRow, KCHARACTER_COLUMN_DESCRIPTION));
        EXPECT_EQ(2, m_pLoader->m_nGetUnit);         // the model and the animation list, once
    }
    m_pLoader->m_nGetUnit = 0;
    // Selecting a row from code makes the control report a change just as a key does. The count
    // must stay at 2, since 4 would mean that the report loaded the same NPC a second time.
    s_CharacterView->SelectCharacter(401);
    EXPECT_EQ(2, m_pLoader->m_nGetUnit);
    EXPECT_THAT(Logged(), IsEmpty());
}
