// The Windows presenter: the core renders into the pixels of a DIB section,
// the caption texts are drawn on it with TextOutA in a CJK-capable font (the
// bytes are the ANSI code page's, GBK on a Chinese system), and the whole
// frame is copied into the window with one BitBlt, so nothing flickers.
#include "standin/engine/KPresenter.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <string.h>
#include <string>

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

    // A caption's text as the font draws it (without smoothing, so each pixel
    // is in or out), drawn once with GDI and kept: a frame then puts it into
    // the pixels itself, and an idle NPC's captions cost no GDI call.
    struct KTEXT_MASK
    {
        int                  nWidth  = 0;
        int                  nHeight = 0;
        std::vector<uint8_t> aCover;
    };

    const KTEXT_MASK& GetMask(const std::string& strText)
    {
        auto it = m_TextCache.find(strText);
        if (it != m_TextCache.end())
            return it->second;
        if (m_TextCache.size() >= 256)   // captions that come and go do not pile up
            m_TextCache.clear();
        KTEXT_MASK& Mask = m_TextCache[strText];
        SIZE Size = {};
        if (!GetTextExtentPoint32A(m_hMemDC, strText.c_str(), (int)strText.size(), &Size) || Size.cx <= 0 || Size.cy <= 0)
            return Mask;
        int nWidth = Size.cx + 2, nHeight = Size.cy;   // room for a glyph that overhangs its advance
        BITMAPINFO Info = {};
        Info.bmiHeader.biSize        = sizeof(Info.bmiHeader);
        Info.bmiHeader.biWidth       = nWidth;
        Info.bmiHeader.biHeight      = -nHeight;
        Info.bmiHeader.biPlanes      = 1;
        Info.bmiHeader.biBitCount    = 32;
        Info.bmiHeader.biCompression = BI_RGB;
        void*   pvBits  = nullptr;
        HDC     hDC     = CreateCompatibleDC(m_hMemDC);
        HBITMAP hBitmap = hDC ? CreateDIBSection(hDC, &Info, DIB_RGB_COLORS, &pvBits, NULL, 0) : NULL;
        if (hBitmap && pvBits)
        {
            memset(pvBits, 0, (size_t)nWidth * nHeight * 4);
            HGDIOBJ hOldBitmap = SelectObject(hDC, hBitmap);
            HGDIOBJ hOldFont   = SelectObject(hDC, m_hFont);
            SetBkMode(hDC, TRANSPARENT);
            SetTextColor(hDC, RGB(255, 255, 255));
            TextOutA(hDC, 0, 0, strText.c_str(), (int)strText.size());
            GdiFlush();
            const uint32_t* puPixel = (const uint32_t*)pvBits;
            Mask.aCover.resize((size_t)nWidth * nHeight);
            for (size_t i = 0; i < Mask.aCover.size(); ++i)
                Mask.aCover[i] = ((puPixel[i] >> 8) & 0xFF) >= 128;
            Mask.nWidth  = nWidth;
            Mask.nHeight = nHeight;
            SelectObject(hDC, hOldFont);
            SelectObject(hDC, hOldBitmap);
        }
        if (hBitmap)
            DeleteObject(hBitmap);
        if (hDC)
            DeleteDC(hDC);
        return Mask;
    }

    void PutMask(const KTEXT_MASK& Mask, int x0, int y0, uint32_t uColor, int nLeft, int nTop, int nRight, int nBottom)
    {
        int nX0 = std::max(std::max(x0, nLeft), 0), nX1 = std::min(std::min(x0 + Mask.nWidth, nRight), m_nWidth);
        int nY0 = std::max(std::max(y0, nTop), 0), nY1 = std::min(std::min(y0 + Mask.nHeight, nBottom), m_nHeight);
        for (int y = nY0; y < nY1; ++y)
        {
            const uint8_t* pbCover = &Mask.aCover[(size_t)(y - y0) * Mask.nWidth];
            uint32_t*      puRow   = m_pPixels + (size_t)y * m_nWidth;
            for (int x = nX0; x < nX1; ++x)
                if (pbCover[x - x0])
                    puRow[x] = uColor;
        }
    }

    template <typename F>
    void DrawTexts(const std::vector<KCAPTION_BOX>& aCaption, int nLeft, int nTop, int nRight, int nBottom, const F& Inside)
    {
        for (const KCAPTION_BOX& Box : aCaption)
        {
            if (!Inside(Box))
                continue;
            // a dark outline one pixel around keeps the text readable on any ground
            const KTEXT_MASK& Mask = GetMask(Box.strText);
            PutMask(Mask, Box.nLeft + 1, Box.nTop + 1, 0, nLeft, nTop, nRight, nBottom);
            PutMask(Mask, Box.nLeft, Box.nTop, Box.uColor & 0xFFFFFF, nLeft, nTop, nRight, nBottom);
        }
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
    std::map<std::string, KTEXT_MASK> m_TextCache;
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
