// viewsharness: the views on a client folder, beside a main window with the
// scene, filled and clickable, as the viewer will show them. Run it in the
// client folder with the program's DLLs beside it:
//
//   viewsharness [-bench ROUNDS] [-exit MS]
//     -bench ROUNDS  times KCharacterView::LoadData and a click on a row to
//                    its animations listed (each a unit not shown before),
//                    ROUNDS each, and prints the medians; then ends
//     -exit MS       closes after MS milliseconds
//
// Logs go to logs/ of the current folder; failure ends with status 1.
#include "app/QVClientSetup.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent/KRepresent.h"
#include "tests/views/KViewsStack.h"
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

// the same rows one message at a time with the control redrawing and growing
// as it goes, for the comparison; it stops after 20 s (*pnFilled rows)
double FillPlainly(int nRowCount, int* pnFilled)
{
    KListView ListView;
    double    dfStart = 0.0;

    ListView.Init(QVWin32App::GetHInstance(), QVWin32App::GetHWnd(), 0);
    ListView.MoveMainWindow(1000, 500, 280, 440);
    ListView.AppendColumn("Description", 100);
    ListView.AppendColumn("Name", 100);
    ListView.AppendColumn("ID", 60);
    Pump();
    dfStart = Now();
    *pnFilled = 0;
    for (int i = 0; i < nRowCount && Now() - dfStart < 20000.0; ++i)
    {
        char szID[12];
        ++*pnFilled;
        int  nRow = ListView.AppendRow();
        snprintf(szID, sizeof(szID), "%d", i + 1);
        ListView.SetItem(nRow, 0, szID);
        ListView.SetItem(nRow, 1, "name");
    }
    Pump();
    return Now() - dfStart;
}

int Bench(int nRounds)
{
    std::vector<double> aLoad, aClick;
    double              dfPlain = 0.0;
    int                 nRows   = 0;

    for (int i = 0; i < nRounds; ++i)
    {
        s_CharacterView->m_ListView.DeleteAllRows();     // start-up fills it once; each round anew
        Pump();
        double dfStart = Now();
        if (!s_CharacterView->LoadData())
            return 1;
        Pump();
        aLoad.push_back(Now() - dfStart);
        fprintf(stderr, "viewsharness: LoadData %.1f ms\n", aLoad.back());
    }
    nRows = s_CharacterView->m_ListView.m_nRowCount;
    for (int i = 0; i < nRounds; ++i)
    {
        int    nRow    = (i * 997 + 500) % nRows;     // rows far apart: units not shown yet
        double dfStart = Now();
        ClickRow(nRow);
        aClick.push_back(Now() - dfStart);
        fprintf(stderr, "viewsharness: click on row %d %.2f ms\n", nRow, aClick.back());
        Pump();
    }
    // where a click's time goes, on rows not shown before
    for (int i = 0; i < 3; ++i)
    {
        int    nRow = (i * 1999 + 7000) % nRows;
        char*  pszID = s_CharacterView->m_ListView.GetItemText(nRow);
        double dfStart = Now();
        s_pRepresent->m_piLoader->GetUnit(pszID);
        double dfUnit = Now();
        s_CharacterView->UpdateDisplayData(pszID);
        double dfShown = Now();
        s_AnimationView->LoadData(pszID);
        double dfListed = Now();
        ClickRow(nRow);
        double dfAgain = Now();
        fprintf(stderr, "viewsharness: row %d: unit read %.2f ms, shown and listed %.2f ms, listed again %.2f ms, "
                "clicked again %.2f ms\n", nRow, dfUnit - dfStart, dfShown - dfUnit, dfListed - dfShown,
                dfAgain - dfListed);
        Pump();
    }
    int nFilled = 0;
    dfPlain = FillPlainly(nRows, &nFilled);
    printf("LoadData: %d rows, median %.1f ms over %d rounds (min %.1f, max %.1f)\n", nRows, Median(aLoad),
           nRounds, *std::min_element(aLoad.begin(), aLoad.end()), *std::max_element(aLoad.begin(), aLoad.end()));
    printf("click to animations listed: median %.2f ms over %d rounds (min %.2f, max %.2f)\n", Median(aClick),
           nRounds, *std::min_element(aClick.begin(), aClick.end()),
           *std::max_element(aClick.begin(), aClick.end()));
    printf("rows one by one without the fill bracket, redrawing as they come: %d of %d rows in %.1f ms\n",
           nFilled, nRows, dfPlain);
    return 0;
}

void CALLBACK OnExitTimer(HWND, UINT, UINT_PTR, DWORD)
{
    PostQuitMessage(0);
}

}  // namespace

int main(int nArgc, char** ppszArgv)
{
    int         nExitCode   = 1;
    int         nBench      = 0;
    DWORD       dwExitAfter = 0;
    BOOL        bLog        = FALSE;
    KViewsApp   App;
    std::string strFolder   = KViewsExeFolder();
    char        szDirectory[MAX_PATH];

    for (int i = 1; i + 1 < nArgc; ++i)
    {
        if (strcmp(ppszArgv[i], "-bench") == 0)
            nBench = atoi(ppszArgv[++i]);
        else if (strcmp(ppszArgv[i], "-exit") == 0)
            dwExitAfter = (DWORD)strtoul(ppszArgv[++i], NULL, 10);
    }
    bLog = OpenClientLog("viewsharness");
    if (!App.Init(GetModuleHandleA(NULL)))
        goto Exit0;
    App.SetTitle("viewsharness");
    MoveWindow(QVWin32App::GetHWnd(), 0, 0, 1024, 720, TRUE);
    ShowWindow(QVWin32App::GetHWnd(), SW_SHOWNORMAL);

    GetCurrentDirectoryA(sizeof(szDirectory), szDirectory);
    strcat(szDirectory, "\\");
    if (!KViewsStartStack(szDirectory, strFolder.c_str(), QVWin32App::GetHWnd()))
        goto Exit0;
    if (!KViewsCreateViews(QVWin32App::GetHInstance(), QVWin32App::GetHWnd()))
        goto Exit0;
    if (nBench > 0)
    {
        fprintf(stderr, "viewsharness: the stack is up\n");
        nExitCode = Bench(nBench);
        goto Exit0;
    }
    if (!s_CharacterView->LoadData())
        goto Exit0;
    // as start-up: ID 33 stands in the scene and plays its idle animation
    if (!s_CharacterView->UpdateDisplayData("33"))
        QVLogPrintf(4, "viewsharness: the NPC with represent ID 33 could not be shown\n");

    if (dwExitAfter)
        SetTimer(QVWin32App::GetHWnd(), 1, dwExitAfter, OnExitTimer);
    App.Run();
    nExitCode = 0;
Exit0:
    KViewsDeleteViews();
    KViewsStopStack();
    App.Exit();
    if (bLog)
        CloseClientLog();
    return nExitCode;
}
