#include "views/KCharacterView.h"

#include "platform/BraskRepresent.h"
#include "platform/KThread.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "platform/QVFpu.h"
#include "represent/KRepresent.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLRepresentID.h"
#include "represent_files/KRLStoreFiles.h"
#include "resources/resource.h"
#include "tables/KCharacterMgr.h"
#include "represent_files/KRLDiskWriter.h"
#include "views/KAnimationView.h"
#include "views/KRepresentWatch.h"
#include "views/KViewMessage.h"

#include <commctrl.h>
#include <new>
#include <stdio.h>
#include <string.h>
#include <vector>
#include <windows.h>

KCharacterView* s_CharacterView = NULL;

const KLISTVIEW_COLUMN KCharacterView::s_aColumn[KCHARACTER_COLUMN_COUNT] = {
    {"ID", 60},
    {"Name", 100},
    {"Description", 100},
};

namespace
{

#define KCHARACTER_VIEW_SPECIES_COUNT 10

// Indexed by the species number, so the order is fixed. A shorter list would still compile and
// leave null pointers at the end.
const wchar_t* const s_apcwszSpeciesName[KCHARACTER_VIEW_SPECIES_COUNT] = {
    L"未定义", L"人型怪", L"野兽", L"木甲", L"僵尸, 行尸走肉", L"妖灵", L"植物", L"神兽", L"小动物", L"未分类",
};

// where the shown NPC stands
const float s_fCharacterX = 6853.0f;
const float s_fCharacterY = 530.0f;
const float s_fCharacterZ = 5670.0f;

void SetDlgItemInt32(HWND hDlg, int nID, int nValue)
{
    char szText[KLISTVIEW_TEXT_SIZE];
    snprintf(szText, sizeof(szText), "%d", nValue);
    SetDlgItemTextA(hDlg, nID, szText);
}

void SetDlgItemFloat(HWND hDlg, int nID, float fValue)
{
    char szText[KLISTVIEW_TEXT_SIZE];
    QVFormatFloat(szText, sizeof(szText), fValue);
    SetDlgItemTextA(hDlg, nID, szText);
}

// The text may be null, which empties the control.
void SetDlgItemGameText(HWND hDlg, int nID, const char* pcszText)
{
    SetDlgItemTextA(hDlg, nID, pcszText ? pcszText : "");
}

}  // namespace

const wchar_t* GetSpeciesName(int nSpecies)
{
    // The cast lets one comparison catch both ends: -1 turns into a huge unsigned value and fails
    // like 10 does, while 9 still yields the last name.
    if ((unsigned)nSpecies >= KCHARACTER_VIEW_SPECIES_COUNT)
        return L"";
    return s_apcwszSpeciesName[nSpecies];
}

KCharacterView::KCharacterView()
    : m_bSelecting(FALSE)
    , m_hMarkImages(NULL)
{
    m_szShownID[0] = '\0';
}

KCharacterView::~KCharacterView()
{
    m_RowMap.clear();
    m_aDescribedRow.clear();
    m_aMarkedID.clear();
    if (m_hMarkImages)
        ImageList_Destroy(m_hMarkImages);
    if (s_pRLCharacterView == this)
        s_pRLCharacterView = NULL;
    if (s_CharacterView == this)
        s_CharacterView = NULL;
}

KCharacterView* KCharacterView::Create()
{
    // The old view goes before the new one is made. Its destructor clears both pointers, so after
    // a failed allocation neither refers to a deleted view.
    if (s_CharacterView)
    {
        delete s_CharacterView;
        s_CharacterView = NULL;
    }
    s_CharacterView = new (std::nothrow) KCharacterView;
    QVLOG_PROCESS_ERROR(s_CharacterView);
    s_pRLCharacterView = s_CharacterView;
Exit0:
    return s_CharacterView;
}

BOOL KCharacterView::Init(HINSTANCE hInstance, HWND hParent)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    nRetCode = m_ListView.Init(hInstance, hParent, LISTVIEW_TAG_CHARACTER);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = m_ListView.SetTitle(KCHARACTER_VIEW_TITLE);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = m_ListView.MoveMainWindow(50, 60, 280, 440);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = m_ListView.AppendColumns(s_aColumn, KCHARACTER_COLUMN_COUNT);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = CreateMarkImage();
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KCharacterView::LoadData()
{
    BOOL             bResult    = FALSE;
    int              nRetCode   = FALSE;
    KRepresent*      pRepresent = s_pRepresent;
    BOOL             bThread    = FALSE;
    BOOL             bFilling   = FALSE;
    int              nRow       = 0;
    KCHARACTER_INFO* pCharacter = NULL;
    KRL_FILE_SWEEP   Sweep(KCHARACTER_VIEW_LAST_ID);
    KThread          Thread;                        // ends before the sweep it runs
    char             szID[12];

    QVLOG_PROCESS_ERROR(pRepresent);
    m_RowMap.clear();
    m_aDescribedRow.clear();

    // which IDs have a represent file, as IsRLFileExisted answers for each,
    // with the base library asked only what the represent folders on disk
    // leave open, on a second thread: each row goes in as soon as its answer
    // is there, so that filling the list takes place while the library is
    // asked about the IDs after it (without a second thread, the answers
    // first, then the rows)
    bThread = Thread.Create(SweepRLFiles, &Sweep);
    if (!bThread)
        SweepRLFiles(&Sweep);

    // room for every row at once, and drawn once, not after each of some
    // 20,000 rows
    m_ListView.BeginFill(KCHARACTER_VIEW_LAST_ID);
    bFilling = TRUE;
    for (DWORD dwID = KCHARACTER_VIEW_FIRST_ID; dwID <= KCHARACTER_VIEW_LAST_ID; ++dwID)
    {
        while (Sweep.nDone.load(std::memory_order_acquire) <= (int)dwID)
            SwitchToThread();
        if (!Sweep.aExisted[dwID])
            continue;
        RLFormatRepresentID(dwID, szID);
        // each row comes with its ID: under Wine an empty row whose first
        // cell is set afterwards keeps about half a kilobyte more, 12 MB over
        // the full list
        nRow = m_ListView.AppendRow(szID);
        pCharacter = pRepresent->m_CharacterMgr.GetCharacter(szID);
        if (pCharacter)
        {
            nRetCode = m_ListView.SetItem(nRow, KCHARACTER_COLUMN_NAME, pCharacter->szName);
            QVLOG_PROCESS_ERROR(nRetCode);
        }
        m_RowMap.emplace_hint(m_RowMap.end(), dwID, nRow);
    }
    if (bThread)
        Thread.Destroy();
    bThread = FALSE;
    nRetCode = Sweep.bResult;
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    if (bThread)
        Thread.Destroy();
    if (bFilling)
        m_ListView.EndFill();
    return bResult;
}

BOOL KCharacterView::UpdateDisplayData(const char* pcszID)
{
    BOOL           bResult        = FALSE;
    int            nRetCode       = FALSE;
    KRLCharacter*  pCharacter     = NULL;
    KAnimationView* pAnimationView = s_AnimationView;

    QVLOG_PROCESS_ERROR(pcszID);
    QV_PROCESS_ERROR(s_pRepresent);
    pCharacter = &s_pRepresent->m_Character;
    // Stored before anything is loaded, so an ID whose load fails still counts as shown and
    // ShowRestoredData tries it again. pcszID must not point to m_szShownID itself, because
    // snprintf may not copy between overlapping buffers.
    snprintf(m_szShownID, sizeof(m_szShownID), "%s", pcszID);

    // The name and title switches and the record are set before LoadModel. The record is null for
    // an ID without one, and the dialogs test for that.
    pCharacter->m_bShowName  = s_pRepresent->m_bShowName;
    pCharacter->m_bShowTitle = s_pRepresent->m_bShowTitle;
    pCharacter->m_pCharacter = s_pRepresent->m_CharacterMgr.GetCharacter(pcszID);
    nRetCode = pCharacter->LoadModel(pcszID);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = pCharacter->SetPosition(s_fCharacterX, s_fCharacterY, s_fCharacterZ);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = pCharacter->PlayAnimation();
    QVLOG_PROCESS_ERROR(nRetCode);

    // Checked only now, so without an animation view the NPC is already loaded and playing when
    // this returns FALSE.
    QVLOG_PROCESS_ERROR(pAnimationView);
    nRetCode = pAnimationView->LoadData(pcszID);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KCharacterView::HasShownCharacter() const
{
    return m_szShownID[0] != '\0';
}

namespace
{

// The text of a unit's Description cell; null when the unit has none.
const char* GetDescription(const KRLUnit* pUnit)
{
    // The result points into the unit's model and is no copy, so use it before the loader is
    // reset. A unit may also lack a model.
    return (pUnit && pUnit->pModel) ? pUnit->pModel->szDescription : NULL;
}

}  // namespace

void KCharacterView::FillDescription(int nRow)
{
    int         nRetCode = FALSE;
    // The text comes from the character in the scene, not from the row, so this is right only just
    // after UpdateDisplayData has shown the NPC of nRow.
    const char* pcszText = GetDescription(s_pRepresent ? s_pRepresent->m_Character.m_pUnit : NULL);

    QV_PROCESS_ERROR(pcszText);
    nRetCode = m_ListView.SetItem(nRow, KCHARACTER_COLUMN_DESCRIPTION, pcszText);
    QVLOG_PROCESS_ERROR(nRetCode);
    // Remembered so that ShowRestoredData can refresh this cell later. A row whose unit has no
    // description returns earlier and is not entered.
    m_aDescribedRow.insert(nRow);
Exit0:
    return;
}

BOOL KCharacterView::ShowRow(int nRow)
{
    BOOL  bResult  = FALSE;
    int   nRetCode = FALSE;
    char* pszID    = NULL;

    pszID = m_ListView.GetItemText(nRow);
    QV_PROCESS_ERROR(pszID);                        // a list that is gone is logged by GetItemText
    nRetCode = UpdateDisplayData(pszID);
    // When showing fails, the Description cell is left alone, since the character's unit may not
    // belong to this row.
    QV_PROCESS_ERROR(nRetCode);
    FillDescription(nRow);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KCharacterView::ShowChangedData()
{
    BOOL                bResult    = FALSE;
    int                 nRetCode   = FALSE;
    KRepresent*         pRepresent = s_pRepresent;
    char*               pszID      = NULL;
    const KRLUnit*      pUnit      = NULL;
    const char*         pcszText   = NULL;
    std::set<int>       aRow       = m_aDescribedRow;
    char                szShownID[sizeof(m_szShownID)];

    QVLOG_PROCESS_ERROR(pRepresent);
    QVLOG_PROCESS_ERROR(pRepresent->m_piLoader);

    for (int nRow : aRow)
    {
        pszID = m_ListView.GetItemText(nRow);
        QVLOG_PROCESS_ERROR(pszID);
        pUnit    = pRepresent->m_piLoader->GetUnit(pszID);
        pcszText = GetDescription(pUnit);
        // a cell must not keep the text of a file that is no longer there
        nRetCode = m_ListView.SetItem(nRow, KCHARACTER_COLUMN_DESCRIPTION, pcszText ? pcszText : "");
        QVLOG_PROCESS_ERROR(nRetCode);
        if (!pcszText)
            m_aDescribedRow.erase(nRow);
    }

    if (HasShownCharacter())
    {
        memcpy(szShownID, m_szShownID, sizeof(szShownID));
        nRetCode = UpdateDisplayData(szShownID);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

void KCharacterView::OnItemClick(const NMLISTVIEW* pNotify)
{
    int nRetCode = FALSE;

    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(s_pRepresent);
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));   // below the rows: nothing
    nRetCode = ShowRow(pNotify->iItem);
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    return;
}

void KCharacterView::OnItemDblClick(const NMLISTVIEW* pNotify)
{
    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(s_pRepresent);
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));
    // the NPC shown is the clicked row's: the click came first
    DialogBoxParamW(m_ListView.m_hInstance, MAKEINTRESOURCEW(IDD_CHARACTER_PROPERTY), m_ListView.m_hParent,
                    PropertyDlgProc, 0);
Exit0:
    return;
}

void KCharacterView::OnItemRClick(const NMLISTVIEW* pNotify, HWND hWnd)
{
    HMENU hMenu  = NULL;
    HMENU hPopup = NULL;
    POINT Cursor;

    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));
    // A menu loaded this way belongs to no window, so it has to be destroyed here on every path.
    hMenu = LoadMenuW(m_ListView.m_hInstance, MAKEINTRESOURCEW(IDR_CHARACTER_MENU));
    QVLOG_PROCESS_ERROR(hMenu);
    hPopup = GetSubMenu(hMenu, 0);
    QVLOG_PROCESS_ERROR(hPopup);

    GetCursorPos(&Cursor);
    // the chosen command reaches ListWindowProc as WM_COMMAND
    TrackPopupMenu(hPopup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, Cursor.x, Cursor.y, 0, hWnd, NULL);
// TrackPopupMenu returns after the menu has closed, so it can be destroyed now. hPopup is part of
// hMenu and goes with it.
Exit0:
    if (hMenu)
        DestroyMenu(hMenu);
    return;
}

// A replace that failed: the new ID has no file to copy, or the write of
// pcszOldID's file failed (with the system's reason).
void KCharacterView::ShowReplaceFailedMessage(const char* pcszNewID, const char* pcszOldID)
{
    // the new ID's file is read before anything is written
    if (!IsRLFileExisted(pcszNewID))
        ShowNoRepresentFileMessage(m_ListView.m_hParent, pcszNewID);
    else
        ShowWriteFailedMessage(m_ListView.m_hParent, pcszOldID, KRLGetLastWriteError());
}

void KCharacterView::OnReplaceCommand(const NMLISTVIEW* pNotify)
{
    int                    nRetCode = FALSE;
    KRL_STORE_OUTCOME      eOutcome = RLSO_FAILED;
    INT_PTR                nNewID   = 0;
    const KCHARACTER_INFO* pShown   = NULL;
    char*                  pszRowID = NULL;
    KREPLACE_TYPED         Typed;
    char                   szNewID[12];
    char                   szOldID[12];

    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(s_pRepresent);
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));   // no row: no dialog
    memset(&Typed, 0, sizeof(Typed));
    nNewID = DialogBoxParamW(m_ListView.m_hInstance, MAKEINTRESOURCEW(IDD_REPLACE), m_ListView.m_hParent,
                             ReplaceDlgProc, (LPARAM)&Typed);
    // Cancel and an empty field end the command in silence; a text that is
    // no number is told
    if (nNewID == 0 && Typed.bAccepted && Typed.szText[0])
        ShowNotAnIDMessage(m_ListView.m_hParent, Typed.szText);
    QV_PROCESS_ERROR(nNewID != 0);

    // the loader reads the files again after the replacement (the file store)
    pShown = s_pRepresent->m_Character.m_pCharacter;
    RLFormatRepresentID((DWORD)nNewID, szNewID);
    RLFormatRepresentID(pShown ? pShown->dwRepresentID : 0, szOldID);
    KRLClearLastWriteError();
    nRetCode = s_pRepresent->ReplaceCharacter(szNewID, FALSE, &eOutcome);
    NoteOwnWrite();                                 // whatever it did or undid on disk is the viewer's
    if (!nRetCode)
        ShowReplaceFailedMessage(szNewID, pShown ? szOldID : m_szShownID);
    QVLOG_PROCESS_ERROR(nRetCode);
    // no NPC record shown, or an ID no NPC uses: nothing was written
    if (eOutcome == RLSO_UNKNOWN)
    {
        pszRowID = m_ListView.GetItemText(pNotify->iItem);
        if (!pShown)
            ShowNoNpcRecordMessage(m_ListView.m_hParent, pszRowID ? pszRowID : m_szShownID);
        else
            ShowNoNpcUsesIDMessage(m_ListView.m_hParent, szNewID);
    }
    // the shown NPC's file changed after the store wrote it (a game patch,
    // another tool): the player decides whether the copy overwrites it
    if (eOutcome == RLSO_CHANGED &&
        MessageBoxW(m_ListView.m_hParent, L"此NPC的表现文件在替换后又被修改过（可能是游戏更新或其他工具所改），确定要覆盖它吗？",
                    L"Warning", MB_YESNO | MB_ICONWARNING) == IDYES)
    {
        KRLClearLastWriteError();
        nRetCode = s_pRepresent->ReplaceCharacter(szNewID, TRUE, &eOutcome);
        NoteOwnWrite();
        if (!nRetCode)
            ShowReplaceFailedMessage(szNewID, szOldID);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    nRetCode = ShowRow(pNotify->iItem);
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    UpdateMarks();
    return;
}

void KCharacterView::OnRestoreCommand(const NMLISTVIEW* pNotify)
{
    int             nRetCode  = FALSE;
    BOOL            bKept     = FALSE;
    BOOL            bBackedUp = FALSE;
    char*           pszID     = NULL;
    KRL_STORE_ENTRY Entry;
    char            szID[12];

    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(s_pRepresent);
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));
    pszID = m_ListView.GetItemText(pNotify->iItem);
    QVLOG_PROCESS_ERROR(pszID);
    snprintf(szID, sizeof(szID), "%s", pszID);
    bBackedUp = s_pRepresent->m_FileStore.GetEntry(szID, &Entry) && Entry.bBackup;
    // the loader reads the files again after the restore (the file store)
    KRLClearLastWriteError();
    nRetCode = s_pRepresent->RestoreCharacter(szID, FALSE, &bKept);
    NoteOwnWrite();
    if (!nRetCode)
        ShowWriteFailedMessage(m_ListView.m_hParent, szID, KRLGetLastWriteError());
    QVLOG_PROCESS_ERROR(nRetCode);

    nRetCode = ShowRow(pNotify->iItem);
    // told once the row shows what stays
    if (!bBackedUp)
        ShowNothingToRestoreMessage(m_ListView.m_hParent, szID);
    else if (bKept)
        ShowKeptMessage(m_ListView.m_hParent, szID);
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    UpdateMarks();
    return;
}

void KCharacterView::OnItemChanged(const NMLISTVIEW* pNotify)
{
    int nRetCode = FALSE;

    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(s_pRepresent);
    // a row that has just become the selected one
    QV_PROCESS_ERROR(pNotify->uChanged & LVIF_STATE);
    QV_PROCESS_ERROR((pNotify->uNewState & LVIS_SELECTED) && !(pNotify->uOldState & LVIS_SELECTED));
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));
    // the view's own selection shows what it means to; a mouse press on a
    // row shows it with the click that follows, so that it is loaded once
    QV_PROCESS_ERROR(!m_bSelecting);
    QV_PROCESS_ERROR(GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0);
    nRetCode = ShowRow(pNotify->iItem);
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    return;
}

BOOL KCharacterView::ShowCharacter(DWORD dwRepresentID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    std::map<DWORD, int>::iterator it = m_RowMap.find(dwRepresentID);

    QV_PROCESS_ERROR(it != m_RowMap.end());
    m_bSelecting = TRUE;
    nRetCode = m_ListView.FocusItem(it->second);
    m_bSelecting = FALSE;
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = ShowRow(it->second);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

std::set<DWORD> ListSwappedIDs()
{
    std::vector<int> aBackedUpID;
    std::set<DWORD>  aID;

    // a folder that cannot be read is logged; the rest counts. The listing
    // alone tells which IDs have a backup: no backup is read for a mark
    if (s_pRepresent)
        s_pRepresent->m_FileStore.ListBackedUpIDs(&aBackedUpID);
    for (int nID : aBackedUpID)
        aID.insert((DWORD)nID);
    return aID;
}

void KCharacterView::UpdateMarks()
{
    std::set<DWORD> aSwapped = ListSwappedIDs();
    std::set<DWORD> aMarked;

    for (DWORD dwID : aSwapped)
    {
        std::map<DWORD, int>::iterator it = m_RowMap.find(dwID);
        if (it == m_RowMap.end())
            continue;                               // not listed: no row to mark
        aMarked.insert(dwID);
        if (!m_aMarkedID.count(dwID))
            m_ListView.SetItemMark(it->second, TRUE);
    }
    for (DWORD dwID : m_aMarkedID)
    {
        std::map<DWORD, int>::iterator it = m_RowMap.find(dwID);
        if (!aMarked.count(dwID) && it != m_RowMap.end())
            m_ListView.SetItemMark(it->second, FALSE);
    }
    m_aMarkedID.swap(aMarked);
}

BOOL KCharacterView::IsMarked(DWORD dwRepresentID) const
{
    return m_aMarkedID.count(dwRepresentID) != 0;
}

// A small orange disc with a white bar, drawn here so that it needs no file:
// the state image of every row of a swapped NPC. It is no taller than a row
// of text, so that the rows keep their height and the list shows as many.
BOOL KCharacterView::CreateMarkImage()
{
    BOOL    bResult  = FALSE;
    HDC     hScreen  = NULL;
    HDC     hDC      = NULL;
    HBITMAP hImage   = NULL;
    HGDIOBJ hOld     = NULL;
    HBRUSH  hDisc    = NULL;
    HBRUSH  hBar     = NULL;
    RECT    Bar      = {3, 5, 9, 7};
    const int nSize  = 12;

    m_hMarkImages = ImageList_Create(nSize, nSize, ILC_COLOR24 | ILC_MASK, 1, 0);
    QVLOG_PROCESS_ERROR(m_hMarkImages);

    hScreen = GetDC(NULL);
    QVLOG_PROCESS_ERROR(hScreen);
    hDC    = CreateCompatibleDC(hScreen);
    hImage = CreateCompatibleBitmap(hScreen, nSize, nSize);
    hDisc  = CreateSolidBrush(RGB(240, 120, 0));
    hBar   = CreateSolidBrush(RGB(255, 255, 255));
    QVLOG_PROCESS_ERROR(hDC && hImage && hDisc && hBar);

    hOld = SelectObject(hDC, hImage);
    {
        RECT All = {0, 0, nSize, nSize};
        FillRect(hDC, &All, (HBRUSH)GetStockObject(BLACK_BRUSH));  // the mask colour: transparent
        HGDIOBJ hOldBrush = SelectObject(hDC, hDisc);
        HGDIOBJ hOldPen   = SelectObject(hDC, GetStockObject(NULL_PEN));
        Ellipse(hDC, 1, 1, nSize, nSize);
        SelectObject(hDC, hOldPen);
        SelectObject(hDC, hOldBrush);
        FillRect(hDC, &Bar, hBar);
    }
    SelectObject(hDC, hOld);

    QVLOG_PROCESS_ERROR(ImageList_AddMasked(m_hMarkImages, hImage, RGB(0, 0, 0)) >= 0);
    m_ListView.SetStateImages(m_hMarkImages);

    bResult = TRUE;
Exit0:
    if (hDisc)
        DeleteObject(hDisc);
    if (hBar)
        DeleteObject(hBar);
    if (hImage)
        DeleteObject(hImage);
    if (hDC)
        DeleteDC(hDC);
    if (hScreen)
        ReleaseDC(NULL, hScreen);
    return bResult;
}

void KCharacterView::SelectCharacter(DWORD dwRepresentID)
{
    int   nRetCode = FALSE;
    char* pszID    = NULL;
    std::map<DWORD, int>::iterator it = m_RowMap.find(dwRepresentID);

    QV_PROCESS_ERROR(it != m_RowMap.end());
    m_bSelecting = TRUE;
    nRetCode = m_ListView.SelectItem(it->second);
    m_bSelecting = FALSE;
    QVLOG_PROCESS_ERROR(nRetCode);
    pszID = m_ListView.GetItemText(it->second);
    QVLOG_PROCESS_ERROR(pszID);
    nRetCode = UpdateDisplayData(pszID);
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    return;
}

INT_PTR CALLBACK PropertyDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
        OnPropertyDlgInit(hDlg);
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hDlg, 0);
        break;
    }
    // FALSE leaves other messages to the dialog manager; for WM_INITDIALOG it also means that the
    // default focus is not set.
    return FALSE;
}

// Fills the dialog in two stages, from the NPC record first and then from the unit's model. Each
// stage ends quietly when its source is missing, so a failed model load still shows the record's
// fields.
void OnPropertyDlgInit(HWND hDlg)
{
    KRepresent*            pRepresent = s_pRepresent;
    const KCHARACTER_INFO* pInfo      = NULL;
    const KRLUnitModel*    pModel     = NULL;
    const char*            pcszForce  = NULL;

    QV_PROCESS_ERROR(pRepresent);
    pInfo = pRepresent->m_Character.m_pCharacter;
    QV_PROCESS_ERROR(pInfo);

    SetDlgItemGameText(hDlg, IDC_PROPERTY_NAME, pInfo->szName);
    SetDlgItemGameText(hDlg, IDC_PROPERTY_TITLE, pInfo->szTitle);
    SetDlgItemGameText(hDlg, IDC_PROPERTY_MAP, pInfo->szMapName);
    SetDlgItemInt32(hDlg, IDC_PROPERTY_LEVEL, pInfo->nLevel);
    SetDlgItemInt32(hDlg, IDC_PROPERTY_LIFE, pInfo->nMaxLife);
    SetDlgItemInt32(hDlg, IDC_PROPERTY_MANA, pInfo->nMaxMana);
    // The record holds only the number of the force; if no name is found for it, the null result
    // shows as an empty field.
    pcszForce = pRepresent->m_CharacterMgr.GetForceName((DWORD)pInfo->nForceID);
    SetDlgItemGameText(hDlg, IDC_PROPERTY_FORCE, pcszForce);
    SetDlgItemTextW(hDlg, IDC_PROPERTY_SPECIES, GetSpeciesName(pInfo->nSpecies));

    // a record without a unit (a failed load) leaves the model group empty
    QV_PROCESS_ERROR(pRepresent->m_Character.m_pUnit);
    pModel = pRepresent->m_Character.m_pUnit->pModel;
    QV_PROCESS_ERROR(pModel);
    SetDlgItemGameText(hDlg, IDC_PROPERTY_MDL_FILE, pModel->szMDLFile);
    CheckDlgButton(hDlg, IDC_PROPERTY_SELECTABLE, pModel->bSelectable ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_PROPERTY_PLAYER_MODEL, pModel->bUsePlayerModel ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemFloat(hDlg, IDC_PROPERTY_HEIGHT, pModel->fHeight);
    SetDlgItemInt32(hDlg, IDC_PROPERTY_TINT, pModel->nTint);
    SetDlgItemInt32(hDlg, IDC_PROPERTY_TINT_TABLE, pModel->nTintTable);
    SetDlgItemFloat(hDlg, IDC_PROPERTY_MDL_SCALE, pModel->fMDLScale);
    SetDlgItemFloat(hDlg, IDC_PROPERTY_SOCKET_SCALE, pModel->fSocketScale);
    SetDlgItemGameText(hDlg, IDC_PROPERTY_AVATAR, pModel->szAvatarFile);
    SetDlgItemInt32(hDlg, IDC_PROPERTY_MARK, pModel->nMark);
Exit0:
    return;
}

INT_PTR CALLBACK ReplaceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    KREPLACE_TYPED* pTyped = (KREPLACE_TYPED*)GetWindowLongPtrW(hDlg, DWLP_USER);
    char            szNewID[12];

    switch (uMsg)
    {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)lParam);
        OnReplaceDlgInit(hDlg);
        // the ID is typed at once; Enter is OK, Esc is Cancel
        SetFocus(GetDlgItem(hDlg, IDC_REPLACE_NEW));
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
        {
            // at most 11 characters, read the way IDs are read everywhere
            szNewID[0] = '\0';
            GetDlgItemTextA(hDlg, IDC_REPLACE_NEW, szNewID, sizeof(szNewID));
            if (pTyped)
            {
                pTyped->bAccepted = TRUE;
                memcpy(pTyped->szText, szNewID, sizeof(pTyped->szText));
            }
            EndDialog(hDlg, RLStringToInteger(szNewID));
        }
        else if (LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(hDlg, 0);
        }
        break;
    }
    return FALSE;
}

void OnReplaceDlgInit(HWND hDlg)
{
    KRepresent*            pRepresent = s_pRepresent;
    const KCHARACTER_INFO* pCharacter = NULL;
    char                   szOldID[12];

    QVLOG_PROCESS_ERROR(pRepresent);
    pCharacter = pRepresent->m_Character.m_pCharacter;
    QVLOG_PROCESS_ERROR(pCharacter);
    // The old ID is taken from the record of the NPC in the scene, not from the list. Without a
    // record the field stays as the dialog template has it.
    RLFormatRepresentID(pCharacter->dwRepresentID, szOldID);
    SetDlgItemTextA(hDlg, IDC_REPLACE_OLD, szOldID);
Exit0:
    return;
}
