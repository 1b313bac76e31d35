// The Windows presenter: the core renders into the pixels of a DIB section,
// the caption texts are drawn on it with TextOutA in a CJK-capable font (the
// bytes are the ANSI code page's, GBK on a Chinese system), and the whole
// frame is copied into the window with one BitBlt, so nothing flickers.
#include "standin/engine/KPresenter.h"

#include <windows.h>

namespace
{

class KPresenterGDI final : public KPresenter
{
public:
    explicit KPresenterGDI(HWND hWnd) : m_hWnd(hWnd)
    {
        HDC hScreen = GetDC(NULL);
        m_hMemDC    = CreateCompatibleDC(hScreen);
        ReleaseDC(NULL, hScreen);
        // Wine maps the face to WenQuanYi Micro Hei; Windows falls back to its GB2312 font
        m_hFont = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              "WenQuanYi Micro Hei");
        if (m_hMemDC && m_hFont)
            m_hOldFont = (HFONT)SelectObject(m_hMemDC, m_hFont);
        TEXTMETRICA Metric = {};
        m_nTextHeight = (m_hMemDC && GetTextMetricsA(m_hMemDC, &Metric)) ? (int)Metric.tmHeight : 14;
    }

    ~KPresenterGDI() override
    {
        if (m_hMemDC)
        {
            if (m_hOldBitmap)
                SelectObject(m_hMemDC, m_hOldBitmap);
            if (m_hOldFont)
                SelectObject(m_hMemDC, m_hOldFont);
            DeleteDC(m_hMemDC);
        }
        if (m_hBitmap)
            DeleteObject(m_hBitmap);
        if (m_hFont)
            DeleteObject(m_hFont);
    }

    BOOL GetClientSize(int* pnWidth, int* pnHeight) override
    {
        RECT Rect;
        if (!IsWindow(m_hWnd) || !GetClientRect(m_hWnd, &Rect))
            return FALSE;
        *pnWidth  = Rect.right - Rect.left;
        *pnHeight = Rect.bottom - Rect.top;
        return TRUE;
    }

    uint32_t* PrepareFrame(int nWidth, int nHeight) override
    {
        if (!m_hMemDC)
            return nullptr;
        if (m_hBitmap && nWidth == m_nWidth && nHeight == m_nHeight)
            return m_pPixels;
        // the window was resized: a new DIB of the new size
        if (m_hOldBitmap)
        {
            SelectObject(m_hMemDC, m_hOldBitmap);
            m_hOldBitmap = NULL;
        }
        if (m_hBitmap)
            DeleteObject(m_hBitmap);
        m_hBitmap = NULL;
        m_pPixels = nullptr;

        BITMAPINFO Info = {};
        Info.bmiHeader.biSize        = sizeof(Info.bmiHeader);
        Info.bmiHeader.biWidth       = nWidth;
        Info.bmiHeader.biHeight      = -nHeight;   // top-down
        Info.bmiHeader.biPlanes      = 1;
        Info.bmiHeader.biBitCount    = 32;
        Info.bmiHeader.biCompression = BI_RGB;
        void* pvBits = nullptr;
        m_hBitmap = CreateDIBSection(m_hMemDC, &Info, DIB_RGB_COLORS, &pvBits, NULL, 0);
        if (!m_hBitmap || !pvBits)
            return nullptr;
        m_hOldBitmap = (HBITMAP)SelectObject(m_hMemDC, m_hBitmap);
        m_pPixels    = (uint32_t*)pvBits;
        m_nWidth     = nWidth;
        m_nHeight    = nHeight;
        return m_pPixels;
    }

    int MeasureText(const char* pcszText) override
    {
        SIZE Size = {};
        if (!m_hMemDC || !GetTextExtentPoint32A(m_hMemDC, pcszText, lstrlenA(pcszText), &Size))
            return 0;
        return Size.cx;
    }

    int GetTextHeight() override { return m_nTextHeight; }

    void Present(const std::vector<KCAPTION_BOX>& aCaption, int nLeft, int nTop, int nRight, int nBottom) override
    {
        if (!m_hBitmap)
            return;
        // only texts inside the rectangle cost GDI calls: captions that stay
        // where they were are left out of a partial frame's rectangle
        auto Inside = [&](const KCAPTION_BOX& Box) {
            return !Box.strText.empty() && Box.fAlpha > 0.0f && Box.nLeft - 1 < nRight && nLeft < Box.nLeft + Box.nWidth + 3 &&
                   Box.nTop - 1 < nBottom && nTop < Box.nTop + Box.nHeight + 3;
        };
        BOOL bAnyText = FALSE;
        for (const KCAPTION_BOX& Box : aCaption)
            bAnyText = bAnyText || Inside(Box);
        if (bAnyText)
            DrawTexts(aCaption, nLeft, nTop, nRight, nBottom, Inside);
        HDC hDC = GetDC(m_hWnd);
        if (!hDC)
            return;
        BitBlt(hDC, nLeft, nTop, nRight - nLeft, nBottom - nTop, m_hMemDC, nLeft, nTop, SRCCOPY);
        ReleaseDC(m_hWnd, hDC);
    }

    template <typename F>
    void DrawTexts(const std::vector<KCAPTION_BOX>& aCaption, int nLeft, int nTop, int nRight, int nBottom, const F& Inside)
    {
        GdiFlush();
        int nSaved = SaveDC(m_hMemDC);
        IntersectClipRect(m_hMemDC, nLeft, nTop, nRight, nBottom);
        SetBkMode(m_hMemDC, TRANSPARENT);
        for (const KCAPTION_BOX& Box : aCaption)
        {
            if (!Inside(Box))
                continue;
            // a dark outline one pixel around keeps the text readable on any ground
            SetTextColor(m_hMemDC, RGB(0, 0, 0));
            TextOutA(m_hMemDC, Box.nLeft + 1, Box.nTop + 1, Box.strText.c_str(), (int)Box.strText.size());
            SetTextColor(m_hMemDC, RGB((Box.uColor >> 16) & 0xFF, (Box.uColor >> 8) & 0xFF, Box.uColor & 0xFF));
            TextOutA(m_hMemDC, Box.nLeft, Box.nTop, Box.strText.c_str(), (int)Box.strText.size());
        }
        RestoreDC(m_hMemDC, nSaved);
        GdiFlush();
    }

    void PresentAgain() override
    {
        if (!m_hBitmap)
            return;
        HDC hDC = GetDC(m_hWnd);
        if (!hDC)
            return;
        BitBlt(hDC, 0, 0, m_nWidth, m_nHeight, m_hMemDC, 0, 0, SRCCOPY);
        ReleaseDC(m_hWnd, hDC);
    }

private:
    HWND      m_hWnd;
    HDC       m_hMemDC     = NULL;
    HFONT     m_hFont      = NULL;
    HFONT     m_hOldFont   = NULL;
    HBITMAP   m_hBitmap    = NULL;
    HBITMAP   m_hOldBitmap = NULL;
    uint32_t* m_pPixels    = nullptr;
    int       m_nWidth     = 0;
    int       m_nHeight    = 0;
    int       m_nTextHeight = 14;
};

}  // namespace

KPresenter* KCreatePresenter(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return nullptr;
    return new KPresenterGDI(hWnd);
}

int KGetDisplayRate()
{
    static int s_nRate = 0;
    if (s_nRate == 0)
    {
        HDC hScreen = GetDC(NULL);
        int nRate = hScreen ? GetDeviceCaps(hScreen, VREFRESH) : 0;
        if (hScreen)
            ReleaseDC(NULL, hScreen);
        s_nRate = nRate > 1 ? nRate : 60;
    }
    return s_nRate;
}
