/*
 * Turns the text of mesh, effect, animation and map files into the engine's data structures, and
 * samples an animation track at a given time. The parsers share one loop: KLineReader splits a
 * line into words, the first word selects a branch, and the branch checks its values before the
 * parse goes on. A failure returns FALSE with a message and leaves the output partly filled, so
 * callers must discard it. Mesh and animation coordinates are mirrored into the left-handed space
 * while being read; map values are taken as written. A mesh is completed only after its last line,
 * in a fixed order: bones of triangles and sockets, bounds, shared points, closed surfaces.
 */
#include "standin/engine/KEngineFormats.h"
#include "standin/engine/KEngineMath.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

using namespace qv3d;

namespace
{

// Limits that keep a hostile file from exhausting memory.
const size_t KMAX_VERTICES  = 1000000;
// Counted after faces are split: a face of n corners costs n - 2, so one with 64 corners uses up
// 62.
const size_t KMAX_TRIANGLES = 1000000;
// In a mesh the root counts too, which leaves 255 bones for the file to declare. In an animation
// the same limit applies to the number of tracks.
const size_t KMAX_BONES     = 256;
const size_t KMAX_SOCKETS   = 256;
const size_t KMAX_TINTS     = 1024;
// Counts the keys of the whole file, not those of one track.
const size_t KMAX_KEYS      = 200000;
// Also the size of the index array on the stack in KParseMesh, so the corner count must be checked
// before that array is filled.
const size_t KMAX_POLYGON   = 64;
// Applies to every number read through Float, colours and sizes included. It keeps later products
// finite: three factors of 1e7 make 1e21, far below the float limit of about 3.4e38.
const float  KMAX_COORD     = 1.0e7f;

// Splits the file into lines and each line into whitespace-separated words;
// a '#' starts a comment unless the line starts with "#@" (a directive).
class KLineReader
{
public:
    // The bytes are not copied, so the buffer must outlive the reader. Null data is treated as
    // empty, and the first Next returns FALSE.
    KLineReader(const char* pcData, size_t uSize) : m_pcData(pcData), m_uSize(pcData ? uSize : 0) {}

    // Returns FALSE only at the end of the data. A blank or comment line returns TRUE with no
    // words, so callers must test Count before asking for Word(0).
    BOOL Next()
    {
        m_aWord.clear();
        if (m_uPos >= m_uSize)
            return FALSE;
        // Blank and comment lines are counted as well, so the number in an error message matches a
        // text editor.
        ++m_nLine;
        size_t uEnd = m_uPos;
        while (uEnd < m_uSize && m_pcData[uEnd] != '\n')
            ++uEnd;
        m_strLine.assign(m_pcData + m_uPos, uEnd - m_uPos);
        // After a last line without a newline this is one past the size, which is why the test at
        // the top uses >= and not ==.
        m_uPos = uEnd + 1;

        size_t uStart = 0;
        while (uStart < m_strLine.size() && IsSpace(m_strLine[uStart]))
            ++uStart;
        // On a blank line uStart equals the line's size. compare accepts that position and finds
        // an empty string, which is no directive.
        BOOL bDirective = m_strLine.compare(uStart, 2, "#@") == 0;
        if (bDirective)
            uStart += 1;   // the word starts at '@'
        size_t i = uStart;
        while (i < m_strLine.size())
        {
            while (i < m_strLine.size() && IsSpace(m_strLine[i]))
                ++i;
            if (i >= m_strLine.size() || (m_strLine[i] == '#'))
                break;
            size_t uWord = i;
            // A '#' ends a word even without a space before it: "v 1 2 3#tip" gives the words v,
            // 1, 2 and 3.
            while (i < m_strLine.size() && !IsSpace(m_strLine[i]) && m_strLine[i] != '#')
                ++i;
            m_aWord.push_back(m_strLine.substr(uWord, i - uWord));
        }
        return TRUE;
    }

    size_t             Count() const { return m_aWord.size(); }
    // Does not check the index, so i must be below Count. The reference is good until the next
    // call of Next, which clears the words.
    const std::string& Word(size_t i) const { return m_aWord[i]; }
    int                Line() const { return m_nLine; }

    // The whole word must be one number. "1.5x", "nan" and "1e8" are refused, the last for
    // exceeding KMAX_COORD, and the target is left untouched on failure.
    BOOL Float(size_t i, float* pfValue) const
    {
        if (i >= m_aWord.size())
            return FALSE;
        const char* pcsz = m_aWord[i].c_str();
        char*       pszEnd = NULL;
        float       f = strtof(pcsz, &pszEnd);
        if (pszEnd == pcsz || *pszEnd != '\0' || !isfinite(f) || fabsf(f) > KMAX_COORD)
            return FALSE;
        *pfValue = f;
        return TRUE;
    }

    // A number too large for a long comes back from strtol as the largest long, so the range test
    // refuses it as long as lMax is smaller. The bounds must also fit an int because of the cast.
    BOOL Int(size_t i, long lMin, long lMax, int* pnValue) const
    {
        if (i >= m_aWord.size())
            return FALSE;
        const char* pcsz = m_aWord[i].c_str();
        char*       pszEnd = NULL;
        long        l = strtol(pcsz, &pszEnd, 10);
        if (pszEnd == pcsz || *pszEnd != '\0' || l < lMin || l > lMax)
            return FALSE;
        *pnValue = (int)l;
        return TRUE;
    }

    // Stops at the first bad or absent word. The values before it have already been written, so on
    // FALSE the array is partly changed.
    BOOL Floats(size_t uFirst, size_t uCount, float* pfValues) const
    {
        for (size_t i = 0; i < uCount; ++i)
            if (!Float(uFirst + i, &pfValues[i]))
                return FALSE;
        return TRUE;
    }

    // Returns FALSE in every case so that a parser can report and leave in one statement.
    // pstrError may be null, and a message too long for the buffer is cut off.
    BOOL Fail(std::string* pstrError, const char* pcszWhat) const
    {
        if (pstrError)
        {
            char szBuffer[160];
            snprintf(szBuffer, sizeof(szBuffer), "line %d: %s", m_nLine, pcszWhat);
            *pstrError = szBuffer;
        }
        return FALSE;
    }

private:
    // Counting '\r' as space lets files with CRLF line ends parse the same. Bytes outside ASCII
    // are not space and stay part of a name.
    static BOOL IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

    const char*              m_pcData;
    size_t                   m_uSize;
    size_t                   m_uPos  = 0;
    int                      m_nLine = 0;
    std::string              m_strLine;
    std::vector<std::string> m_aWord;
};

BOOL IsUnitColor(const float* pf, size_t uCount)
{
    // The test is written as a negated "inside the range" so that a NaN, for which both
    // comparisons are false, would fail as well.
    for (size_t i = 0; i < uCount; ++i)
        if (!(pf[i] >= 0.0f && pf[i] <= 1.0f))
            return FALSE;
    return TRUE;
}

// OBJ files are right-handed; the engine is left-handed: z is negated.
QV3DVECTOR FromFile(const float* pf) { return Vec(pf[0], pf[1], -pf[2]); }

// Marks the triangles that lie on closed surfaces: the triangles of a bone
// that share edges form a surface, and it is closed when each of its edges
// a->b is met as often as b->a (an open one, a shell of hair, shows its inside).
// the triangles' corners as points: corners at the same place on the same bone are one
void IndexPoints(KMeshData* pMesh)
{
    // Coordinates are matched exactly, without a tolerance. The ordering a map needs holds because
    // Float lets only finite numbers through.
    std::map<std::tuple<int, float, float, float>, int> Points;
    pMesh->aPoint.clear();
    pMesh->anPointBone.clear();
    pMesh->fMinAlpha = 1.0f;
    for (KMESH_TRIANGLE& Triangle : pMesh->aTriangle)
        for (int i = 0; i < 3; ++i)
        {
            pMesh->fMinAlpha = std::min(pMesh->fMinAlpha, Triangle.afColor[3]);
            // A bone index outside the list falls back to the root, so entries of anPointBone can
            // be used as indexes into aBone, provided AddRoot has run.
            int nBone = Triangle.nBone >= 0 && (size_t)Triangle.nBone < pMesh->aBone.size() ? Triangle.nBone : 0;
            const QV3DVECTOR& v = Triangle.aVertex[i];
            // The bone is part of the key because corners that coincide at rest come apart when
            // their bones move differently.
            auto Key = std::make_tuple(nBone, v.x, v.y, v.z);
            auto it  = Points.find(Key);
            if (it == Points.end())
            {
                // The new index is the size of aPoint before the push below, so the insertion has
                // to come first.
                it = Points.insert(std::make_pair(Key, (int)pMesh->aPoint.size())).first;
                pMesh->aPoint.push_back(v);
                pMesh->anPointBone.push_back(nBone);
            }
            Triangle.anPoint[i] = it->second;
        }
}

// Needs the indexes set by IndexPoints, since edges are matched by point number. Sets nFacing to 1
// or -1 for a closed surface by the sign of its volume, and to 0 where no side can be told.
void MarkClosedSurfaces(KMeshData* pMesh)
{
    std::vector<KMESH_TRIANGLE>& aTriangle = pMesh->aTriangle;
    std::vector<int> anCorner(aTriangle.size() * 3);
    for (size_t t = 0; t < aTriangle.size(); ++t)
        for (int i = 0; i < 3; ++i)
            anCorner[t * 3 + i] = aTriangle[t].anPoint[i];
    // surfaces: triangles joined through their edges (a union-find over triangles)
    std::vector<size_t> auParent(aTriangle.size());
    for (size_t t = 0; t < auParent.size(); ++t)
        auParent[t] = t;
    auto Root = [&](size_t t) {
        // Each step also links a triangle to its grandparent, which shortens the chain for later
        // calls and keeps the search quick on large meshes.
        while (auParent[t] != t)
            t = auParent[t] = auParent[auParent[t]];
        return t;
    };
    // uTriangle is the first triangle that used the edge; later users are joined to it, which is
    // enough to link them all.
    struct KEDGE_USE
    {
        size_t uTriangle;
        int    nBalance;    // a->b counts +1, b->a -1, for a < b
    };
    std::map<std::pair<int, int>, KEDGE_USE> Edges;
    for (size_t t = 0; t < aTriangle.size(); ++t)
        for (int i = 0; i < 3; ++i)
        {
            int a = anCorner[t * 3 + i], b = anCorner[t * 3 + (i + 1) % 3];
            // Two corners at one point make an edge without length. It has no direction to balance
            // and would count as -1, opening the surface for no reason.
            if (a == b)
                continue;
            auto Key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it  = Edges.find(Key);
            if (it == Edges.end())
                it = Edges.insert(std::make_pair(Key, KEDGE_USE{t, 0})).first;
            else
                auParent[Root(t)] = Root(it->second.uTriangle);
            // If one triangle runs 3->7 and its neighbour 7->3, the sum is 0. An edge with a
            // single triangle ends at 1 or -1, and two triangles running the same way give 2 or
            // -2.
            it->second.nBalance += a < b ? 1 : -1;
        }
    // Filled only after all edges have been joined, because a root can change until then. One
    // unbalanced edge marks the whole surface open.
    std::vector<char> abOpen(aTriangle.size(), 0);
    for (const auto& Edge : Edges)
        if (Edge.second.nBalance != 0)
            abOpen[Root(Edge.second.uTriangle)] = 1;
    // the sign of a closed surface's volume tells which way its faces turn
    std::vector<double> adVolume(aTriangle.size(), 0.0);
    for (size_t t = 0; t < aTriangle.size(); ++t)
    {
        const QV3DVECTOR* v = aTriangle[t].aVertex;
        // This is six times the signed volume of the tetrahedron formed with the origin: (1,0,0),
        // (0,1,0), (0,0,1) gives 1 for a volume of 1/6. Over a closed surface the sum does not
        // depend on where the origin lies; over an open one it means nothing, hence abOpen.
        adVolume[Root(t)] += (double)Dot(v[0], Cross(v[1], v[2]));
    }
    for (size_t t = 0; t < aTriangle.size(); ++t)
    {
        size_t r = Root(t);
        // A closed surface without volume, such as a flat sheet with a front and a back, also gets
        // 0 since the sign cannot decide.
        aTriangle[t].nFacing = abOpen[r] || adVolume[r] == 0.0 ? 0 : adVolume[r] > 0.0 ? 1 : -1;
    }
}

// Run it after the triangles have their final bones, as the boxes per bone are collected by nBone.
void UpdateBounds(KMeshData* pMesh)
{
    // The boxes start inside out, with limits far beyond KMAX_COORD, so the first vertex replaces
    // both ends. A bone without triangles keeps a minimum above its maximum, which is how to
    // recognise an empty box.
    pMesh->aBoneMin.assign(pMesh->aBone.size(), Vec(1e30f, 1e30f, 1e30f));
    pMesh->aBoneMax.assign(pMesh->aBone.size(), Vec(-1e30f, -1e30f, -1e30f));
    for (const KMESH_TRIANGLE& Triangle : pMesh->aTriangle)
    {
        if (Triangle.nBone < 0 || (size_t)Triangle.nBone >= pMesh->aBone.size())
            continue;
        QV3DVECTOR& vMin = pMesh->aBoneMin[Triangle.nBone];
        QV3DVECTOR& vMax = pMesh->aBoneMax[Triangle.nBone];
        for (const QV3DVECTOR& v : Triangle.aVertex)
        {
            vMin = Vec(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
            vMax = Vec(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
        }
    }
    // Unlike the boxes per bone, the whole box is a single point at the origin when there are no
    // triangles, as for an effect without a shape.
    pMesh->vMin = Vec(0, 0, 0);
    pMesh->vMax = Vec(0, 0, 0);
    BOOL bFirst = TRUE;
    for (const KMESH_TRIANGLE& Triangle : pMesh->aTriangle)
    {
        for (const QV3DVECTOR& v : Triangle.aVertex)
        {
            // The first vertex sets both ends. Starting from the zeros instead would pull the
            // origin in: a mesh from x 10 to 20 would get 0 to 20.
            if (bFirst)
            {
                pMesh->vMin = pMesh->vMax = v;
                bFirst = FALSE;
                continue;
            }
            pMesh->vMin = Vec(std::min(pMesh->vMin.x, v.x), std::min(pMesh->vMin.y, v.y), std::min(pMesh->vMin.z, v.z));
            pMesh->vMax = Vec(std::max(pMesh->vMax.x, v.x), std::max(pMesh->vMax.y, v.y), std::max(pMesh->vMax.z, v.z));
        }
    }
}

// Must run before any other bone is added: index 0 is the fallback used for faces without a bone,
// and the parent index -1 belongs to the root.
void AddRoot(KMeshData* pMesh)
{
    KMESH_BONE Root;
    Root.strName = "root";
    Root.nParent = -1;
    Root.vPivot  = Vec(0, 0, 0);
    pMesh->aBone.push_back(Root);
}

void AddTriangle(KMeshData* pMesh, QV3DVECTOR a, QV3DVECTOR b, QV3DVECTOR c, const float* pfColor)
{
    KMESH_TRIANGLE Triangle;
    Triangle.aVertex[0] = a;
    Triangle.aVertex[1] = b;
    Triangle.aVertex[2] = c;
    // Copies the full colour with alpha, so pfColor must point to four floats.
    memcpy(Triangle.afColor, pfColor, sizeof(Triangle.afColor));
    Triangle.nBone = 0;
    pMesh->aTriangle.push_back(Triangle);
}

// The effect's shape, in the effect's own space (centred on the origin).
void BuildShape(KEffectData* pEffect)
{
    // The mesh must already have its root bone, since the bounds and points collected at the end
    // refer to it.
    KMeshData* pMesh = &pEffect->Mesh;
    const float* pfColor = pEffect->afColor;
    const float  r = pEffect->fSize;
    const float  fPi = 3.14159265f;
    switch (pEffect->nShape)
    {
    // A flat band in the plane y = 0 made of 24 pieces with two triangles each. The inner edge
    // lies at three quarters of the size, so size 10 gives a band from 7.5 to 10.
    case KEFFECT_SHAPE_RING:
        for (int i = 0; i < 24; ++i)
        {
            float a0 = 2 * fPi * i / 24, a1 = 2 * fPi * (i + 1) / 24;
            QV3DVECTOR o0 = Vec(cosf(a0) * r, 0, sinf(a0) * r), o1 = Vec(cosf(a1) * r, 0, sinf(a1) * r);
            QV3DVECTOR i0 = o0 * 0.75f, i1 = o1 * 0.75f;
            AddTriangle(pMesh, o0, o1, i1, pfColor);
            AddTriangle(pMesh, o0, i1, i0, pfColor);
        }
        break;
    // An octahedron: one point on each half axis, four faces meeting at the top point (index 2)
    // and four at the bottom one (index 3).
    case KEFFECT_SHAPE_STAR:
    {
        QV3DVECTOR aV[6] = {Vec(r, 0, 0), Vec(-r, 0, 0), Vec(0, r, 0), Vec(0, -r, 0), Vec(0, 0, r), Vec(0, 0, -r)};
        int aF[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0}, {0, 4, 3}, {4, 1, 3}, {1, 5, 3}, {5, 0, 3}};
        for (auto& f : aF)
            AddTriangle(pMesh, aV[f[0]], aV[f[1]], aV[f[2]], pfColor);
        break;
    }
    // Six bands from the top pole to the bottom one, twelve pieces around. In the bands at the
    // poles one triangle of each pair shrinks to practically no area, which is harmless for
    // drawing.
    case KEFFECT_SHAPE_SPHERE:
        for (int i = 0; i < 6; ++i)
        {
            for (int j = 0; j < 12; ++j)
            {
                // a counts down from the top pole and b goes around. For a = 3 the angle t is a
                // quarter turn, which is the equator: y is about 0 and the distance from the axis
                // is r.
                auto P = [&](int a, int b) {
                    float t = fPi * a / 6, p = 2 * fPi * b / 12;
                    return Vec(sinf(t) * cosf(p) * r, cosf(t) * r, sinf(t) * sinf(p) * r);
                };
                AddTriangle(pMesh, P(i, j), P(i + 1, j), P(i + 1, j + 1), pfColor);
                AddTriangle(pMesh, P(i, j), P(i + 1, j + 1), P(i, j + 1), pfColor);
            }
        }
        break;
    // No shape leaves the mesh without triangles; bounds and points are still set, to their empty
    // values.
    default:
        break;
    }
    UpdateBounds(pMesh);
    IndexPoints(pMesh);
}

// uFirst is the position of the table number, and exactly five words must follow from there. The
// entry is added only after all checks have passed. Repeated pairs are not refused and stay in
// file order.
BOOL ParseTint(const KLineReader& Reader, size_t uFirst, std::vector<KTINT>* paTint)
{
    KTINT Tint;
    if (paTint->size() >= KMAX_TINTS)
        return FALSE;
    if (!Reader.Int(uFirst, 0, 1000000, &Tint.nTable) || !Reader.Int(uFirst + 1, 0, 1000000, &Tint.nTint) ||
        !Reader.Floats(uFirst + 2, 3, Tint.afColor) || !IsUnitColor(Tint.afColor, 3) || Reader.Count() != uFirst + 5)
        return FALSE;
    paTint->push_back(Tint);
    return TRUE;
}

// "12", "12/3", "12//5", "12/3/5"; negative counts back from the last vertex.
BOOL ParseFaceIndex(const std::string& strWord, size_t uVertexCount, size_t* puIndex)
{
    const char* pcsz = strWord.c_str();
    char*       pszEnd = NULL;
    // Conversion stops at the first slash, so only the vertex number counts. With 12 vertices read
    // so far, "12/3/5" and "-1" both give index 11 and "-12" gives 0. A plain 0 is refused,
    // because OBJ numbering starts at 1.
    long        l = strtol(pcsz, &pszEnd, 10);
    if (pszEnd == pcsz || (*pszEnd != '\0' && *pszEnd != '/'))
        return FALSE;
    // the vertex count is at most a million, so the bounds fit a long and nothing is negated out of range
    if (l > 0 && l <= (long)uVertexCount)
        *puIndex = (size_t)l - 1;
    else if (l < 0 && l >= -(long)uVertexCount)
        *puIndex = uVertexCount - (size_t)(-l);
    else
        return FALSE;
    return TRUE;
}

}  // namespace

// No name means the root, while an unknown name gives -1. Callers that need to tell the two apart
// must test for a negative result and not for zero.
int KMeshData::FindBone(const char* pcszName) const
{
    if (!pcszName || !pcszName[0])
        return 0;
    for (size_t i = 0; i < aBone.size(); ++i)
        if (aBone[i].strName == pcszName)
            return (int)i;
    return -1;
}

// In contrast to FindBone there is no default here: a null name finds nothing.
int KMeshData::FindSocket(const char* pcszName) const
{
    if (!pcszName)
        return -1;
    for (size_t i = 0; i < aSocket.size(); ++i)
        if (aSocket[i].strName == pcszName)
            return (int)i;
    return -1;
}

BOOL KIsEffectFile(const char* pcData, size_t uSize)
{
    // Looks at the first four bytes only, so the word must stand at the very start of the file to
    // be recognised. Whether the rest is valid is left to KParseEffect.
    return pcData && uSize >= 4 && memcmp(pcData, "qvfx", 4) == 0;
}

BOOL KParseMesh(const char* pcData, size_t uSize, KMeshData* pMesh, std::string* pstrError)
{
    KLineReader              Reader(pcData, uSize);
    std::vector<QV3DVECTOR>  aVertex;
    std::vector<std::string> aGroup;            // group names, faces keep an index
    // Parallel to aTriangle: each triangle added in the "f" branch needs its push here. The group
    // is kept and not the bone, so a group may come before the bone it is named after.
    std::vector<int>         aTriangleGroup;
    std::vector<std::string> aSocketBone;
    // Applies to the faces that follow, until the next "#@color" line.
    float                    afColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    int                      nGroup = -1;

    *pMesh = KMeshData();
    // Has to come before the first line, so that bones can name "root" as their parent. It also
    // means that a file cannot declare a bone of that name itself.
    AddRoot(pMesh);

    while (Reader.Next())
    {
        if (Reader.Count() == 0)
            continue;
        const std::string& strKey = Reader.Word(0);
        if (strKey == "v")
        {
            float af[3];
            // Up to three further words, such as a weight or a vertex colour, are allowed but
            // neither checked nor used.
            if (Reader.Count() < 4 || Reader.Count() > 7 || !Reader.Floats(1, 3, af))
                return Reader.Fail(pstrError, "a vertex needs three finite coordinates");
            if (aVertex.size() >= KMAX_VERTICES)
                return Reader.Fail(pstrError, "too many vertices");
            aVertex.push_back(FromFile(af));
        }
        else if (strKey == "vn" || strKey == "vt")
        {
            // normals and texture coordinates are read past: faces are shaded flat
            float af[3];
            // At most three numbers are checked: "vt 0.5 0.5" has two tested, and words beyond the
            // third are ignored.
            if (Reader.Count() < 3 || !Reader.Floats(1, Reader.Count() - 1 > 3 ? 3 : Reader.Count() - 1, af))
                return Reader.Fail(pstrError, "bad normal or texture coordinate");
        }
        else if (strKey == "f")
        {
            size_t auIndex[KMAX_POLYGON];
            size_t uCorners = Reader.Count() - 1;
            if (uCorners < 3 || uCorners > KMAX_POLYGON)
                return Reader.Fail(pstrError, "a face needs 3 to 64 corners");
            for (size_t i = 0; i < uCorners; ++i)
                if (!ParseFaceIndex(Reader.Word(i + 1), aVertex.size(), &auIndex[i]))
                    return Reader.Fail(pstrError, "a face names a vertex that does not exist");
            // uCorners is at least 3 here, so the subtraction cannot wrap. A quad adds two
            // triangles.
            if (pMesh->aTriangle.size() + uCorners - 2 > KMAX_TRIANGLES)
                return Reader.Fail(pstrError, "too many triangles");
            // the winding is reversed together with z, so the faces keep their side
            for (size_t i = 1; i + 1 < uCorners; ++i)
            {
                // A fan around the first corner. A quad with corners 0 1 2 3 becomes (0, 2, 1) and
                // (0, 3, 2).
                AddTriangle(pMesh, aVertex[auIndex[0]], aVertex[auIndex[i + 1]], aVertex[auIndex[i]], afColor);
                aTriangleGroup.push_back(nGroup);
            }
        }
        else if (strKey == "g" || strKey == "o")
        {
            nGroup = -1;
            if (Reader.Count() >= 2)
            {
                // Returning to an earlier group name continues that group. Words after the first
                // name are ignored, and a line without a name puts the next faces on the root.
                auto it = std::find(aGroup.begin(), aGroup.end(), Reader.Word(1));
                if (it == aGroup.end())
                {
                    aGroup.push_back(Reader.Word(1));
                    // push_back may move the vector's storage, so the iterator must be taken anew.
                    it = aGroup.end() - 1;
                }
                nGroup = (int)(it - aGroup.begin());
            }
        }
        else if (strKey == "@bone")
        {
            KMESH_BONE Bone;
            float      af[3];
            if (Reader.Count() != 6 || !Reader.Floats(3, 3, af))
                return Reader.Fail(pstrError, "#@bone NAME PARENT x y z");
            if (pMesh->FindBone(Reader.Word(1).c_str()) >= 0)
                return Reader.Fail(pstrError, "a bone is declared twice");
            // Since the parent must already exist, its index is lower than the new bone's. One
            // pass over aBone from front to back therefore meets parents before their children,
            // and no cycle can form.
            Bone.nParent = pMesh->FindBone(Reader.Word(2).c_str());
            if (Bone.nParent < 0)
                return Reader.Fail(pstrError, "a bone's parent must be declared before it");
            if (pMesh->aBone.size() >= KMAX_BONES)
                return Reader.Fail(pstrError, "too many bones");
            Bone.strName = Reader.Word(1);
            Bone.vPivot  = FromFile(af);
            pMesh->aBone.push_back(Bone);
        }
        else if (strKey == "@socket")
        {
            KMESH_SOCKET Socket;
            float        af[3];
            if (Reader.Count() != 6 || !Reader.Floats(3, 3, af))
                return Reader.Fail(pstrError, "#@socket NAME BONE x y z");
            if (pMesh->FindSocket(Reader.Word(1).c_str()) >= 0)
                return Reader.Fail(pstrError, "a socket is declared twice");
            if (pMesh->aSocket.size() >= KMAX_SOCKETS)
                return Reader.Fail(pstrError, "too many sockets");
            Socket.strName   = Reader.Word(1);
            // Set for good after the last line, so a socket may name a bone declared further down.
            Socket.nBone     = 0;
            Socket.vPosition = FromFile(af);
            pMesh->aSocket.push_back(Socket);
            aSocketBone.push_back(Reader.Word(2));
        }
        else if (strKey == "@color")
        {
            if ((Reader.Count() != 4 && Reader.Count() != 5) || !Reader.Floats(1, Reader.Count() - 1, afColor) ||
                !IsUnitColor(afColor, Reader.Count() - 1))
                return Reader.Fail(pstrError, "#@color r g b [a], each 0..1");
            // Without this, the alpha of an earlier line would carry over: after "#@color 1 0 0
            // 0.5", the line "#@color 0 1 0" is opaque again.
            if (Reader.Count() == 4)
                afColor[3] = 1.0f;
        }
        else if (strKey == "@tint")
        {
            if (!ParseTint(Reader, 1, &pMesh->aTint))
                return Reader.Fail(pstrError, "#@tint TABLE TINT r g b");
        }
        else if (strKey == "mtllib" || strKey == "usemtl" || strKey == "s" || strKey == "l" || strKey == "p" ||
                 strKey[0] == '@')
        {
            // materials come from the effect file; smoothing, lines, points and
            // unknown directives are not drawn
        }
        else
        {
            return Reader.Fail(pstrError, "unknown statement");
        }
    }

    // faces follow the bone their group is named after, sockets the bone they name
    for (size_t i = 0; i < pMesh->aTriangle.size(); ++i)
    {
        // A group that is not named after a bone is normal, so its faces simply go to the root. A
        // socket with an unknown bone is an error instead.
        int nBone = aTriangleGroup[i] >= 0 ? pMesh->FindBone(aGroup[aTriangleGroup[i]].c_str()) : 0;
        pMesh->aTriangle[i].nBone = nBone > 0 ? nBone : 0;
    }
    for (size_t i = 0; i < pMesh->aSocket.size(); ++i)
    {
        int nBone = pMesh->FindBone(aSocketBone[i].c_str());
        if (nBone < 0)
        {
            if (pstrError)
                *pstrError = "socket " + pMesh->aSocket[i].strName + " names an unknown bone";
            return FALSE;
        }
        pMesh->aSocket[i].nBone = nBone;
    }
    if (pMesh->aTriangle.empty())
    {
        if (pstrError)
            *pstrError = "the mesh has no faces";
        return FALSE;
    }
    // The order matters: the bounds and the points both use the bones assigned above, and the
    // search for closed surfaces uses the points.
    UpdateBounds(pMesh);
    IndexPoints(pMesh);
    MarkClosedSurfaces(pMesh);
    return TRUE;
}

BOOL KParseEffect(const char* pcData, size_t uSize, KEffectData* pEffect, std::string* pstrError)
{
    KLineReader Reader(pcData, uSize);
    BOOL        bHeader = FALSE;

    *pEffect = KEffectData();
    // White and opaque: as a colour factor this changes nothing, so a file without a color line
    // leaves colours as they are.
    for (float& f : pEffect->afColor)
        f = 1.0f;
    pEffect->nShape  = KEFFECT_SHAPE_NONE;
    pEffect->fSize   = 10.0f;
    pEffect->fSpin   = 0.0f;
    pEffect->fPulse  = 0.0f;
    pEffect->nPeriod = 1000;

    while (Reader.Next())
    {
        if (Reader.Count() == 0)
            continue;
        const std::string& strKey = Reader.Word(0);
        if (!bHeader)
        {
            // The version is compared as text, so "01" or "1.0" is refused. Blank and comment
            // lines before the header are skipped above.
            if (strKey != "qvfx" || Reader.Count() != 2 || Reader.Word(1) != "1")
                return Reader.Fail(pstrError, "an effect file starts with \"qvfx 1\"");
            bHeader = TRUE;
        }
        else if (strKey == "color")
        {
            if ((Reader.Count() != 4 && Reader.Count() != 5) || !Reader.Floats(1, Reader.Count() - 1, pEffect->afColor) ||
                !IsUnitColor(pEffect->afColor, Reader.Count() - 1))
                return Reader.Fail(pstrError, "color r g b [a], each 0..1");
            if (Reader.Count() == 4)
                pEffect->afColor[3] = 1.0f;
        }
        else if (strKey == "tint")
        {
            if (!ParseTint(Reader, 1, &pEffect->aTint))
                return Reader.Fail(pstrError, "tint TABLE TINT r g b");
        }
        else if (strKey == "shape")
        {
            // The position in this list is stored as nShape and used in BuildShape's switch, so
            // the order must match the KEFFECT_SHAPE values.
            static const char* s_apcszShape[] = {"none", "ring", "star", "sphere"};
            int nShape = -1;
            for (int i = 0; i < 4; ++i)
                if (Reader.Count() == 3 && Reader.Word(1) == s_apcszShape[i])
                    nShape = i;
            // A wrong word count leaves nShape at -1 and fails here too. Even "none" needs a size
            // above zero.
            if (nShape < 0 || !Reader.Float(2, &pEffect->fSize) || !(pEffect->fSize > 0.0f && pEffect->fSize <= 100000.0f))
                return Reader.Fail(pstrError, "shape none|ring|star|sphere SIZE");
            pEffect->nShape = nShape;
        }
        else if (strKey == "spin")
        {
            if (Reader.Count() != 2 || !Reader.Float(1, &pEffect->fSpin))
                return Reader.Fail(pstrError, "spin DEGREES_PER_SECOND");
        }
        else if (strKey == "pulse")
        {
            if (Reader.Count() != 2 || !Reader.Float(1, &pEffect->fPulse) || !(pEffect->fPulse >= 0.0f && pEffect->fPulse <= 1.0f))
                return Reader.Fail(pstrError, "pulse AMOUNT, 0..1");
        }
        else if (strKey == "period")
        {
            // The lower bound of 1 makes the period usable as a divisor.
            if (Reader.Count() != 2 || !Reader.Int(1, 1, 3600000, &pEffect->nPeriod))
                return Reader.Fail(pstrError, "period MS, 1..3600000");
        }
        else
        {
            return Reader.Fail(pstrError, "unknown statement");
        }
    }
    if (!bHeader)
    {
        if (pstrError)
            *pstrError = "an effect file starts with \"qvfx 1\"";
        return FALSE;
    }
    // The shape is built only now because size and colour may follow the shape line or be set
    // again; the last values win.
    AddRoot(&pEffect->Mesh);
    BuildShape(pEffect);
    return TRUE;
}

// Tracks carry bone names and no indexes, so an animation is independent of the mesh it will be
// played on.
BOOL KParseAnimation(const char* pcData, size_t uSize, KAnimData* pAnim, std::string* pstrError)
{
    KLineReader Reader(pcData, uSize);
    BOOL        bHeader = FALSE;
    size_t      uKeys = 0;

    *pAnim = KAnimData();
    // Zero stands for "no length given" and is refused after the loop. A length line can come
    // before or after the keys.
    pAnim->nLength = 0;
    while (Reader.Next())
    {
        if (Reader.Count() == 0)
            continue;
        const std::string& strKey = Reader.Word(0);
        if (!bHeader)
        {
            if (strKey != "qvanim" || Reader.Count() != 2 || Reader.Word(1) != "1")
                return Reader.Fail(pstrError, "an animation file starts with \"qvanim 1\"");
            bHeader = TRUE;
        }
        else if (strKey == "length")
        {
            if (Reader.Count() != 2 || !Reader.Int(1, 1, 3600000, &pAnim->nLength))
                return Reader.Fail(pstrError, "length MS, 1..3600000");
        }
        else if (strKey == "key")
        {
            // key BONE TIME tx ty tz rx ry rz [scale], in the mesh file's right-handed space
            KANIM_KEY Key;
            float     af[6];
            if ((Reader.Count() != 9 && Reader.Count() != 10) || !Reader.Int(2, 0, 3600000, &Key.nTime) ||
                !Reader.Floats(3, 6, af))
                return Reader.Fail(pstrError, "key BONE TIME tx ty tz rx ry rz [scale]");
            Key.fScale = 1.0f;
            // The scale was set to 1 above, so a key of nine words skips this test. Zero is
            // refused because it would flatten the bone to a point.
            if (Reader.Count() == 10 && (!Reader.Float(9, &Key.fScale) || !(Key.fScale > 0.0f && Key.fScale <= 1000.0f)))
                return Reader.Fail(pstrError, "a key's scale is above 0 and at most 1000");
            if (++uKeys > KMAX_KEYS)
                return Reader.Fail(pstrError, "too many keys");
            Key.vTranslation = FromFile(af);
            // mirroring z turns rotations about x and y the other way
            Key.qRotation = QuatEulerDegrees(-af[3], -af[4], af[5]);
            KANIM_TRACK* pTrack = NULL;
            for (KANIM_TRACK& Track : pAnim->aTrack)
                if (Track.strBone == Reader.Word(1))
                    pTrack = &Track;
            if (!pTrack)
            {
                if (pAnim->aTrack.size() >= KMAX_BONES)
                    return Reader.Fail(pstrError, "too many bones");
                pAnim->aTrack.push_back(KANIM_TRACK());
                // Points into the vector and is used only for this key, since adding another track
                // may move the storage.
                pTrack = &pAnim->aTrack.back();
                pTrack->strBone = Reader.Word(1);
            }
            pTrack->aKey.push_back(Key);
        }
        else
        {
            return Reader.Fail(pstrError, "unknown statement");
        }
    }
    if (!bHeader || pAnim->nLength <= 0)
    {
        if (pstrError)
            *pstrError = bHeader ? "the animation has no length" : "an animation file starts with \"qvanim 1\"";
        return FALSE;
    }
    // Keys may stand in any order in the file, but KSampleTrack needs them sorted. The sort is
    // stable so that two keys at the same time keep their file order, which makes a jump: the
    // first holds up to that moment, the second from just after it.
    for (KANIM_TRACK& Track : pAnim->aTrack)
        std::stable_sort(Track.aKey.begin(), Track.aKey.end(),
                         [](const KANIM_KEY& a, const KANIM_KEY& b) { return a.nTime < b.nTime; });
    return TRUE;
}

void KDefaultMap(KMapData* pMap)
{
    // The values follow the order in which KMapData declares its fields, so moving or inserting a
    // field there means changing this list too.
    static const KMapData s_Default = {
        0.0f, 2000.0f, 0.0f, 0.0f, {{0.36f, 0.52f, 0.30f}, {0.32f, 0.47f, 0.27f}}, 100.0f,
        {{0.35f, 0.55f, 0.85f}, {0.75f, 0.85f, 0.95f}}, {0.0f, -1.0f, 0.0f}, {0.8f, 0.8f, 0.8f}, {0.35f, 0.35f, 0.35f},
    };
    *pMap = s_Default;
    // The vector has a length of about 1.233, so the stored direction is roughly (0.324, -0.811,
    // 0.487).
    pMap->vLightDirection = Normalize(Vec(0.4f, -1.0f, 0.6f));
}

BOOL KParseMap(const char* pcData, size_t uSize, KMapData* pMap, std::string* pstrError)
{
    KLineReader Reader(pcData, uSize);
    BOOL        bHeader = FALSE;

    // Starting from the defaults lets a map leave out statements: what it does not mention keeps
    // its default value.
    KDefaultMap(pMap);
    while (Reader.Next())
    {
        if (Reader.Count() == 0)
            continue;
        const std::string& strKey = Reader.Word(0);
        if (!bHeader)
        {
            if (strKey != "qvmap" || Reader.Count() != 2 || Reader.Word(1) != "1")
                return Reader.Fail(pstrError, "a map file starts with \"qvmap 1\"");
            bHeader = TRUE;
        }
        else if (strKey == "ground")
        {
            // ground Y CX CZ HALFSIZE TILE r g b r g b
            float af[11];
            if (Reader.Count() != 12 || !Reader.Floats(1, 11, af) || !(af[3] > 0.0f) || !(af[4] > 0.0f) ||
                !IsUnitColor(af + 5, 6))
                return Reader.Fail(pstrError, "ground Y CX CZ HALFSIZE TILE r g b r g b");
            pMap->fGroundY        = af[0];
            pMap->fGroundCenterX  = af[1];
            pMap->fGroundCenterZ  = af[2];
            pMap->fGroundHalfSize = af[3];
            // For a half size of 6400 and a tile of 10 the tile grows to 100, and 12800 / 100
            // gives the 128.
            pMap->fTileSize       = std::max(af[4], af[3] / 64.0f);  // at most 128 tiles a side
            memcpy(pMap->afGroundColor, af + 5, sizeof(pMap->afGroundColor));
        }
        else if (strKey == "sky")
        {
            float af[6];
            if (Reader.Count() != 7 || !Reader.Floats(1, 6, af) || !IsUnitColor(af, 6))
                return Reader.Fail(pstrError, "sky r g b r g b");
            memcpy(pMap->afSkyColor, af, sizeof(pMap->afSkyColor));
        }
        else if (strKey == "light")
        {
            float af[6];
            // A direction of almost no length cannot be normalised in a meaningful way, so it is
            // refused.
            if (Reader.Count() != 7 || !Reader.Floats(1, 6, af) || !IsUnitColor(af + 3, 3) || Length(Vec(af[0], af[1], af[2])) < 1e-6f)
                return Reader.Fail(pstrError, "light dx dy dz r g b");
            pMap->vLightDirection = Normalize(Vec(af[0], af[1], af[2]));
            memcpy(pMap->afLightColor, af + 3, sizeof(pMap->afLightColor));
        }
        else if (strKey == "ambient")
        {
            float af[3];
            if (Reader.Count() != 4 || !Reader.Floats(1, 3, af) || !IsUnitColor(af, 3))
                return Reader.Fail(pstrError, "ambient r g b");
            memcpy(pMap->afAmbient, af, sizeof(pMap->afAmbient));
        }
        else
        {
            return Reader.Fail(pstrError, "unknown statement");
        }
    }
    if (!bHeader)
    {
        if (pstrError)
            *pstrError = "a map file starts with \"qvmap 1\"";
        return FALSE;
    }
    return TRUE;
}

// Outside the keys the nearest one is held; time is not wrapped here, so a looping animation needs
// its time brought into range by the caller.
void KSampleTrack(const KANIM_TRACK& Track, float fTime, KANIM_KEY* pKey)
{
    const std::vector<KANIM_KEY>& aKey = Track.aKey;
    // A track without keys gives no movement, no rotation and scale 1, which leaves the bone in
    // its rest pose.
    if (aKey.empty())
    {
        pKey->nTime        = 0;
        pKey->vTranslation = Vec(0, 0, 0);
        pKey->qRotation    = QuatIdentity();
        pKey->fScale       = 1.0f;
        return;
    }
    if (fTime <= (float)aKey.front().nTime)
    {
        *pKey = aKey.front();
        return;
    }
    if (fTime >= (float)aKey.back().nTime)
    {
        *pKey = aKey.back();
        return;
    }
    // The two tests above leave a time strictly between the first and last key, so the loop stops
    // at a valid index with key i - 1 before the time and key i at or after it.
    size_t i = 1;
    while (i < aKey.size() && (float)aKey[i].nTime < fTime)
        ++i;
    const KANIM_KEY& a = aKey[i - 1];
    const KANIM_KEY& b = aKey[i];
    // With keys at 200 and 600 and a time of 300, t is 100 / 400 = 0.25, so a scale going from 1
    // to 3 gives 1.5. Times up to 3600000 are below 2^24 and therefore exact as floats.
    float t = b.nTime > a.nTime ? (fTime - (float)a.nTime) / (float)(b.nTime - a.nTime) : 1.0f;
    pKey->nTime        = (int)fTime;
    pKey->vTranslation = a.vTranslation + (b.vTranslation - a.vTranslation) * t;
    // Spherical interpolation keeps the result a unit rotation and turns at an even rate, which
    // blending the four components one by one would not.
    pKey->qRotation    = QuatSlerp(a.qRotation, b.qRotation, t);
    pKey->fScale       = a.fScale + (b.fScale - a.fScale) * t;
}
