#include "standin/engine/KRaster.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <math.h>
#include <string.h>

#include "standin/engine/KFont8x14.inc"

namespace
{

inline uint32_t Blend(uint32_t uDst, uint32_t uSrc, float fAlpha)
{
    uint32_t a = (uint32_t)(fAlpha * 256.0f);
    if (a >= 256)
        return uSrc;
    uint32_t rb = (((uSrc & 0xFF00FF) * a) + ((uDst & 0xFF00FF) * (256 - a))) >> 8;
    uint32_t g  = (((uSrc & 0x00FF00) * a) + ((uDst & 0x00FF00) * (256 - a))) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

void KRECT::Union(const KRECT& Other)
{
    if (Other.IsEmpty())
        return;
    if (IsEmpty())
    {
        *this = Other;
        return;
    }
    nLeft   = std::min(nLeft, Other.nLeft);
    nTop    = std::min(nTop, Other.nTop);
    nRight  = std::max(nRight, Other.nRight);
    nBottom = std::max(nBottom, Other.nBottom);
}

void KFrame::SetScissor(const KRECT& Rect)
{
    m_Scissor.nLeft   = std::max(Rect.nLeft, 0);
    m_Scissor.nTop    = std::max(Rect.nTop, 0);
    m_Scissor.nRight  = std::min(Rect.nRight, m_nWidth);
    m_Scissor.nBottom = std::min(Rect.nBottom, m_nHeight);
}

void KFrame::SaveBackground()
{
    size_t uCount = (size_t)m_nWidth * m_nHeight;
    m_aBackPixels.assign(m_pPixels, m_pPixels + uCount);
    m_aBackDepth.assign(m_aDepth.begin(), m_aDepth.begin() + uCount);
    m_bBackground = true;
}

namespace
{
// Rows copied in the engine's own code: the C library of Wine's msvcrt copies
// a partial frame's rows several times slower than SSE2 does.
template <typename T>
void CopyRow(T* __restrict pTo, const T* __restrict pFrom, int nCount)
{
    static_assert(sizeof(T) == 4, "pixels and depths");
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= nCount; i += 4)
        _mm_storeu_si128((__m128i*)(pTo + i), _mm_loadu_si128((const __m128i*)(pFrom + i)));
#endif
    for (; i < nCount; ++i)
        pTo[i] = pFrom[i];
}
}  // namespace

bool KFrame::RestoreBackground()
{
    if (!m_bBackground || m_aBackPixels.size() != (size_t)m_nWidth * m_nHeight)
        return false;
    int nCount = m_Scissor.nRight - m_Scissor.nLeft;
    for (int y = m_Scissor.nTop; y < m_Scissor.nBottom && nCount > 0; ++y)
    {
        size_t i = (size_t)y * m_nWidth + m_Scissor.nLeft;
        CopyRow(m_pPixels + i, &m_aBackPixels[i], nCount);
        CopyRow(&m_aDepth[i], &m_aBackDepth[i], nCount);
    }
    return true;
}

void KFrame::BeginBounds(bool bMeasureOnly)
{
    m_bTrack       = true;
    m_bMeasureOnly = bMeasureOnly;
    m_Bounds       = KRECT{0, 0, 0, 0};
}

KRECT KFrame::EndBounds()
{
    m_bTrack       = false;
    m_bMeasureOnly = false;
    return m_Bounds;
}

void KFrame::AddBounds(const KRECT& Rect)
{
    if (!m_bTrack)
        return;
    KRECT Clamped = {std::max(Rect.nLeft, 0), std::max(Rect.nTop, 0), std::min(Rect.nRight, m_nWidth), std::min(Rect.nBottom, m_nHeight)};
    m_Bounds.Union(Clamped);
}

void KFrame::Resize(int nWidth, int nHeight, uint32_t* pPixels)
{
    m_nWidth  = std::max(nWidth, 0);
    m_nHeight = std::max(nHeight, 0);
    size_t uCount = (size_t)m_nWidth * (size_t)m_nHeight;
    if (pPixels)
    {
        m_aOwnPixels.clear();
        m_pPixels = pPixels;
    }
    else
    {
        m_aOwnPixels.resize(uCount);
        m_pPixels = m_aOwnPixels.data();
    }
    // the depth buffer keeps its memory from frame to frame; ClearGradient clears it
    if (m_aDepth.size() != uCount)
        m_bBackground = false;
    m_aDepth.resize(uCount, 1.0f);
    m_Scissor = Whole();
}

void KFrame::ClearGradient(const float* pfTop, const float* pfBottom)
{
    for (int y = m_Scissor.nTop; y < m_Scissor.nBottom; ++y)
    {
        float t = m_nHeight > 1 ? (float)y / (float)(m_nHeight - 1) : 0.0f;
        float af[3];
        for (int i = 0; i < 3; ++i)
            af[i] = pfTop[i] + (pfBottom[i] - pfTop[i]) * t;
        uint32_t  uColor = KPackColor(af);
        uint32_t* pRow   = m_pPixels + (size_t)y * m_nWidth;
        float*    pDepth = m_aDepth.data() + (size_t)y * m_nWidth;
        std::fill(pRow + m_Scissor.nLeft, pRow + m_Scissor.nRight, uColor);
        std::fill(pDepth + m_Scissor.nLeft, pDepth + m_Scissor.nRight, 1.0f);
    }
}

void KFrame::DrawTriangle(const float afClip[3][4], const float* pfColor, float fAlpha)
{
    if (m_nWidth <= 0 || m_nHeight <= 0 || !(fAlpha > 0.0f))
        return;

    // clip at the near plane (z >= 0): a triangle becomes up to a quad
    float afPoly[4][4];
    int   nCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        const float* a = afClip[i];
        const float* b = afClip[(i + 1) % 3];
        bool bA = a[2] >= 0.0f;
        bool bB = b[2] >= 0.0f;
        if (bA)
            memcpy(afPoly[nCount++], a, sizeof(float) * 4);
        if (bA != bB)
        {
            float t = a[2] / (a[2] - b[2]);
            for (int k = 0; k < 4; ++k)
                afPoly[nCount][k] = a[k] + (b[k] - a[k]) * t;
            ++nCount;
        }
    }
    if (nCount < 3)
        return;

    float afScreen[4][3];
    for (int i = 0; i < nCount; ++i)
    {
        float w = afPoly[i][3];
        if (!(w > 1e-6f))
            return;
        float fInvW = 1.0f / w;
        afScreen[i][0] = (afPoly[i][0] * fInvW + 1.0f) * 0.5f * (float)m_nWidth;
        afScreen[i][1] = (1.0f - afPoly[i][1] * fInvW) * 0.5f * (float)m_nHeight;
        afScreen[i][2] = afPoly[i][2] * fInvW;
    }
    uint32_t uColor = KPackColor(pfColor);
    for (int i = 1; i + 1 < nCount; ++i)
    {
        const float afTri[3][3] = {
            {afScreen[0][0], afScreen[0][1], afScreen[0][2]},
            {afScreen[i][0], afScreen[i][1], afScreen[i][2]},
            {afScreen[i + 1][0], afScreen[i + 1][1], afScreen[i + 1][2]},
        };
        RasterTriangle(afTri, uColor, fAlpha);
    }
}

namespace
{
// a pixel centre this close to an edge shared by two triangles is drawn by
// both: the two compute the edge with different roundings, and neither could
// leave a hole through a closed surface
const float s_fEdgeSlack = 1.0e-3f;

// floor and ceil of a float an int holds, without a library call each
inline int FloorInt(float f)
{
    int n = (int)f;
    return n - ((float)n > f);
}
inline int CeilInt(float f)
{
    int n = (int)f;
    return n + ((float)n < f);
}
}  // namespace

void KFrame::RasterTriangle(const float v[3][3], uint32_t uColor, float fAlpha)
{
    float fArea = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[1][1] - v[0][1]) * (v[2][0] - v[0][0]);
    if (!(fabsf(fArea) > 1e-8f))
        return;
    // guard against coordinates no int holds (a vertex just past the near plane)
    const float fLimit = 1.0e6f;
    for (int i = 0; i < 3; ++i)
        if (!(fabsf(v[i][0]) < fLimit && fabsf(v[i][1]) < fLimit))
            return;

    int nMinX = std::max(m_Scissor.nLeft, FloorInt(std::min({v[0][0], v[1][0], v[2][0]})));
    int nMaxX = std::min(m_Scissor.nRight - 1, CeilInt(std::max({v[0][0], v[1][0], v[2][0]})));
    int nMinY = std::max(m_Scissor.nTop, FloorInt(std::min({v[0][1], v[1][1], v[2][1]})));
    int nMaxY = std::min(m_Scissor.nBottom - 1, CeilInt(std::max({v[0][1], v[1][1], v[2][1]})));
    if (nMinX > nMaxX || nMinY > nMaxY)
        return;

    float fInvArea = 1.0f / fArea;
    // edge i is opposite vertex i; its function is positive inside for fArea > 0
    float afA[3], afB[3], afC[3];
    for (int i = 0; i < 3; ++i)
    {
        const float* p = v[(i + 1) % 3];
        const float* q = v[(i + 2) % 3];
        afA[i] = (p[1] - q[1]) * fInvArea;
        afB[i] = (q[0] - p[0]) * fInvArea;
        afC[i] = (p[0] * q[1] - q[0] * p[1]) * fInvArea;
    }
    // depth is a plane in screen space
    const float fZx = afA[0] * v[0][2] + afA[1] * v[1][2] + afA[2] * v[2][2];
    const float fZy = afB[0] * v[0][2] + afB[1] * v[1][2] + afB[2] * v[2][2];
    const float fZ0 = afC[0] * v[0][2] + afC[1] * v[1][2] + afC[2] * v[2][2];
    const bool  bOpaque = fAlpha >= 0.999f;
    // per edge: the reciprocal of its x slope, so a row's span costs no division
    float afInvA[3];
    for (int i = 0; i < 3; ++i)
        afInvA[i] = afA[i] != 0.0f ? 1.0f / afA[i] : 0.0f;
    const float fMinX = (float)nMinX, fMaxX = (float)nMaxX;
    for (int y = nMinY; y <= nMaxY; ++y)
    {
        // the row's span: the pixel centres where all three edge functions are >= 0
        float fy    = (float)y + 0.5f;
        float fLeft = fMinX, fRight = fMaxX;
        bool  bEmpty = false;
        for (int i = 0; i < 3; ++i)
        {
            float fRow = afB[i] * fy + afC[i];
            if (afA[i] > 0.0f)
                fLeft = std::max(fLeft, -fRow * afInvA[i] - 0.5f - s_fEdgeSlack);
            else if (afA[i] < 0.0f)
                fRight = std::min(fRight, -fRow * afInvA[i] - 0.5f + s_fEdgeSlack);
            else if (fRow < 0.0f)
                bEmpty = true;
        }
        if (bEmpty || !(fLeft <= fRight))
            continue;
        // both ends lie in the bounding box now, so the int conversions cannot overflow
        int nLeft  = (int)fLeft;
        nLeft += (float)nLeft < fLeft;      // ceiling
        int nRight = (int)fRight;           // floor (fRight >= 0)
        if (nLeft > nRight)
            continue;
        size_t uRow = (size_t)y * m_nWidth;
        float     z0      = fZx * ((float)nLeft + 0.5f) + fZy * fy + fZ0;
        float* __restrict    pfDepth = &m_aDepth[uRow + nLeft];
        uint32_t* __restrict puPixel = m_pPixels + uRow + nLeft;
        int       nCount  = nRight - nLeft + 1;
        if (bOpaque)
        {
            // branch-free, so the compiler can do several pixels at once
            for (int i = 0; i < nCount; ++i)
            {
                float z     = z0 + fZx * (float)i;
                bool  bPass = z < pfDepth[i];
                pfDepth[i]  = bPass ? z : pfDepth[i];
                puPixel[i]  = bPass ? uColor : puPixel[i];
            }
        }
        else
        {
            for (int i = 0; i < nCount; ++i)
                if (z0 + fZx * (float)i < pfDepth[i])
                    puPixel[i] = Blend(puPixel[i], uColor, fAlpha);
        }
    }
}

void KFrame::FillRect(int nLeft, int nTop, int nRight, int nBottom, uint32_t uColor, float fAlpha)
{
    AddBounds(KRECT{nLeft, nTop, nRight, nBottom});
    if (m_bMeasureOnly)
        return;
    nLeft   = std::max(nLeft, m_Scissor.nLeft);
    nTop    = std::max(nTop, m_Scissor.nTop);
    nRight  = std::min(nRight, m_Scissor.nRight);
    nBottom = std::min(nBottom, m_Scissor.nBottom);
    if (!(fAlpha > 0.0f))
        return;
    for (int y = nTop; y < nBottom; ++y)
        for (int x = nLeft; x < nRight; ++x)
        {
            uint32_t& uPixel = m_pPixels[(size_t)y * m_nWidth + x];
            uPixel = Blend(uPixel, uColor, fAlpha);
        }
}

int KFrame::MeasureText(const char* pcszText)
{
    int nWidth = 0;
    for (const unsigned char* p = (const unsigned char*)pcszText; p && *p; ++p)
    {
        if (*p >= 0x80)
        {
            nWidth += 16;
            if (p[1])
                ++p;
        }
        else
        {
            nWidth += 8;
        }
    }
    return nWidth;
}

void KFrame::DrawCaptionText(int nLeft, int nTop, const char* pcszText, uint32_t uColor, float fAlpha)
{
    int x = nLeft;
    for (const unsigned char* p = (const unsigned char*)pcszText; p && *p; ++p)
    {
        if (*p >= 0x80)
        {
            FillRect(x + 1, nTop, x + 15, nTop + s_nTextHeight, uColor, fAlpha);
            x += 16;
            if (p[1])
                ++p;
            continue;
        }
        if (*p >= 32 && *p < 127)
        {
            const unsigned char* pGlyph = s_abyFont8x14[*p - 32];
            for (int r = 0; r < 14; ++r)
                for (int c = 0; c < 8; ++c)
                    if (pGlyph[r] & (0x80 >> c))
                        FillRect(x + c, nTop + r, x + c + 1, nTop + r + 1, uColor, fAlpha);
        }
        x += 8;
    }
}
