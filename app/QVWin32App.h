// QVWin32App: the window application frame. It owns the main window (its
// class, menu and caption), one waitable timer that paces the per-frame work,
// and the message loop; everything the program does happens in the hooks an
// application class overrides.
//
// Rules for callers:
// - There is one application object, usually a global; its constructor makes
//   it the one GetHWnd() and GetHInstance() answer for.
// - Init() then, only when it returned TRUE, Run(); Run() ends with Exit().
// - Main thread only; other threads may call only GetHWnd() and GetHInstance().
#pragma once

#include "platform/QVTypes.h"

class QVWin32App
{
public:
    QVWin32App();
    virtual ~QVWin32App();                          // releases nothing: Exit() and OnExit() clean up

    virtual BOOL    OnInit() = 0;                   // once, after the hidden main window exists; FALSE aborts start-up
    virtual void    OnExit() = 0;                   // once, from Exit(), before the window is destroyed
    virtual BOOL    OnLoop() = 0;                   // each timer tick; FALSE ends the main loop
    virtual void    OnPaint(BOOL bEmptyClient) = 0; // inside BeginPaint/EndPaint of WM_PAINT
    virtual BOOL    OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) = 0;  // TRUE: consumed, *pResult is returned
    virtual LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
    // A handle of the application's own that the loop waits on beside the
    // timer (asked before each wait; null: none), and the hook it runs when
    // that handle is signalled. The hook must leave the handle unsignalled.
    virtual HANDLE  GetWaitHandle() { return NULL; }
    virtual void    OnWaitHandle() {}

    BOOL Init(HINSTANCE hInstance);                 // class, hidden window, timer, OnInit(); TRUE: call Run()
    void Run();                                     // the main loop; returns after Exit()
    void Exit();                                    // tears everything down; safe after a partial start
    BOOL SetTitle(const char* pszTitle);            // sets the caption; the same caption again touches nothing
    BOOL SetFrameRate(int nRate);                   // re-arms the timer at 1000 / rate ms, rate clamped to 1..1000

    static HWND      GetHWnd();                     // the main window, or NULL
    static HINSTANCE GetHInstance();                // the instance given to Init(), or NULL

    static QVWin32App* s_pApp;                      // the one application object, or NULL

protected:
    BOOL InitWindow();
    BOOL RegisterWindowClass();
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    char      m_szClassName[128];
    char      m_szTitle[128];
    int       m_nHoverTime;                         // ms before WM_MOUSEHOVER
    int       m_nIconID;
    HWND      m_hWnd;
    HMENU     m_hMenu;
    HINSTANCE m_hInstance;
    HANDLE    m_hTimer;
    int       m_bActive;                            // the hooks are reached
    int       m_bRunning;                           // the main loop goes on
    int       m_bSwapButton;                        // the mouse-button swap state found at start

private:
    void DrainMessages();                           // dispatches every queued message; WM_QUIT ends the loop

    QVWin32App(const QVWin32App&);
    QVWin32App& operator=(const QVWin32App&);
};
