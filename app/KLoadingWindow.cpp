#include "app/KLoadingWindow.h"

#include "platform/QVCheck.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace
{

const DWORD QV_LOADING_TOTAL_TIME = 26954;      // ms a whole bar takes at the normal rate
const DWORD QV_LOADING_PERIOD     = 50;         // ms between two steps of the bar
const float QV_LOADING_FAST       = 3.0f;       // behind the finished work the bar runs this much faster...
const float QV_LOADING_MIN_RATE   = 0.003f;     // ...and never slower than this per step, before the factor

const char QV_LOADING_SECTION[] = "Loading";

inline DWORD GetBitmapWord(const BYTE* p)  { return (DWORD)p[0] | ((DWORD)p[1] << 8); }
inline DWORD GetBitmapDword(const BYTE* p) { return GetBitmapWord(p) | (GetBitmapWord(p + 2) << 16); }

const DWORD QV_BITMAP_FILE_HEADER = 14;       // BITMAPFILEHEADER on disk
const DWORD QV_BITMAP_MAX_HEADER  = 124;      // BITMAPV5HEADER, the largest info header
const LONG  QV_BITMAP_MAX_SIDE    = 16384;    // far beyond any loading picture

// Why the bitmap headers in pbyFile (uRead bytes of a file of uFileSize)
// do not describe a picture the system can draw from the file; NULL when they
// do.
const char* GetBitmapRefusal(const BYTE* pbyFile, DWORD uRead, uint64_t uFileSize)
{
    const BYTE* pbyInfo     = pbyFile + QV_BITMAP_FILE_HEADER;
    DWORD       uInfoSize   = 0;
    DWORD       uOffBits    = 0;
    LONG        nWidth      = 0;
    LONG        nHeight     = 0;
    DWORD       uPlanes     = 0;
    DWORD       uBits       = 0;
    DWORD       uCompress   = BI_RGB;
    DWORD       uSizeImage  = 0;
    DWORD       uColours    = 0;
    DWORD       uEntrySize  = 4;
    DWORD       uMasks      = 0;
    uint64_t    uStride     = 0;

    if (uRead < QV_BITMAP_FILE_HEADER + 12 || pbyFile[0] != 'B' || pbyFile[1] != 'M')
        return "it is no bitmap file (no \"BM\" header)";
    uOffBits  = GetBitmapDword(pbyFile + 10);
    uInfoSize = GetBitmapDword(pbyInfo);
    if (GetBitmapDword(pbyFile + 2) > uFileSize)
        return "its header states more bytes than the file holds";
    if (uInfoSize != 12 && uInfoSize != 40 && uInfoSize != 52 && uInfoSize != 56 && uInfoSize != 108 && uInfoSize != 124)
        return "its info header has an unknown size";
    if (QV_BITMAP_FILE_HEADER + uInfoSize > uRead)
        return "the file ends inside its headers";
    if (uInfoSize == 12)
    {
        // OS/2's BITMAPCOREHEADER: 16-bit sides, three-byte colours
        nWidth     = (LONG)GetBitmapWord(pbyInfo + 4);
        nHeight    = (LONG)GetBitmapWord(pbyInfo + 6);
        uPlanes    = GetBitmapWord(pbyInfo + 8);
        uBits      = GetBitmapWord(pbyInfo + 10);
        uEntrySize = 3;
    }
    else
    {
        nWidth     = (LONG)GetBitmapDword(pbyInfo + 4);
        nHeight    = (LONG)GetBitmapDword(pbyInfo + 8);
        uPlanes    = GetBitmapWord(pbyInfo + 12);
        uBits      = GetBitmapWord(pbyInfo + 14);
        uCompress  = GetBitmapDword(pbyInfo + 16);
        uSizeImage = GetBitmapDword(pbyInfo + 20);
        uColours   = GetBitmapDword(pbyInfo + 32);
        if (uCompress == BI_BITFIELDS && uInfoSize == 40)
            uMasks = 12;
    }
    if (nWidth <= 0 || nWidth > QV_BITMAP_MAX_SIDE || nHeight == 0 || nHeight < -QV_BITMAP_MAX_SIDE || nHeight > QV_BITMAP_MAX_SIDE)
        return "its width or height is out of range";
    if (uPlanes != 1)
        return "it states more than one plane";
    if (uBits != 1 && uBits != 4 && uBits != 8 && uBits != 16 && uBits != 24 && uBits != 32)
        return "its bit depth cannot be drawn";
    if (!(uCompress == BI_RGB || (uCompress == BI_BITFIELDS && (uBits == 16 || uBits == 32))))
        return "its compression cannot be drawn";
    if (uBits <= 8)
    {
        if (uColours > (1u << uBits))
            return "it states more colours than its bit depth has";
        if (uColours == 0)
            uColours = 1u << uBits;
    }
    else if (uColours > 256)
        return "it states more colours than a bitmap has";
    if ((uint64_t)QV_BITMAP_FILE_HEADER + uInfoSize + uMasks + (uint64_t)uColours * uEntrySize > uOffBits)
        return "its pixels start inside its headers or colours";
    uStride = (((uint64_t)nWidth * uBits + 31) / 32) * 4;
    if ((uint64_t)uOffBits + uStride * (uint64_t)(nHeight < 0 ? -nHeight : nHeight) > uFileSize)
        return "its pixels run past the end of the file";
    if (uSizeImage && (uint64_t)uOffBits + uSizeImage > uFileSize)
        return "its image size runs past the end of the file";
    return NULL;
}

// The system's image loader believes a bitmap file's headers: a cut file or
// one whose sizes lie takes it past the bytes it holds (under Wine a page
// fault or a stack overflow of the loader). So the file is read and checked
// first, on the same path LoadImage resolves. A file exchanged between this
// check and the load is not guarded against: the pictures are the client's
// own and only read during start-up.
BOOL CheckBitmapFile(const char* pcszFile)
{
    BOOL          bResult    = FALSE;
    const char*   pcszReason = NULL;
    HANDLE        hFile      = INVALID_HANDLE_VALUE;
    LARGE_INTEGER Size;
    BYTE          abyHeader[QV_BITMAP_FILE_HEADER + QV_BITMAP_MAX_HEADER];
    DWORD         uRead      = 0;

    hFile = CreateFileA(pcszFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        pcszReason = "it cannot be opened";
        goto Exit0;
    }
    if (GetFileType(hFile) != FILE_TYPE_DISK || !GetFileSizeEx(hFile, &Size))
    {
        pcszReason = "it is not a regular file";
        goto Exit0;
    }
    if (!ReadFile(hFile, abyHeader, sizeof(abyHeader), &uRead, NULL))
    {
        pcszReason = "it cannot be read";
        goto Exit0;
    }
    pcszReason = GetBitmapRefusal(abyHeader, uRead, (uint64_t)Size.QuadPart);
    if (pcszReason)
        goto Exit0;

    bResult = TRUE;
Exit0:
    if (!bResult)
        QVLogPrintf(QVLOG_ERR, "Bitmap \"%s\" refused: %s\n", pcszFile, pcszReason);
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return bResult;
}

// A picture file as a DIB section, with its size; NULL when it cannot be loaded.
HBITMAP LoadPicture(HINSTANCE hInstance, const char* pcszFile, int* pnWidth, int* pnHeight)
{
    HBITMAP hBitmap = NULL;
    BITMAP  Bitmap;

    if (CheckBitmapFile(pcszFile))
        hBitmap = (HBITMAP)LoadImageA(hInstance, pcszFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (hBitmap && !GetObjectA(hBitmap, sizeof(Bitmap), &Bitmap))
    {
        DeleteObject(hBitmap);
        hBitmap = NULL;
    }
    if (hBitmap)
    {
        *pnWidth  = Bitmap.bmWidth;
        *pnHeight = Bitmap.bmHeight;
    }
    return hBitmap;
}

void DeletePicture(HBITMAP* phBitmap)
{
    if (*phBitmap)
    {
        DeleteObject(*phBitmap);
        *phBitmap = NULL;
    }
}

}  // namespace

KLoadingWindow::KLoadingWindow()
    : m_hWnd(NULL), m_fPercent(0.0f), m_fFrom(0.0f), m_fTo(0.0f), m_bRunning(0), m_bFinished(0), m_bAbort(0)
{
    m_dwStartTime     = 0;
    m_dwLastTime      = 0;
    m_dwTotalTime     = 0;
    m_hInstance       = NULL;
    m_szClassName[0]  = '\0';
    m_szTitle[0]      = '\0';
    m_nIconID         = 0;
    m_hBg             = NULL;
    m_hProgress       = NULL;
    m_hSprite         = NULL;
    m_nBgWidth        = 600;
    m_nBgHeight       = 333;
    m_nProgressWidth  = 338;
    m_nProgressHeight = 3;
    m_nSpriteWidth    = 28;
    m_nSpriteHeight   = 28;
    m_nProgressX      = 35;
    m_nProgressY      = 297;
    m_BlendFunction.BlendOp             = AC_SRC_OVER;
    m_BlendFunction.BlendFlags          = 0;
    m_BlendFunction.SourceConstantAlpha = 255;
    m_BlendFunction.AlphaFormat         = AC_SRC_ALPHA;
    m_nSpriteX        = 0;
    m_nSpriteY        = 0;
}

KLoadingWindow::~KLoadingWindow()
{
    Stop();
}

BOOL KLoadingWindow::Init(int nIconID, HINSTANCE hInstance)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;

    m_nIconID   = nIconID;
    m_hInstance = hInstance;

    nRetCode = strcpy_s(m_szTitle, sizeof(m_szTitle), "BraskSingleton");
    QVLOG_PROCESS_ERROR(nRetCode == 0);

    nRetCode = strcpy_s(m_szClassName, sizeof(m_szClassName), "BraskSingleton");
    QVLOG_PROCESS_ERROR(nRetCode == 0);
    nRetCode = strcat_s(m_szClassName, sizeof(m_szClassName), "_LoadingClass");
    QVLOG_PROCESS_ERROR(nRetCode == 0);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KLoadingWindow::Start()
{
    int nRetCode = FALSE;

    if (m_bRunning)
        Stop();

    m_bRunning    = 1;
    m_fFrom       = 0.0f;
    m_fTo         = 1.0f;
    m_dwStartTime = QV_GetTickCount();
    m_dwLastTime  = m_dwStartTime;
    m_dwTotalTime = QV_LOADING_TOTAL_TIME;
    m_bAbort      = 0;

    nRetCode = m_Thread.Create(ThreadEntry, this);
    QVLOG_PROCESS_ERROR(nRetCode);

Exit0:
    // without its thread the window never comes: start-up goes on as after an early end
    if (!nRetCode)
    {
        m_bRunning  = 0;
        m_bFinished = 1;
    }
}

void KLoadingWindow::SetProgress(float fFrom, float fTo)
{
    m_fFrom = fFrom;
    m_fTo   = fTo;
}

void KLoadingWindow::Stop()
{
    HWND hWnd = NULL;

    if (!m_bRunning)
        return;
    hWnd = m_hWnd;
    if (hWnd)
        ShowWindow(hWnd, SW_HIDE);
    m_bRunning = 0;
    m_Thread.Destroy();
}

void KLoadingWindow::ThreadEntry(void* pvWindow)
{
    if (pvWindow)
        ((KLoadingWindow*)pvWindow)->ThreadFunction();
}

void KLoadingWindow::ThreadFunction()
{
    BOOL      bResult     = FALSE;
    BOOL      bRegistered = FALSE;
    HWND      hWnd        = NULL;
    WNDCLASSA Class;
    MSG       Msg;

    bResult = LoadSource();
    QVLOG_PROCESS_ERROR(bResult);

    memset(&Class, 0, sizeof(Class));
    Class.style         = CS_DBLCLKS;
    Class.lpfnWndProc   = WndProc;
    Class.hInstance     = m_hInstance;
    Class.hIcon         = LoadIconA(m_hInstance, MAKEINTRESOURCEA(m_nIconID));
    Class.hCursor       = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    Class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    Class.lpszClassName = m_szClassName;
    bResult = RegisterClassA(&Class) != 0;
    QVLOG_PROCESS_ERROR(bResult);
    bRegistered = TRUE;

    m_hWnd = CreateWindowExA(0, m_szClassName, m_szTitle, WS_POPUP | WS_VISIBLE,
                             (GetSystemMetrics(SM_CXSCREEN) - m_nBgWidth) / 2,
                             (GetSystemMetrics(SM_CYSCREEN) - m_nBgHeight) / 2,
                             m_nBgWidth, m_nBgHeight, NULL, NULL, NULL, NULL);
    QVLOG_PROCESS_ERROR(m_hWnd);
    hWnd = m_hWnd;

    SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)this);

    bResult = UpdateWindow(hWnd);
    QVLOG_PROCESS_ERROR(bResult);

    while (m_bRunning)
    {
        if (PeekMessageA(&Msg, NULL, 0, 0, PM_REMOVE))
        {
            if (Msg.message == WM_QUIT)
                break;
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
        Update();
        Sleep(QV_LOADING_PERIOD);
    }

Exit0:
    // the window goes before its class: a class with a window left cannot be unregistered
    hWnd = m_hWnd;
    if (hWnd)
    {
        DestroyWindow(hWnd);
        m_hWnd = NULL;
    }
    if (bRegistered)
    {
        UnregisterClassA(m_szClassName, m_hInstance);
        m_szClassName[0] = '\0';
    }
    DeletePicture(&m_hSprite);
    DeletePicture(&m_hProgress);
    DeletePicture(&m_hBg);
    m_bFinished = 1;
}

BOOL KLoadingWindow::LoadSource()
{
    BOOL        bResult = FALSE;
    IQVIniFile* piIni   = NULL;
    char        szBg[MAX_PATH]       = "UI\\Loading\\background.bmp";
    char        szProgress[MAX_PATH] = "UI\\Loading\\progress.bmp";
    char        szSprite[MAX_PATH]   = "UI\\Loading\\sprite.bmp";
    char        szValue[MAX_PATH];
    struct
    {
        const char* pcszKey;
        char*       pszFile;
    } aFile[] = {{"background", szBg}, {"progress", szProgress}, {"sprite", szSprite}};

    piIni = g_OpenIniFile(m_Param.szIniFile, 0, 0);
    if (piIni)
    {
        for (const auto& File : aFile)
        {
            szValue[0] = '\0';
            piIni->GetString(QV_LOADING_SECTION, File.pcszKey, "", szValue, sizeof(szValue));
            if (szValue[0])
            {
                strncpy(File.pszFile, szValue, MAX_PATH);
                File.pszFile[MAX_PATH - 1] = '\0';
            }
        }
        piIni->GetInteger(QV_LOADING_SECTION, "ProgressX", m_nProgressX, &m_nProgressX);
        piIni->GetInteger(QV_LOADING_SECTION, "ProgressY", m_nProgressY, &m_nProgressY);
        piIni->Release();
        piIni = NULL;
    }

    // the names go to LoadImage as they are: relative ones name files under the current directory
    m_hBg = LoadPicture(m_hInstance, szBg, &m_nBgWidth, &m_nBgHeight);
    QVLOG_PROCESS_ERROR(m_hBg);
    m_hProgress = LoadPicture(m_hInstance, szProgress, &m_nProgressWidth, &m_nProgressHeight);
    QVLOG_PROCESS_ERROR(m_hProgress);
    m_hSprite = LoadPicture(m_hInstance, szSprite, &m_nSpriteWidth, &m_nSpriteHeight);
    QVLOG_PROCESS_ERROR(m_hSprite);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KLoadingWindow::Update()
{
    DWORD dwNow     = QV_GetTickCount();
    DWORD dwElapsed = dwNow - m_dwLastTime;
    float fFrom     = m_fFrom;
    float fTo       = m_fTo;
    float fRate     = 0.0f;
    float fPercent  = 0.0f;

    assert(m_dwTotalTime != 0);     // set by Start() before the thread runs
    m_dwLastTime = dwNow;
    fRate        = (float)dwElapsed / (float)m_dwTotalTime;

    if (m_fPercent < fFrom)
        fPercent = m_fPercent + QV_LOADING_FAST * std::max(fRate, QV_LOADING_MIN_RATE);
    else
        fPercent = m_fPercent + fRate;

    // the end counts as reached even while the owner still holds the bar back
    if (fPercent >= 1.0f)
        m_bFinished = 1;
    if (fPercent > fTo)
        fPercent = fTo;

    if (fPercent != m_fPercent)
    {
        m_fPercent = fPercent;
        Draw(FALSE);
    }
}

void KLoadingWindow::Draw(BOOL bFull)
{
    HWND    hWnd     = m_hWnd;
    HDC     hDC      = NULL;
    HDC     hMemDC   = NULL;
    HGDIOBJ hOld     = NULL;
    int     nWidth   = 0;

    QV_PROCESS_ERROR(hWnd);
    hDC = GetDC(hWnd);
    QV_PROCESS_ERROR(hDC);
    hMemDC = CreateCompatibleDC(NULL);
    QV_PROCESS_ERROR(hMemDC);

    nWidth = (int)((float)m_nProgressWidth * m_fPercent);

    hOld = SelectObject(hMemDC, m_hBg);
    if (bFull)
    {
        BitBlt(hDC, 0, 0, m_nBgWidth, m_nBgHeight, hMemDC, 0, 0, SRCCOPY);
        SelectObject(hMemDC, m_hProgress);
        BitBlt(hDC, m_nProgressX, m_nProgressY, nWidth, m_nProgressHeight, hMemDC, 0, 0, SRCCOPY);
    }
    else
    {
        // the background from the old sprite's corner on takes the old sprite away;
        // the bar then grows again from there
        BitBlt(hDC, m_nSpriteX, m_nSpriteY, m_nBgWidth, m_nBgHeight, hMemDC, m_nSpriteX, m_nSpriteY, SRCCOPY);
        SelectObject(hMemDC, m_hProgress);
        BitBlt(hDC, m_nSpriteX, m_nProgressY, nWidth + m_nProgressX - m_nSpriteX, m_nProgressHeight,
               hMemDC, m_nSpriteX - m_nProgressX, 0, SRCCOPY);
    }

    // the sprite's centre sits on the end of the bar
    m_nSpriteX = m_nProgressX + nWidth - m_nSpriteWidth / 2;
    m_nSpriteY = m_nProgressY + (m_nProgressHeight - m_nSpriteHeight) / 2;
    SelectObject(hMemDC, m_hSprite);
    AlphaBlend(hDC, m_nSpriteX, m_nSpriteY, m_nSpriteWidth, m_nSpriteHeight,
               hMemDC, 0, 0, m_nSpriteWidth, m_nSpriteHeight, m_BlendFunction);

Exit0:
    if (hMemDC)
    {
        if (hOld)
            SelectObject(hMemDC, hOld);
        DeleteDC(hMemDC);
    }
    if (hDC)
        ReleaseDC(hWnd, hDC);
}

LRESULT CALLBACK KLoadingWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    KLoadingWindow* pWindow = (KLoadingWindow*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);

    if (!pWindow)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);

    switch (uMsg)
    {
    case WM_PAINT:
        pWindow->Draw(TRUE);
        break;
    case WM_ERASEBKGND:
        // the drawing covers the whole window; the default erase, run inside
        // WM_PAINT's BeginPaint after that drawing, would leave it black
        return 1;
    case WM_CLOSE:
    case WM_QUIT:
        // the close itself goes on: the default procedure destroys the window
        pWindow->m_bAbort = 1;
        break;
    case WM_INPUTLANGCHANGEREQUEST:
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
