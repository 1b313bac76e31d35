// views_bench: the speed of the character view on a full-size client, on the
// viewer's own start-up stages (libraries beside the program, the client in
// the current directory, both views, scene 3 with NPC 33; no loading window).
// Times KCharacterView::LoadData (the whole list filled anew), a click on
// a row to the NPC shown and its animations listed (each a unit not shown
// before) and the Down arrow key to the same, ROUNDS of each, and prints the
// medians; then where a click's time
// goes on three more rows. Built in the win32 preset beside the program
// (build/win32/bin), whose libraries it loads; run under Wine in a client
// folder, with the display and Wine prefix set up as ./dev does:
//
//   ./dev democlient build/bench-client --full
//   cd build/bench-client && ../../cmake/wine-run ../win32/bin/views_bench.exe [ROUNDS] [-plain]
//
// ./dev bench does all of it after the native benchmarks. ROUNDS defaults
// to 5; -plain also times the same rows appended one message at a time, the
// control redrawing as they come, for comparison (it stops after 20 s). The
// log goes to logs/ of the current directory; a failure ends with status 1.
#include "app/KNuvSingleton.h"
#include "platform/QVCheck.h"
#include "represent/KRepresent.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

#include <algorithm>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include <windows.h>

namespace
{

// The viewer's stages up to the first NPC, on the client in the current
// directory.
class KViewsBenchApp : public KNuvSingleton
{
public:
    BOOL LocateFolders() override
    {
        DWORD dwLength = 0;

        if (!KNuvSingleton::LocateFolders())
            return FALSE;
        dwLength = GetCurrentDirectoryA(sizeof(m_szClientPath) - 1, m_szClientPath);
        if (dwLength == 0 || dwLength >= sizeof(m_szClientPath) - 1)
            return FALSE;
        if (m_szClientPath[dwLength - 1] != '\\')
            strcat(m_szClientPath, "\\");
        return TRUE;
    }

    BOOL OnInit() override
    {
        if (!InitClientFiles() || !Init3DEngine() || !InitRepresent() || !CreateContext() || !CreateViews())
            return FALSE;
        ShowMainWindow();
        return CreateScene() && ShowFirstCharacter();
    }
};

double Now()
{
    LARGE_INTEGER Count, Frequency;
    QueryPerformanceCounter(&Count);
    QueryPerformanceFrequency(&Frequency);
    return (double)Count.QuadPart * 1000.0 / (double)Frequency.QuadPart;
}

double Median(std::vector<double> aValue)
{
    std::sort(aValue.begin(), aValue.end());
    return aValue.empty() ? 0.0 : aValue[aValue.size() / 2];
}

void Pump()
{
    MSG Msg;
    while (PeekMessageA(&Msg, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
}

// the notification the list control sends its window for a left click
void ClickRow(int nRow)
{
    NMLISTVIEW Notify;
    HWND       hWindow = s_CharacterView->m_ListView.m_hMainWindow;

    memset(&Notify, 0, sizeof(Notify));
    Notify.hdr.hwndFrom = s_CharacterView->m_ListView.m_hListView;
    Notify.hdr.idFrom   = KLISTVIEW_CONTROL_ID;
    Notify.hdr.code     = NM_CLICK;
    Notify.iItem        = nRow;
    SendMessageA(hWindow, WM_NOTIFY, KLISTVIEW_CONTROL_ID, (LPARAM)&Notify);
}

double FillPlainly(int nRowCount, int* pnFilled)
{
    KListView ListView;
    double    dfStart = 0.0;

    ListView.Init(QVWin32App::GetHInstance(), QVWin32App::GetHWnd(), 0);
    ListView.MoveMainWindow(1000, 500, 280, 440);
    ListView.AppendColumns(KCharacterView::s_aColumn, KCHARACTER_COLUMN_COUNT);
    Pump();
    dfStart   = Now();
    *pnFilled = 0;
    for (int i = 0; i < nRowCount && Now() - dfStart < 20000.0; ++i)
    {
        char szID[12];
        int  nRow = ListView.AppendRow();
        ++*pnFilled;
        snprintf(szID, sizeof(szID), "%d", i + 1);
        ListView.SetItem(nRow, KCHARACTER_COLUMN_ID, szID);
        ListView.SetItem(nRow, KCHARACTER_COLUMN_NAME, "name");
    }
    Pump();
    return Now() - dfStart;
}

void PrintMedian(const char* pcszWhat, const std::vector<double>& aTime)
{
    printf("%s: median %.2f ms over %d rounds (min %.2f, max %.2f)\n", pcszWhat, Median(aTime), (int)aTime.size(),
           *std::min_element(aTime.begin(), aTime.end()), *std::max_element(aTime.begin(), aTime.end()));
}

int Bench(int nRounds, BOOL bPlain)
{
    std::vector<double> aLoad, aClick;
    int                 nRows = 0;

    for (int i = 0; i < nRounds; ++i)
    {
        s_CharacterView->m_ListView.DeleteAllRows();    // start-up filled it once; each round anew
        Pump();
        double dfStart = Now();
        if (!s_CharacterView->LoadData())
            return 1;
        Pump();
        aLoad.push_back(Now() - dfStart);
    }
    nRows = s_CharacterView->m_ListView.m_nRowCount;
    if (nRows <= 0)
        return 1;
    for (int i = 0; i < nRounds; ++i)
    {
        int    nRow    = (i * 997 + 500) % nRows;       // rows far apart: units not shown yet
        double dfStart = Now();
        ClickRow(nRow);
        aClick.push_back(Now() - dfStart);
        Pump();
    }
    // the arrow key: the row above is shown first (outside the time), then
    // Down moves the selection to a row not shown before
    std::vector<double> aKey;
    HWND                hList = s_CharacterView->m_ListView.m_hListView;
    for (int i = 0; i < nRounds; ++i)
    {
        int nRow = (i * 991 + 3000) % (nRows - 1) + 1;
        s_CharacterView->m_ListView.FocusItem(nRow - 1);
        Pump();
        double dfStart = Now();
        SendMessageA(hList, WM_KEYDOWN, VK_DOWN, 0);
        aKey.push_back(Now() - dfStart);
        SendMessageA(hList, WM_KEYUP, VK_DOWN, 0);
        if (s_CharacterView->m_ListView.GetFocusedItem() != nRow)
            return 1;
        Pump();
    }
    printf("LoadData: %d rows\n", nRows);
    PrintMedian("LoadData", aLoad);
    PrintMedian("click to animations listed", aClick);
    PrintMedian("arrow key to animations listed", aKey);

    // where a click's time goes, on rows not shown before
    for (int i = 0; i < 3; ++i)
    {
        int    nRow    = (i * 1999 + 7000) % nRows;
        char*  pszID   = s_CharacterView->m_ListView.GetItemText(nRow);
        double dfStart = Now();
        s_pRepresent->m_piLoader->GetUnit(pszID);
        double dfUnit = Now();
        s_CharacterView->UpdateDisplayData(pszID);
        double dfShown = Now();
        s_AnimationView->LoadData(pszID);
        double dfListed = Now();
        ClickRow(nRow);
        double dfAgain = Now();
        printf("row %d: unit read %.2f ms, shown and listed %.2f ms, listed again %.2f ms, clicked again %.2f ms\n",
               nRow, dfUnit - dfStart, dfShown - dfUnit, dfListed - dfShown, dfAgain - dfListed);
        Pump();
    }
    if (bPlain)
    {
        int    nFilled = 0;
        double dfPlain = FillPlainly(nRows, &nFilled);
        printf("rows one by one without the fill bracket, redrawing as they come: %d of %d rows in %.1f ms\n",
               nFilled, nRows, dfPlain);
    }
    return 0;
}

}  // namespace

int main(int nArgc, char** ppszArgv)
{
    int            nExitCode = 1;
    int            nRounds   = 5;
    BOOL           bPlain    = FALSE;
    BOOL           bLog      = FALSE;
    KViewsBenchApp App;

    for (int i = 1; i < nArgc; ++i)
    {
        if (strcmp(ppszArgv[i], "-plain") == 0)
            bPlain = TRUE;
        else if (atoi(ppszArgv[i]) > 0)
            nRounds = atoi(ppszArgv[i]);
    }
    bLog = OpenClientLog("views_bench");
    if (!App.Init(GetModuleHandleA(NULL)))
    {
        fprintf(stderr, "views_bench: the viewer's start-up failed; see logs/ in the current directory\n");
        goto Exit0;
    }
    nExitCode = Bench(nRounds, bPlain);
    App.Exit();
Exit0:
    if (bLog)
        CloseClientLog();
    return nExitCode;
}
