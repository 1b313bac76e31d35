// KRaster: the stand-in engine's software rasteriser. It draws into memory:
// 32-bit pixels 0x00RRGGBB (the layout of a top-down 32-bit DIB), a float
// depth buffer, z-buffered flat-coloured triangles with alpha blending,
// rectangles and the built-in caption font. Nothing here knows a window.
#pragma once

#include <algorithm>
#include <stddef.h>
#include <stdint.h>
#include <vector>

// A rectangle of pixels: left and top inside, right and bottom outside.
struct KRECT
{
    int nLeft;
    int nTop;
    int nRight;
    int nBottom;

    bool IsEmpty() const { return nRight <= nLeft || nBottom <= nTop; }
    bool Meets(const KRECT& Other) const
    {
        return !IsEmpty() && !Other.IsEmpty() && nLeft < Other.nRight && Other.nLeft < nRight && nTop < Other.nBottom &&
               Other.nTop < nBottom;
    }
    void Union(const KRECT& Other);
};

class KFrame
{
public:
    // Pixels in memory of the caller's (a DIB section), or of the frame's own
    // when pPixels is null.
    void Resize(int nWidth, int nHeight, uint32_t* pPixels);   // also resets the scissor to the whole frame

    // Drawing changes only the pixels inside the scissor.
    void  SetScissor(const KRECT& Rect);
    KRECT Whole() const { return KRECT{0, 0, m_nWidth, m_nHeight}; }

    // The sky and ground of a frame, kept while the camera stands still: a
    // partial frame copies them back instead of drawing them again, only
    // over the rows' spans that triangles drew since they were kept or last
    // copied back (captions and rectangles are not noted: RestoreRect). Both
    // are false when no background is kept.
    void  SaveBackground();
    bool  RestoreBackground();
    bool  RestoreRect(const KRECT& Rect);
    void  DropBackground() { m_bBackground = false; }
    KRECT DrawnBounds() const;   // what triangles drew since then

    int       Width() const { return m_nWidth; }
    int       Height() const { return m_nHeight; }
    uint32_t* Pixels() { return m_pPixels; }
    const uint32_t* Pixels() const { return m_pPixels; }
    uint32_t  Pixel(int x, int y) const { return m_pPixels[(size_t)y * m_nWidth + x]; }

    // rows from the top colour to the bottom colour; depth to the far plane
    void ClearGradient(const float* pfTop, const float* pfBottom);

    // afClip: three vertices x, y, z, w in clip space (z from 0 at the near
    // plane to w at the far one). Clipped at the near plane; pixels behind
    // what is drawn already are left alone; alpha < 1 blends and writes no depth.
    void DrawTriangle(const float afClip[3][4], const float* pfColor, float fAlpha);
    // A point in clip space on the screen (x, y in pixels, z the depth);
    // false for a point at or behind the eye. A triangle whose three corners
    // lie in front of the near plane is drawn from them exactly as
    // DrawTriangle draws it from clip space.
    bool Project(const float afClip[4], float afScreen[3]) const
    {
        float w = afClip[3];
        if (!(w > 1e-6f))
            return false;
        float fInvW = 1.0f / w;
        afScreen[0] = (afClip[0] * fInvW + 1.0f) * 0.5f * (float)m_nWidth;
        afScreen[1] = (1.0f - afClip[1] * fInvW) * 0.5f * (float)m_nHeight;
        afScreen[2] = afClip[2] * fInvW;
        return true;
    }
    void DrawProjected(const float afScreen[3][3], const float* pfColor, float fAlpha);

    void FillRect(int nLeft, int nTop, int nRight, int nBottom, uint32_t uColor, float fAlpha);

    // The built-in font: 8 x 14 glyphs for ASCII; a byte above 0x80 and the
    // byte after it (a GBK character) are drawn as one filled 14 x 14 box.
    static int MeasureText(const char* pcszText);                     // width in pixels
    void       DrawCaptionText(int nLeft, int nTop, const char* pcszText, uint32_t uColor, float fAlpha);
    static const int s_nTextHeight = 14;

private:
    void RasterTriangle(const float afScreen[3][3], uint32_t uColor, float fAlpha);
    void NoteDrawn(int y, int nLeft, int nRight)
    {
        m_aDrawnLeft[y]  = std::min(m_aDrawnLeft[y], nLeft);
        m_aDrawnRight[y] = std::max(m_aDrawnRight[y], nRight);
        m_nDrawnTop      = std::min(m_nDrawnTop, y);
        m_nDrawnBottom   = std::max(m_nDrawnBottom, y + 1);
    }
    void ForgetDrawn();
    bool HasBackground() const;
    void RestoreSpan(int y, int nLeft, int nRight);   // [nLeft, nRight) of row y

    int                   m_nWidth  = 0;
    int                   m_nHeight = 0;
    uint32_t*             m_pPixels = nullptr;
    std::vector<uint32_t> m_aOwnPixels;
    std::vector<float>    m_aDepth;
    KRECT                 m_Scissor = {0, 0, 0, 0};
    std::vector<uint32_t> m_aBackPixels;
    std::vector<float>    m_aBackDepth;
    bool                  m_bBackground = false;
    // per row, the span [left, right) triangles drew in since the background
    // was kept or copied back, and the rows [top, bottom) that hold any
    std::vector<int>      m_aDrawnLeft;
    std::vector<int>      m_aDrawnRight;
    int                   m_nDrawnTop    = 0;
    int                   m_nDrawnBottom = 0;
};

inline uint32_t KPackColor(const float* pf)
{
    auto Channel = [](float f) -> uint32_t {
        if (!(f > 0.0f))
            return 0;
        if (f >= 1.0f)
            return 255;
        return (uint32_t)(f * 255.0f + 0.5f);
    };
    return (Channel(pf[0]) << 16) | (Channel(pf[1]) << 8) | Channel(pf[2]);
}
