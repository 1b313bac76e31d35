#include "standin/engine/KRaster.h"

#include <algorithm>
#include <limits.h>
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
    ForgetDrawn();
}

namespace
{
// Rows copied in the engine's own code: the C library of Wine's msvcrt copies
// a partial frame's short rows several times slower than SSE2 does, so GCC
// must not turn the loop back into a call of memcpy.
#if defined(__GNUC__) && !defined(__clang__)
#define QV3D_OWN_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define QV3D_OWN_LOOP
#endif
template <typename T>
QV3D_OWN_LOOP void CopyRow(T* __restrict pTo, const T* __restrict pFrom, int nCount)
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

void KFrame::ForgetDrawn()
{
    for (int y = m_nDrawnTop; y < m_nDrawnBottom; ++y)
    {
        m_aDrawnLeft[y]  = INT_MAX;
        m_aDrawnRight[y] = INT_MIN;
    }
    m_nDrawnTop    = m_nHeight;
    m_nDrawnBottom = 0;
}

KRECT KFrame::DrawnBounds() const
{
    KRECT Rect = {0, 0, 0, 0};
    for (int y = m_nDrawnTop; y < m_nDrawnBottom; ++y)
        if (m_aDrawnLeft[y] < m_aDrawnRight[y])
            Rect.Union(KRECT{m_aDrawnLeft[y], y, m_aDrawnRight[y], y + 1});
    return Rect;
}

bool KFrame::HasBackground() const { return m_bBackground && m_aBackPixels.size() == (size_t)m_nWidth * m_nHeight; }

void KFrame::RestoreSpan(int y, int nLeft, int nRight)
{
    if (nLeft >= nRight)
        return;
    size_t i = (size_t)y * m_nWidth + nLeft;
    CopyRow(m_pPixels + i, &m_aBackPixels[i], nRight - nLeft);
    CopyRow(&m_aDepth[i], &m_aBackDepth[i], nRight - nLeft);
}

bool KFrame::RestoreBackground()
{
    if (!HasBackground())
        return false;
    for (int y = m_nDrawnTop; y < m_nDrawnBottom; ++y)
        RestoreSpan(y, m_aDrawnLeft[y], m_aDrawnRight[y]);
    ForgetDrawn();
    return true;
}

bool KFrame::RestoreRect(const KRECT& Rect)
{
    if (!HasBackground())
        return false;
    int nLeft = std::max(Rect.nLeft, 0), nRight = std::min(Rect.nRight, m_nWidth);
    for (int y = std::max(Rect.nTop, 0); y < std::min(Rect.nBottom, m_nHeight); ++y)
        RestoreSpan(y, nLeft, nRight);
    return true;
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
    if (m_aDrawnLeft.size() != (size_t)m_nHeight)
    {
        m_aDrawnLeft.assign(m_nHeight, INT_MAX);
        m_aDrawnRight.assign(m_nHeight, INT_MIN);
        m_nDrawnTop    = m_nHeight;
        m_nDrawnBottom = 0;
    }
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

void KFrame::DrawProjected(const float afScreen[3][3], const float* pfColor, float fAlpha)
{
    if (m_nWidth <= 0 || m_nHeight <= 0 || !(fAlpha > 0.0f))
        return;
    RasterTriangle(afScreen, KPackColor(pfColor), fAlpha);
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
        if (!Project(afPoly[i], afScreen[i]))
            return;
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
// both, so no rounding (of a level edge against the rows' range, say) can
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

    // the rows whose pixel centres lie within the triangle's height
    const float fMinY = std::min({v[0][1], v[1][1], v[2][1]}), fMaxY = std::max({v[0][1], v[1][1], v[2][1]});
    int nMinX = std::max(m_Scissor.nLeft, FloorInt(std::min({v[0][0], v[1][0], v[2][0]})));
    int nMaxX = std::min(m_Scissor.nRight - 1, CeilInt(std::max({v[0][0], v[1][0], v[2][0]})));
    int nMinY = std::max(m_Scissor.nTop, CeilInt(fMinY - 0.5f - s_fEdgeSlack));
    int nMaxY = std::min(m_Scissor.nBottom - 1, FloorInt(fMaxY - 0.5f + s_fEdgeSlack));
    if (nMinX > nMaxX || nMinY > nMaxY)
        return;

    // Each slanted edge bounds the rows' spans from the left or from the
    // right: x(y) = x0 + (y - y0) * dx/dy. An edge is always computed from
    // its upper end, so two triangles that share it find the same x on
    // every row. Unused places hold a bound that never wins.
    float afLeft[2][3]  = {{-fLimit, 0, 0}, {-fLimit, 0, 0}};
    float afRight[2][3] = {{fLimit, 0, 0}, {fLimit, 0, 0}};
    int   nLeftEdges = 0, nRightEdges = 0;
    for (int i = 0; i < 3; ++i)
    {
        const float* p = v[(i + 1) % 3];
        const float* q = v[(i + 2) % 3];
        if (fabsf(p[1] - q[1]) < 1.0e-4f)
            continue;   // a level edge: the rows' range holds it
        // edge i is opposite vertex i; the triangle lies on the side of that vertex
        bool bLeft = ((p[1] - q[1]) > 0.0f) == (fArea > 0.0f);
        if (q[1] < p[1] || (q[1] == p[1] && q[0] < p[0]))
            std::swap(p, q);
        float* pfEdge = bLeft ? (nLeftEdges < 2 ? afLeft[nLeftEdges++] : nullptr)
                              : (nRightEdges < 2 ? afRight[nRightEdges++] : nullptr);
        if (!pfEdge)
            return;   // cannot happen for a triangle with area
        pfEdge[0] = p[0];
        pfEdge[1] = p[1];
        pfEdge[2] = (q[0] - p[0]) / (q[1] - p[1]);
    }

    // depth is a plane in screen space: z = fZx * x + fZy * y + fZ0
    const float fInvArea = 1.0f / fArea;
    const float fDx1 = v[1][0] - v[0][0], fDy1 = v[1][1] - v[0][1], fDz1 = v[1][2] - v[0][2];
    const float fDx2 = v[2][0] - v[0][0], fDy2 = v[2][1] - v[0][1], fDz2 = v[2][2] - v[0][2];
    const float fZx = (fDz1 * fDy2 - fDz2 * fDy1) * fInvArea;
    const float fZy = (fDz2 * fDx1 - fDz1 * fDx2) * fInvArea;
    const float fZ0 = v[0][2] - fZx * v[0][0] - fZy * v[0][1];
    const bool  bOpaque = fAlpha >= 0.999f;
    const float  fMinX = (float)nMinX, fMaxX = (float)nMaxX;
    const size_t uPixels = (size_t)m_nWidth * m_nHeight;
    // the rows' spans four rows at a time: the pixel centres on the inner side
    // of every edge (the same sums, in the same order, as one row at a time)
    int  anLeft[4], anRight[4];
    auto Spans = [&](int y0) {
#ifdef __SSE2__
        const __m128 vHalf = _mm_set1_ps(0.5f), vSlack = _mm_set1_ps(s_fEdgeSlack);
        __m128 fy = _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(y0), _mm_setr_epi32(0, 1, 2, 3))), vHalf);
        auto Edge = [&](const float* pfEdge) {
            return _mm_add_ps(_mm_set1_ps(pfEdge[0]), _mm_mul_ps(_mm_sub_ps(fy, _mm_set1_ps(pfEdge[1])), _mm_set1_ps(pfEdge[2])));
        };
        __m128 fLeft  = _mm_max_ps(_mm_sub_ps(_mm_sub_ps(_mm_max_ps(Edge(afLeft[0]), Edge(afLeft[1])), vHalf), vSlack), _mm_set1_ps(fMinX));
        __m128 fRight = _mm_min_ps(_mm_add_ps(_mm_sub_ps(_mm_min_ps(Edge(afRight[0]), Edge(afRight[1])), vHalf), vSlack), _mm_set1_ps(fMaxX));
        // a row whose span is empty may hold ends no int holds: it gets an empty span
        __m128  bRow   = _mm_cmple_ps(fLeft, fRight);
        fLeft  = _mm_and_ps(bRow, fLeft);
        fRight = _mm_or_ps(_mm_and_ps(bRow, fRight), _mm_andnot_ps(bRow, _mm_set1_ps(-1.0f)));
        // both ends are >= 0 now: truncation is the floor, plus one where that fell short is the ceiling
        __m128i nLeft  = _mm_cvttps_epi32(fLeft);
        nLeft = _mm_sub_epi32(nLeft, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(nLeft), fLeft)));
        __m128i nRight = _mm_cvttps_epi32(fRight);
        _mm_storeu_si128((__m128i*)anLeft, nLeft);
        _mm_storeu_si128((__m128i*)anRight, _mm_or_si128(_mm_and_si128(_mm_castps_si128(bRow), nRight),
                                                          _mm_andnot_si128(_mm_castps_si128(bRow), _mm_set1_epi32(-1))));
#else
        for (int k = 0; k < 4; ++k)
        {
            float fy     = (float)(y0 + k) + 0.5f;
            float fLeft  = std::max(fMinX, std::max(afLeft[0][0] + (fy - afLeft[0][1]) * afLeft[0][2],
                                                    afLeft[1][0] + (fy - afLeft[1][1]) * afLeft[1][2]) - 0.5f - s_fEdgeSlack);
            float fRight = std::min(fMaxX, std::min(afRight[0][0] + (fy - afRight[0][1]) * afRight[0][2],
                                                    afRight[1][0] + (fy - afRight[1][1]) * afRight[1][2]) - 0.5f + s_fEdgeSlack);
            anLeft[k] = 0, anRight[k] = -1;
            // both ends lie in the bounding box then, so the int conversions cannot overflow
            if (fLeft <= fRight)
                anLeft[k] = CeilInt(fLeft), anRight[k] = FloorInt(fRight);
        }
#endif
    };
    for (int y = nMinY; y <= nMaxY; ++y)
    {
        if ((y - nMinY) % 4 == 0)
            Spans(y);
        int nLeft  = anLeft[(y - nMinY) % 4];
        int nRight = anRight[(y - nMinY) % 4];
        if (nLeft > nRight)
            continue;
        float fy = (float)y + 0.5f;
        NoteDrawn(y, nLeft, nRight + 1);
        size_t uRow = (size_t)y * m_nWidth;
        float     z0      = fZx * ((float)nLeft + 0.5f) + fZy * fy + fZ0;
        float* __restrict    pfDepth = &m_aDepth[uRow + nLeft];
        uint32_t* __restrict puPixel = m_pPixels + uRow + nLeft;
        int       nCount  = nRight - nLeft + 1;
        int       i       = 0;
        if (bOpaque)
        {
#ifdef __SSE2__
            // four pixels at a time, the row's last group too: its pixels past
            // the span are read and written back as they were. Each depth is
            // z0 + fZx * i exactly as the scalar loop computes it.
            const __m128  vZ0    = _mm_set1_ps(z0);
            const __m128  vZx    = _mm_set1_ps(fZx);
            const __m128i vColor = _mm_set1_epi32((int)uColor);
            const __m128i vLane  = _mm_setr_epi32(0, 1, 2, 3);
            // the frame's last pixels have no group of four after them
            int nGroups = uRow + nLeft + ((nCount + 3) & ~3) <= uPixels ? nCount : nCount & ~3;
            for (; i < nGroups; i += 4)
            {
                __m128i vIndex = _mm_add_epi32(_mm_set1_epi32(i), vLane);
                __m128  z      = _mm_add_ps(vZ0, _mm_mul_ps(vZx, _mm_cvtepi32_ps(vIndex)));
                __m128  d      = _mm_loadu_ps(pfDepth + i);
                __m128  bIn    = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(nCount), vIndex));
                __m128  bPass  = _mm_and_ps(_mm_cmplt_ps(z, d), bIn);
                __m128i m      = _mm_castps_si128(bPass);
                _mm_storeu_ps(pfDepth + i, _mm_or_ps(_mm_and_ps(bPass, z), _mm_andnot_ps(bPass, d)));
                __m128i p = _mm_loadu_si128((const __m128i*)(puPixel + i));
                _mm_storeu_si128((__m128i*)(puPixel + i), _mm_or_si128(_mm_and_si128(m, vColor), _mm_andnot_si128(m, p)));
            }
#endif
            for (; i < nCount; ++i)
            {
                float z = z0 + fZx * (float)i;
                if (z < pfDepth[i])
                {
                    pfDepth[i] = z;
                    puPixel[i] = uColor;
                }
            }
        }
        else
        {
            for (; i < nCount; ++i)
                if (z0 + fZx * (float)i < pfDepth[i])
                    puPixel[i] = Blend(puPixel[i], uColor, fAlpha);
        }
    }
}

void KFrame::FillRect(int nLeft, int nTop, int nRight, int nBottom, uint32_t uColor, float fAlpha)
{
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
