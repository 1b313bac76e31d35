// KLoadingWindow: the splash window shown while the viewer starts. A
// borderless window in the middle of the screen shows a background picture,
// a bar growing over it and a sprite riding on the bar's end; it lives on a
// thread of its own, so it keeps moving while the owner loads.
//
// Rules for callers (the owner's thread):
// - Fill m_Param, then Init(), then Start(); SetProgress() after each step of
//   the work; Stop() ends the thread and takes the window and pictures down.
// - The owner reads m_bFinished, m_bAbort and m_hWnd and may hide m_hWnd with
//   ShowWindow; the window itself belongs to the loading thread.
// - The two threads share only the std::atomic fields below, each written
//   whole; everything else is set before the thread starts or used by one
//   thread only. No lock is taken. The object must outlive the thread.
#pragma once

#include "platform/KThread.h"
#include "platform/QVBase.h"
#include "platform/QVTypes.h"

#include <atomic>

typedef struct _KLOADING_PARAM
{
    DWORD dwSize;                   // 264
    char  szIniFile[MAX_PATH];      // the loading configuration file
} KLOADING_PARAM;

static_assert(sizeof(KLOADING_PARAM) == 264, "the loading parameter record is 264 bytes");

// a shared field is its plain type's size and never falls back to a lock
static_assert(sizeof(std::atomic<float>) == sizeof(float) && std::atomic<float>::is_always_lock_free, "");
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free, "");
static_assert(sizeof(std::atomic<HWND>) == sizeof(HWND) && std::atomic<HWND>::is_always_lock_free, "");

class KLoadingWindow
{
public:
    KLoadingWindow();
    virtual ~KLoadingWindow();                      // stops the thread if it still runs

    BOOL Init(int nIconID, HINSTANCE hInstance);    // the icon's module and number, the class name and caption
    void Start();                                   // starts the thread (a running one is stopped first)
    void SetProgress(float fFrom, float fTo);       // finished work reaches fFrom; the bar never passes fTo
    void Stop();                                    // hides the window and waits for the thread's end

    KLOADING_PARAM     m_Param;                     // filled by the owner before Start()
    KThread            m_Thread;
    std::atomic<HWND>  m_hWnd;                      // made and destroyed by the loading thread
    float              m_fPercent;                  // fraction of the bar shown, 0.0 to 1.0
    std::atomic<float> m_fFrom;
    std::atomic<float> m_fTo;
    DWORD              m_dwStartTime;
    DWORD              m_dwLastTime;
    DWORD              m_dwTotalTime;               // ms a whole bar takes at the normal rate
    std::atomic<int>   m_bRunning;                  // cleared by the owner to end the thread
    std::atomic<int>   m_bFinished;                 // the bar reached its end, or the thread ended
    std::atomic<int>   m_bAbort;                    // the user closed the window
    HINSTANCE          m_hInstance;
    char               m_szClassName[128];
    char               m_szTitle[128];
    int                m_nIconID;
    HBITMAP            m_hBg;
    HBITMAP            m_hProgress;
    HBITMAP            m_hSprite;
    int                m_nBgWidth;
    int                m_nBgHeight;
    int                m_nProgressWidth;
    int                m_nProgressHeight;
    int                m_nSpriteWidth;
    int                m_nSpriteHeight;
    int                m_nProgressX;
    int                m_nProgressY;
    BLENDFUNCTION      m_BlendFunction;
    int                m_nSpriteX;                  // where the sprite was last drawn
    int                m_nSpriteY;

protected:
    // the loading thread's own work
    static void ThreadEntry(void* pvWindow);
    void ThreadFunction();
    BOOL LoadSource();                              // the configuration and the three pictures
    void Update();                                  // one step of the bar, about every 50 ms
    void Draw(BOOL bFull);                          // FALSE: only what moved since the last drawing
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    KLoadingWindow(const KLoadingWindow&);
    KLoadingWindow& operator=(const KLoadingWindow&);
};
