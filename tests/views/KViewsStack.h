// KViewsStack: the viewer's stack laid up under the views, for the views'
// tests, the harness (viewsharness.exe) and the views' benchmark: the base
// library's file system on a client folder with its packages, the engine and
// represent libraries loaded by full path, the represent context with its
// character table and backup store, scene 3 drawing into the main window
// with the start-up camera, and the scene character attached to it.
//
// It follows the viewer's start-up stage by stage (npcview does the same);
// once the viewer's start-up exists in app/ this is meant to call it.
#pragma once

#include "app/QVWin32App.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"

#include <string>

// A frame application of the smallest kind: the hooks do nothing but render
// the scene each tick when the stack is up, so GetHWnd() and GetHInstance()
// answer as in the viewer.
class KViewsApp : public QVWin32App
{
public:
    BOOL    OnInit() override { return TRUE; }
    void    OnExit() override {}
    BOOL    OnLoop() override;                      // one engine frame and the collectors' turn
    void    OnPaint(BOOL) override {}
    BOOL    OnPreMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return FALSE; }
    LRESULT OnMessage(UINT uMsg, WPARAM, LPARAM) override;   // the window's close ends the loop
};

struct KVIEWS_STACK
{
    HMODULE             h3DEngine;
    HMODULE             hRepresent;
    IQV3DEngineManager* pi3DEngine;
    IQV3DEngineXLogic*  pi3DEngineXLogic;
    INuvRepresent*      piRepresent;
};

extern KVIEWS_STACK g_ViewsStack;

// pcszClientFolder and pcszDllFolder end with a backslash; hWnd is the main
// window the scene draws into. FALSE with log lines; what was built stays
// for KViewsStopStack.
BOOL KViewsStartStack(const char* pcszClientFolder, const char* pcszDllFolder, HWND hWnd);
void KViewsStopStack();                             // the viewer's shutdown order; safe after a partial start

BOOL KViewsCreateViews(HINSTANCE hInstance, HWND hParent);   // both views made and initialised, as start-up does
void KViewsDeleteViews();                           // windows destroyed, views deleted

// The program's folder (with its backslash) and the DLL folder beside a test
// executable: build/win32/tests -> build/win32/bin.
std::string KViewsExeFolder();
std::string KViewsBinFolderOfTests();
