// The loading window with its real thread and window: the bar's steps on a
// clock the test holds, the picture read back from the window, the pictures
// that cannot be loaded, closing the window, and the demo client's pictures.
#include "app/KLoadingWindow.h"
#include "tests/app/KLoadingSeam.h"
#include "tests/support/QVTestSupport.h"
#include "tools/democlient/KDemoLoading.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

const DWORD T0 = 100000;

// colours of the test's pictures, 0xRRGGBB as read back
const unsigned BG    = 0x000060;
const unsigned BAR   = 0xC80000;
const unsigned GREEN = 0x00FF00;
const unsigned HALF  = 0x008030;    // the half-transparent green over BG: 128 + 0, 96 * 127 / 255

class KTestLoadingWindow : public KLoadingWindow
{
public:
    using KLoadingWindow::Draw;
    using KLoadingWindow::LoadSource;
    using KLoadingWindow::Update;

    // what the thread's clean-up deletes, for LoadSource called without it
    void DeletePictures()
    {
        for (HBITMAP* phBitmap : {&m_hBg, &m_hProgress, &m_hSprite})
        {
            if (*phBitmap)
                DeleteObject(*phBitmap);
            *phBitmap = NULL;
        }
    }
};

// The test's loading screen at the default names: a plain 240 x 320
// background, a 120 x 4 bar and a 10 x 10 sprite whose upper half is opaque
// on the left and half transparent on the right, its lower half clear.
void WriteDefaultPictures(const KTempFolder& Folder, const std::string& strLeaveOut = "")
{
    std::vector<unsigned> aBg(240 * 320, 0xFF000000 | BG);
    std::vector<unsigned> aBar(120 * 4, 0xFF000000 | BAR);
    std::vector<unsigned> aSprite(10 * 10, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            aSprite[y * 10 + x] = x < 5 ? 0xFF00FF00 : 0x80008000;   // premultiplied

    struct
    {
        const char* pcszName;
        std::string strBytes;
    } aFile[] = {
        {"background.bmp", QVMakeBitmap(240, 320, 24, aBg)},
        {"progress.bmp", QVMakeBitmap(120, 4, 24, aBar)},
        {"sprite.bmp", QVMakeBitmap(10, 10, 32, aSprite)},
    };
    for (const auto& File : aFile)
        if (strLeaveOut != File.pcszName)
            Folder.WriteFile(std::string("UI/Loading/") + File.pcszName, File.strBytes);
}

bool WaitFor(const std::function<bool()>& fnDone, DWORD dwTimeout = 5000)
{
    DWORD dwStart = GetTickCount();
    while (!fnDone())
    {
        if (GetTickCount() - dwStart > dwTimeout)
            return false;
        Sleep(5);
    }
    return true;
}

// The window's picture, read back through its device context.
struct KPICTURE
{
    int                nWidth  = 0;
    int                nHeight = 0;
    std::vector<DWORD> aPixel;

    unsigned At(int x, int y) const { return aPixel[(size_t)y * nWidth + x] & 0xFFFFFF; }
};

KPICTURE Capture(HWND hWnd)
{
    KPICTURE Picture;
    Picture.aPixel = QVReadWindow(hWnd, &Picture.nWidth, &Picture.nHeight);
    return Picture;
}

bool Near(unsigned uColour, unsigned uExpected)
{
    for (int nShift = 0; nShift < 24; nShift += 8)
        if (abs((int)((uColour >> nShift) & 0xFF) - (int)((uExpected >> nShift) & 0xFF)) > 2)
            return false;
    return true;
}

struct POINT_COLOUR
{
    int         x;
    int         y;
    unsigned    uColour;
    const char* pcszWhat;
};

void ExpectPicture(const KPICTURE& Picture, const std::vector<POINT_COLOUR>& aPoint)
{
    for (const POINT_COLOUR& Point : aPoint)
    {
        unsigned uColour = Picture.At(Point.x, Point.y);
        EXPECT_TRUE(Near(uColour, Point.uColour))
            << Point.pcszWhat << " at (" << Point.x << ", " << Point.y << "): " << std::hex << uColour
            << " instead of " << Point.uColour;
    }
}

// What LoadSource took: the three pictures' sizes and the bar's corner.
struct KLOADED
{
    int nBgWidth, nBgHeight, nProgressWidth, nProgressHeight, nSpriteWidth, nSpriteHeight, nProgressX, nProgressY;
};

void ExpectLoaded(const KLoadingWindow& Window, const KLOADED& Expected)
{
    EXPECT_EQ(Expected.nBgWidth, Window.m_nBgWidth);
    EXPECT_EQ(Expected.nBgHeight, Window.m_nBgHeight);
    EXPECT_EQ(Expected.nProgressWidth, Window.m_nProgressWidth);
    EXPECT_EQ(Expected.nProgressHeight, Window.m_nProgressHeight);
    EXPECT_EQ(Expected.nSpriteWidth, Window.m_nSpriteWidth);
    EXPECT_EQ(Expected.nSpriteHeight, Window.m_nSpriteHeight);
    EXPECT_EQ(Expected.nProgressX, Window.m_nProgressX);
    EXPECT_EQ(Expected.nProgressY, Window.m_nProgressY);
}

BOOL ClassRegistered()
{
    WNDCLASSA Class;
    return GetClassInfoA(GetModuleHandle(NULL), "BraskSingleton_LoadingClass", &Class);
}

// as the viewer's start-up prepares it, with loading.ini looked for in the folder
BOOL Prepare(KLoadingWindow* pWindow, const KTempFolder& Folder)
{
    memset(&pWindow->m_Param, 0, sizeof(pWindow->m_Param));
    pWindow->m_Param.dwSize = sizeof(KLOADING_PARAM);
    snprintf(pWindow->m_Param.szIniFile, sizeof(pWindow->m_Param.szIniFile), "%s",
             Folder.Join("ui/loading/loading.ini").c_str());
    return pWindow->Init(104, GetModuleHandle(NULL));
}

class Loading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_LoadingSeam.Reset();
        ASSERT_TRUE(Prepare(&Window, Folder));
    }

    void TearDown() override
    {
        Window.Stop();
        g_LoadingSeam.Reset();
    }

    // starts the thread on a stopped clock and waits for the first picture;
    // asserts inside, so a caller wraps it in ASSERT_NO_FATAL_FAILURE and
    // never goes on with a window that did not come
    void StartShown(float fPercent)
    {
        g_LoadingSeam.StopAt(T0);
        Window.m_fPercent = fPercent;
        Window.Start();
        ASSERT_TRUE(WaitFor([this] { return Window.m_hWnd && g_LoadingSeam.nReads >= 3; }));
    }

    // moves the stopped clock and waits until an update has seen it
    void MoveClock(DWORD dwTime)
    {
        g_LoadingSeam.dwNow = dwTime;
        int nReads = g_LoadingSeam.nReads;
        ASSERT_TRUE(WaitFor([nReads] { return g_LoadingSeam.nReads >= nReads + 2; }));
    }

    KTempFolder        Folder;
    KTestLoadingWindow Window;
};

// Without a loading.ini the default pictures are used and the bar sits at
// (35, 297); it grows over the background in place, the sprite riding its end.
TEST_F(Loading, DrawsTheBarAndTheSpriteOverTheBackground)
{
    WriteDefaultPictures(Folder);
    KCurrentDirectory Directory(Folder.Path());

    ASSERT_NO_FATAL_FAILURE(StartShown(0.25f));
    HWND hWnd = Window.m_hWnd;
    EXPECT_EQ(hWnd, FindWindowA("BraskSingleton_LoadingClass", "BraskSingleton"));
    EXPECT_TRUE(IsWindowVisible(hWnd));
    RECT Rect;
    GetWindowRect(hWnd, &Rect);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 240) / 2, Rect.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 320) / 2, Rect.top);
    EXPECT_EQ(240, Rect.right - Rect.left);
    EXPECT_EQ(320, Rect.bottom - Rect.top);

    // w = 30: the bar covers x 35..64, rows 297..300; the sprite's corner is (60, 294)
    KPICTURE Picture = Capture(hWnd);
    ASSERT_EQ(240, Picture.nWidth);
    ExpectPicture(Picture, {
                               {34, 297, BG, "left of the bar"},
                               {35, 297, BAR, "the bar's first pixel"},
                               {35, 300, BAR, "the bar's last row"},
                               {35, 296, BG, "above the bar"},
                               {35, 301, BG, "below the bar"},
                               {59, 297, BAR, "the bar before the sprite"},
                               {62, 295, GREEN, "the sprite's opaque part"},
                               {62, 300, BAR, "the bar under the sprite's clear part"},
                               {67, 295, HALF, "the sprite's half-transparent part"},
                               {67, 300, BG, "past the bar's end"},
                           });

    // half a bar more at the normal rate: w = 60, the sprite's corner at (90, 294);
    // where the old sprite was, background and bar are back
    ASSERT_NO_FATAL_FAILURE(MoveClock(T0 + 6739));
    std::vector<POINT_COLOUR> aGrown = {
        {34, 297, BG, "left of the bar"},
        {35, 297, BAR, "the bar's first pixel"},
        {62, 295, BG, "where the old sprite was"},
        {67, 295, BG, "where the old sprite was"},
        {62, 297, BAR, "the bar under the old sprite"},
        {89, 297, BAR, "the bar before the sprite"},
        {92, 295, GREEN, "the sprite's opaque part"},
        {92, 300, BAR, "the bar under the sprite's clear part"},
        {97, 295, HALF, "the sprite's half-transparent part"},
        {97, 300, BG, "past the bar's end"},
        {100, 297, BG, "past the sprite"},
    };
    ExpectPicture(Capture(hWnd), aGrown);

    // a repaint draws the same picture whole
    InvalidateRect(hWnd, NULL, TRUE);
    UpdateWindow(hWnd);
    ExpectPicture(Capture(hWnd), aGrown);
    EXPECT_FALSE(Window.m_bFinished);

    // the thread takes its window, class and pictures down
    Window.Stop();
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_TRUE(Window.m_hWnd == NULL);
    EXPECT_FALSE(ClassRegistered());
    EXPECT_TRUE(Window.m_hBg == NULL && Window.m_hProgress == NULL && Window.m_hSprite == NULL);
    EXPECT_TRUE(Window.m_bFinished);
    EXPECT_FALSE(Window.m_bAbort);
}

// A picture that cannot be loaded ends the thread at once, without a window;
// the ones loaded before it are deleted.
TEST_F(Loading, AMissingPictureEndsTheThreadWithoutAWindow)
{
    struct
    {
        const char* pcszFile;
        const char* pcszLogged;
    } aCases[] = {
        {"background.bmp", "QVLOG_PROCESS_ERROR(m_hBg)"},
        {"progress.bmp", "QVLOG_PROCESS_ERROR(m_hProgress)"},
        {"sprite.bmp", "QVLOG_PROCESS_ERROR(m_hSprite)"},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.pcszFile);
        KTempFolder        CaseFolder;
        KTestLoadingWindow CaseWindow;
        KLogCapture        Log;
        WriteDefaultPictures(CaseFolder, Case.pcszFile);
        KCurrentDirectory Directory(CaseFolder.Path());
        ASSERT_TRUE(Prepare(&CaseWindow, CaseFolder));

        CaseWindow.Start();
        EXPECT_TRUE(WaitFor([&CaseWindow] { return CaseWindow.m_bFinished != 0; }, 2000));
        EXPECT_TRUE(CaseWindow.m_hWnd == NULL);
        EXPECT_TRUE(FindWindowA("BraskSingleton_LoadingClass", NULL) == NULL);
        EXPECT_TRUE(Log.Contains(std::string(Case.pcszLogged) + " at line"));
        EXPECT_TRUE(Log.Contains("in KLoadingWindow::LoadSource"));
        EXPECT_TRUE(Log.Contains("QVLOG_PROCESS_ERROR(bResult)"));
        EXPECT_TRUE(Log.Contains("in KLoadingWindow::ThreadFunction"));

        CaseWindow.Stop();
        EXPECT_FALSE(ClassRegistered());
        EXPECT_TRUE(CaseWindow.m_hBg == NULL && CaseWindow.m_hProgress == NULL && CaseWindow.m_hSprite == NULL);
    }
}

void SetFileDword(std::string* pstrFile, size_t uOffset, unsigned uValue)
{
    for (int i = 0; i < 4; ++i)
        (*pstrFile)[uOffset + i] = (char)(uValue >> (8 * i));
}

// A picture whose headers do not hold (cut, empty, or stating more than it
// has) is refused before the system's loader reads it, and taken as a
// missing one: no window, the thread ends at once. Sound variants load.
TEST_F(Loading, ABadPictureIsRefusedLikeAMissingOne)
{
    const std::string strGood = QVMakeBitmap(24, 32, 24, std::vector<unsigned>(24 * 32, 0xFF000000 | BG));
    struct
    {
        const char*                             pcszWhat;
        const char*                             pcszFile;
        std::function<void(std::string*)>       fnDamage;
        const char*                             pcszReason;
        const char*                             pcszLogged;
    } aCase[] = {
        {"cut to 100 bytes", "background.bmp", [](std::string* p) { p->resize(100); }, "its header states more bytes", "m_hBg"},
        {"empty", "background.bmp", [](std::string* p) { p->clear(); }, "it is no bitmap file", "m_hBg"},
        {"cut, its stated size mended", "background.bmp",
         [](std::string* p) { p->resize(100); SetFileDword(p, 2, 100); }, "its pixels run past the end", "m_hBg"},
        {"taller than its pixels", "progress.bmp", [](std::string* p) { SetFileDword(p, 22, 4000); }, "its pixels run past the end", "m_hProgress"},
        {"pixels past the end", "progress.bmp", [](std::string* p) { SetFileDword(p, 10, 0x7FFFFF00); }, "its pixels run past the end", "m_hProgress"},
        {"pixels inside the headers", "sprite.bmp", [](std::string* p) { SetFileDword(p, 10, 20); }, "its pixels start inside its headers", "m_hSprite"},
        {"info header of no known size", "sprite.bmp", [](std::string* p) { SetFileDword(p, 14, 0x7FFFFFFF); }, "its info header has an unknown size", "m_hSprite"},
        {"bit depth 7", "sprite.bmp", [](std::string* p) { (*p)[28] = 7; }, "its bit depth cannot be drawn", "m_hSprite"},
        {"width 0", "sprite.bmp", [](std::string* p) { SetFileDword(p, 18, 0); }, "its width or height is out of range", "m_hSprite"},
        {"colours past any bitmap's", "sprite.bmp", [](std::string* p) { SetFileDword(p, 46, 0x10000000); }, "it states more colours", "m_hSprite"},
        {"run-length compressed", "sprite.bmp", [](std::string* p) { SetFileDword(p, 30, 1); }, "its compression cannot be drawn", "m_hSprite"},
    };
    for (const auto& Case : aCase)
    {
        SCOPED_TRACE(Case.pcszWhat);
        KTempFolder        CaseFolder;
        KTestLoadingWindow CaseWindow;
        KLogCapture        Log;
        std::string        strBad = strGood;
        WriteDefaultPictures(CaseFolder, Case.pcszFile);
        Case.fnDamage(&strBad);
        CaseFolder.WriteFile(std::string("UI/Loading/") + Case.pcszFile, strBad);
        KCurrentDirectory Directory(CaseFolder.Path());
        ASSERT_TRUE(Prepare(&CaseWindow, CaseFolder));

        CaseWindow.Start();
        EXPECT_TRUE(WaitFor([&CaseWindow] { return CaseWindow.m_bFinished != 0; }, 2000));
        EXPECT_TRUE(CaseWindow.m_hWnd == NULL);
        EXPECT_TRUE(Log.Contains(std::string("Bitmap \"UI\\Loading\\") + Case.pcszFile + "\" refused: " + Case.pcszReason));
        EXPECT_TRUE(Log.Contains(std::string("QVLOG_PROCESS_ERROR(") + Case.pcszLogged + ") at line"));
        CaseWindow.Stop();
        EXPECT_FALSE(ClassRegistered());
    }

    // rows top first (a negative height) and a stated size of 0 are sound
    std::string strTopDown = strGood;
    SetFileDword(&strTopDown, 22, (unsigned)-32);
    SetFileDword(&strTopDown, 34, 0);
    WriteDefaultPictures(Folder);
    Folder.WriteFile("UI/Loading/background.bmp", strTopDown);
    KCurrentDirectory Directory(Folder.Path());
    ASSERT_TRUE(Window.LoadSource());
    EXPECT_EQ(24, Window.m_nBgWidth);
    EXPECT_EQ(32, Window.m_nBgHeight);
    Window.DeletePictures();
}

// Closing the splash window asks for the abort and destroys the window; the
// thread goes on without it and its later draws do nothing.
TEST_F(Loading, ClosingTheWindowAsksForTheAbort)
{
    WriteDefaultPictures(Folder);
    KCurrentDirectory Directory(Folder.Path());
    ASSERT_NO_FATAL_FAILURE(StartShown(0.25f));
    HWND hWnd = Window.m_hWnd;

    SendMessage(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Window.m_bAbort);
    EXPECT_FALSE(IsWindow(hWnd));

    ASSERT_NO_FATAL_FAILURE(MoveClock(T0 + 6739));
    EXPECT_FALSE(Window.m_bFinished);
    Window.Stop();
    EXPECT_NEAR(0.5f, Window.m_fPercent, 0.001f);
    EXPECT_EQ(35 + 30 - 5, Window.m_nSpriteX) << "a draw after the close moved the sprite";
    EXPECT_TRUE(Window.m_bFinished);
    EXPECT_FALSE(ClassRegistered());
}

// One update from a given state: the fast rate behind the finished work (with
// its floor), the normal rate past it, the m_fTo limit, and the end counted
// before that limit holds the bar.
TEST_F(Loading, EachUpdateStepsTheBarByTheRateOfItsRange)
{
    const float fNormal = 50.0f / 26954.0f;
    struct
    {
        const char* pcszWhat;
        float       fPercent;
        float       fFrom;
        float       fTo;
        DWORD       dwLast;
        DWORD       dwNow;
        float       fExpected;
        int         bFinished;
    } aCases[] = {
        {"behind, the floor", 0.1f, 0.2f, 0.6f, T0, T0 + 50, 0.109f, 0},
        {"behind, a long step", 0.1f, 0.2f, 0.6f, T0, T0 + 200, 0.1f + 3 * 200.0f / 26954.0f, 0},
        {"behind, no time passed", 0.1f, 0.2f, 0.6f, T0, T0, 0.109f, 0},
        {"caught up", 0.3f, 0.2f, 0.6f, T0, T0 + 50, 0.3f + fNormal, 0},
        {"caught up, no time passed", 0.3f, 0.2f, 0.6f, T0, T0, 0.3f, 0},
        {"across the tick count's wrap", 0.3f, 0.2f, 0.6f, 0xFFFFFFF0u, 0x22u, 0.3f + fNormal, 0},
        {"held at the limit", 0.6f, 0.2f, 0.6f, T0, T0 + 50, 0.6f, 0},
        {"stopped at the limit", 0.5995f, 0.2f, 0.6f, T0, T0 + 50, 0.6f, 0},
        {"just short of the end", 0.99f, 0.9f, 1.0f, T0, T0 + 50, 0.99f + fNormal, 0},
        {"reaching the end", 0.999f, 0.9f, 1.0f, T0, T0 + 50, 1.0f, 1},
        {"a stalled thread, held lower", 0.3f, 0.2f, 0.6f, T0, T0 + 30000, 0.6f, 1},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.pcszWhat);
        KTestLoadingWindow CaseWindow;
        CaseWindow.m_dwTotalTime = 26954;
        CaseWindow.m_fPercent    = Case.fPercent;
        CaseWindow.SetProgress(Case.fFrom, Case.fTo);
        CaseWindow.m_dwLastTime = Case.dwLast;
        g_LoadingSeam.StopAt(Case.dwNow);

        CaseWindow.Update();
        EXPECT_NEAR(Case.fExpected, CaseWindow.m_fPercent, 1e-6f);
        EXPECT_EQ(Case.bFinished, CaseWindow.m_bFinished);
        EXPECT_EQ(Case.dwNow, CaseWindow.m_dwLastTime);
    }
}

// SetProgress(0.2, 0.6) with the bar at 0.1, then the last range (0.9, 1.0),
// in updates 50 ms apart.
TEST_F(Loading, TheBarCatchesUpFastThenFollowsTheClock)
{
    KTestLoadingWindow Bar;
    DWORD              dwNow = T0;
    Bar.m_dwTotalTime = 26954;
    Bar.m_dwLastTime  = dwNow;
    Bar.m_fPercent    = 0.1f;
    Bar.SetProgress(0.2f, 0.6f);

    int nFast = 0;
    int nSlow = 0;
    for (int i = 0; i < 400; ++i)
    {
        float fBefore = Bar.m_fPercent;
        dwNow += 50;
        g_LoadingSeam.StopAt(dwNow);
        Bar.Update();
        float fStep = Bar.m_fPercent - fBefore;
        if (fBefore < 0.2f)
        {
            ++nFast;
            ASSERT_NEAR(0.009f, fStep, 1e-5f) << "update " << i;
        }
        else if (Bar.m_fPercent < 0.6f)
        {
            ++nSlow;
            ASSERT_NEAR(50.0f / 26954.0f, fStep, 1e-5f) << "update " << i;
        }
    }
    EXPECT_EQ(12, nFast);       // 0.1 + 12 * 0.009 = 0.208
    EXPECT_EQ(211, nSlow);      // (0.6 - 0.208) / (50 / 26954), the last step cut at 0.6
    EXPECT_FLOAT_EQ(0.6f, Bar.m_fPercent);
    EXPECT_FALSE(Bar.m_bFinished);

    Bar.m_fPercent = 0.9f;
    Bar.SetProgress(0.9f, 1.0f);
    int nUpdates = 0;
    while (Bar.m_fPercent < 1.0f && nUpdates < 100)
    {
        ASSERT_FALSE(Bar.m_bFinished) << "finished before the bar reached its end";
        dwNow += 50;
        g_LoadingSeam.StopAt(dwNow);
        Bar.Update();
        ++nUpdates;
    }
    EXPECT_EQ(1.0f, Bar.m_fPercent);
    EXPECT_TRUE(Bar.m_bFinished);
    EXPECT_EQ(54, nUpdates);    // 0.1 / (50 / 26954), rounded up
}

// loading.ini names the pictures and places the bar: files of other names
// and sizes, and another bar position, are what the window takes; nothing is
// left at the default names to fall back on.
TEST_F(Loading, LoadingIniNamesThePicturesAndPlacesTheBar)
{
    Folder.WriteFile("ui/loading/loading.ini", "[Loading]\r\n"
                                                "background=art\\dusk.bmp\r\n"
                                                "progress=art\\rope.bmp\r\n"
                                                "sprite=art\\lamp.bmp\r\n"
                                                "ProgressX=17\r\n"
                                                "ProgressY=9\r\n");
    Folder.WriteFile("art/dusk.bmp", QVMakeBitmap(100, 50, 24, std::vector<unsigned>(100 * 50, 0xFF000000 | BG)));
    Folder.WriteFile("art/rope.bmp", QVMakeBitmap(30, 2, 24, std::vector<unsigned>(30 * 2, 0xFF000000 | BAR)));
    Folder.WriteFile("art/lamp.bmp", QVMakeBitmap(6, 8, 32, std::vector<unsigned>(6 * 8, 0xFF00FF00)));
    KCurrentDirectory Directory(Folder.Path());

    ASSERT_TRUE(Window.LoadSource());
    ExpectLoaded(Window, {100, 50, 30, 2, 6, 8, 17, 9});
    Window.DeletePictures();
}

// The demo client's loading.ini and pictures load as the window needs them:
// the sprite a 32-bit picture with premultiplied alpha, the bar inside the
// background and the sprite's centre on it.
TEST_F(Loading, TheDemoClientsPicturesLoad)
{
    Folder.WriteFile("ui/loading/loading.ini", QVMakeLoadingIni());
    Folder.WriteFile("ui/loading/background.bmp", QVMakeLoadingBackground());
    Folder.WriteFile("ui/loading/progress.bmp", QVMakeLoadingProgress());
    Folder.WriteFile("ui/loading/sprite.bmp", QVMakeLoadingSprite());
    KCurrentDirectory Directory(Folder.Path());

    ASSERT_TRUE(Window.LoadSource());
    ExpectLoaded(Window, {600, 333, 530, 6, 28, 28, 35, 296});
    EXPECT_LE(Window.m_nProgressX + Window.m_nProgressWidth, Window.m_nBgWidth);
    EXPECT_LE(Window.m_nProgressY + Window.m_nProgressHeight, Window.m_nBgHeight);
    int nSpriteTop = Window.m_nProgressY + (Window.m_nProgressHeight - Window.m_nSpriteHeight) / 2;
    EXPECT_GE(nSpriteTop, 0);
    EXPECT_LE(nSpriteTop + Window.m_nSpriteHeight, Window.m_nBgHeight);

    DIBSECTION Dib;
    ASSERT_EQ((int)sizeof(Dib), GetObjectA(Window.m_hSprite, sizeof(Dib), &Dib));
    ASSERT_EQ(32, Dib.dsBm.bmBitsPixel);
    ASSERT_TRUE(Dib.dsBm.bmBits != NULL);
    int nClear = 0, nOpaque = 0, nBadPremultiplied = 0;
    for (int y = 0; y < Dib.dsBm.bmHeight; ++y)
    {
        const unsigned* puRow = (const unsigned*)((const char*)Dib.dsBm.bmBits + y * Dib.dsBm.bmWidthBytes);
        for (int x = 0; x < Dib.dsBm.bmWidth; ++x)
        {
            unsigned uAlpha = puRow[x] >> 24;
            nClear += uAlpha == 0;
            nOpaque += uAlpha >= 240;
            for (int nShift = 0; nShift < 24; nShift += 8)
                nBadPremultiplied += ((puRow[x] >> nShift) & 0xFF) > uAlpha;
        }
    }
    EXPECT_GT(nClear, 0) << "the corners are clear";
    EXPECT_GT(nOpaque, 0) << "the centre is opaque";
    EXPECT_EQ(0, nBadPremultiplied);
    Window.DeletePictures();
}

}  // namespace
