/*
 * Fills a list with the animations of one unit and acts on clicks in it. LoadData copies the
 * loader's data into rows as text; a click reads the ID back from its row and hands it to the
 * scene character. A double click opens a modal dialog that takes its data from that character's
 * current animation, not from the clicked row. The view, the character and the loader are reached
 * through globals, so handlers check s_pRepresent before use. Create must come first, then Init,
 * then LoadData.
 */
#include "views/KAnimationView.h"

#include "client/KRLAnimationState.h"
#include "platform/BraskRepresent.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "platform/QVFpu.h"
#include "represent/KRepresent.h"
#include "represent_files/KRLFilePath.h"
#include "resources/resource.h"

#include <commctrl.h>
#include <new>
#include <stdio.h>
#include <windows.h>

KAnimationView* s_AnimationView = NULL;

// In the order of KANIMATION_VIEW_COLUMN, whose values serve as column indexes in LoadData. The ID
// must stay first, since OnItemClick reads the row's text without naming a column.
const KLISTVIEW_COLUMN KAnimationView::s_aColumn[KANIMATION_COLUMN_COUNT] = {
    {"ID", 50},
    {"Kind", 60},
    {"AnimationFile", 400},
};

namespace
{

const wchar_t* const s_apcwszTrackName[]    = {L"主轨", L"辅助轨道"};
const wchar_t* const s_apcwszPlayModeName[] = {L"播一次", L"循环"};

}  // namespace

const wchar_t* GetAnimationTrackName(int nTrack)
{
    // Anything but 0, negative values included, gives the second name, so the index cannot leave
    // the array.
    return nTrack == 0 ? s_apcwszTrackName[0] : s_apcwszTrackName[1];
}

const wchar_t* GetAnimationPlayModeName(int nPlayMode)
{
    // Checked before the array is indexed. The result is an empty text rather than null, so it can
    // go straight to a control.
    if (nPlayMode != 0 && nPlayMode != 1)
        return L"";
    return s_apcwszPlayModeName[nPlayMode];
}

KAnimationView::KAnimationView()
{
}

KAnimationView::~KAnimationView()
{
    // The test keeps the destruction of some other instance from clearing the pointer to the
    // current view.
    if (s_AnimationView == this)
        s_AnimationView = NULL;
}

KAnimationView* KAnimationView::Create()
{
    // Pointers to the earlier view are invalid from here on. It goes before the new one is
    // allocated, so a failed allocation leaves s_AnimationView null.
    if (s_AnimationView)
    {
        delete s_AnimationView;
        s_AnimationView = NULL;
    }
    s_AnimationView = new (std::nothrow) KAnimationView;
    QVLOG_PROCESS_ERROR(s_AnimationView);
Exit0:
    return s_AnimationView;
}

BOOL KAnimationView::Init(HINSTANCE hInstance, HWND hParent)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    // Comes first because the calls after it work on the list it sets up. The first step that
    // fails ends Init with FALSE.
    nRetCode = m_ListView.Init(hInstance, hParent, LISTVIEW_TAG_ANIMATION);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = m_ListView.SetTitle(KANIMATION_VIEW_TITLE);
    QVLOG_PROCESS_ERROR(nRetCode);
    // below the character list: the NPC in the middle of the scene and its
    // captions above it stay in sight at the main window's first size
    nRetCode = m_ListView.MoveMainWindow(50, 510, 450, 220);
    QVLOG_PROCESS_ERROR(nRetCode);
    nRetCode = m_ListView.AppendColumns(s_aColumn, KANIMATION_COLUMN_COUNT);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KAnimationView::LoadData(const char* pcszID)
{
    BOOL           bResult   = FALSE;
    int            nRetCode  = FALSE;
    KRepresent*    pRepresent = s_pRepresent;
    const KRLUnit* pUnit     = NULL;
    int            nRow      = 0;
    char           szID[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszID);
    QVLOG_PROCESS_ERROR(pRepresent);
    QVLOG_PROCESS_ERROR(pRepresent->m_piLoader);
    // Looked up before the list is touched, so that an unknown ID leaves the old rows in place. A
    // cell that fails later leaves the new rows added so far.
    pUnit = pRepresent->m_piLoader->GetUnit(pcszID);
    QVLOG_PROCESS_ERROR(pUnit);

    // the old rows go with drawing already off: removed with drawing on, they
    // cost a scroll-bar update of their own
    m_ListView.BeginFill(pUnit->nAnimationCount);
    m_ListView.DeleteAllRows();
    for (int i = 0; i < pUnit->nAnimationCount; ++i)
    {
        const KRLAnimation* pAnimation = &pUnit->pAnimations[i];

        nRow = m_ListView.AppendRow();
        // The ID is written in decimal because OnItemClick turns this text back into a number:
        // 1203 is shown as "1203" and played as 1203.
        snprintf(szID, sizeof(szID), "%lu", (unsigned long)pAnimation->dwAnimationID);
        nRetCode = m_ListView.SetItem(nRow, KANIMATION_COLUMN_ID, szID);
        QVLOG_PROCESS_ERROR(nRetCode);
        m_ListView.SetItemW(nRow, KANIMATION_COLUMN_KIND, GetAnimationStateName(pAnimation->nState));
        nRetCode = m_ListView.SetItem(nRow, KANIMATION_COLUMN_FILE, pAnimation->szFilePath);
        QVLOG_PROCESS_ERROR(nRetCode);
    }

    bResult = TRUE;
// pUnit is non-null here exactly when BeginFill has run, so EndFill is called on success and on a
// failed cell, but not when an earlier check failed.
Exit0:
    if (pUnit)
        m_ListView.EndFill();
    return bResult;
}

void KAnimationView::OnItemClick(const NMLISTVIEW* pNotify)
{
    int   nRetCode = FALSE;
    char* pszID    = NULL;

    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));   // below the rows: nothing plays
    // The row's text is the link back to the animation; the view keeps no pointers into the unit's
    // data.
    pszID = m_ListView.GetItemText(pNotify->iItem);
    QV_PROCESS_ERROR(pszID);                        // a list that is gone is logged by GetItemText
    QV_PROCESS_ERROR(s_pRepresent);
    nRetCode = s_pRepresent->m_Character.PlayAnimation((DWORD)RLStringToInteger(pszID));
    QVLOG_PROCESS_ERROR(nRetCode);
Exit0:
    return;
}

void KAnimationView::OnItemDblClick(const NMLISTVIEW* pNotify)
{
    QV_PROCESS_ERROR(pNotify);
    QV_PROCESS_ERROR(s_pRepresent);
    // The row only has to exist; which one it is does not reach the dialog.
    QV_PROCESS_ERROR(m_ListView.HasRow(pNotify->iItem));
    DialogBoxParamW(m_ListView.m_hInstance, MAKEINTRESOURCEW(IDD_ANIMATION), m_ListView.m_hParent, AnimationDlgProc,
                    0);
Exit0:
    return;
}

INT_PTR CALLBACK AnimationDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
        OnAnimationDlgInit(hDlg);
        break;
    case WM_COMMAND:
        // Esc and the close box arrive as IDCANCEL. A dialog run by DialogBoxParamW must be closed
        // with EndDialog, which lets that call return.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hDlg, 0);
        break;
    }
    // For WM_INITDIALOG this means that the system does not set the default focus; for other
    // messages it leaves the default handling to the dialog manager.
    return FALSE;
}

void OnAnimationDlgInit(HWND hDlg)
{
    KRepresent*         pRepresent = s_pRepresent;
    const KRLAnimation* pAnimation = NULL;
    char                szText[KLISTVIEW_TEXT_SIZE];

    // an NPC without a record, or no animation played yet: the dialog stays empty
    QV_PROCESS_ERROR(pRepresent);
    QV_PROCESS_ERROR(pRepresent->m_Character.m_pCharacter);
    // An ID of 0 stands for no animation.
    QV_PROCESS_ERROR(pRepresent->m_Character.m_dwAnimationID);
    QV_PROCESS_ERROR(pRepresent->m_Character.m_pUnit);
    QV_PROCESS_ERROR(pRepresent->m_piLoader);
    // The ID is looked up within the character's own unit. All checks come before the first
    // control is set, so the dialog is either filled or left untouched.
    pAnimation = pRepresent->m_piLoader->GetAnimation(pRepresent->m_Character.m_pUnit,
                                                      pRepresent->m_Character.m_dwAnimationID);
    QV_PROCESS_ERROR(pAnimation);

    // One buffer serves several fields, since setting a control's text copies it.
    snprintf(szText, sizeof(szText), "%lu", (unsigned long)pAnimation->dwAnimationID);
    SetDlgItemTextA(hDlg, IDC_ANIMATION_ID, szText);
    SetDlgItemTextW(hDlg, IDC_ANIMATION_STATE, GetAnimationStateName(pAnimation->nState));
    // A record may come without a path; the field is then set to an empty text.
    SetDlgItemTextA(hDlg, IDC_ANIMATION_FILE, pAnimation->szFilePath ? pAnimation->szFilePath : "");
    SetDlgItemTextW(hDlg, IDC_ANIMATION_TRACK, GetAnimationTrackName(pAnimation->nTrack));
    SetDlgItemTextW(hDlg, IDC_ANIMATION_PLAY_MODE, GetAnimationPlayModeName(pAnimation->nPlayMode));
    QVFormatFloat(szText, sizeof(szText), pAnimation->fSpeed);
    SetDlgItemTextA(hDlg, IDC_ANIMATION_SPEED, szText);
Exit0:
    return;
}
