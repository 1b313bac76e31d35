// Scenes, their camera, and drawing a scene into a frame.
#include "standin/engine/KEngine.h"
#include "standin/engine/KEngineMath.h"
#include "standin/engine/KEngineResources.h"
#include "standin/engine/KPresenter.h"
#include "standin/engine/KTrace.h"

#include <algorithm>
#include <math.h>
#include <string.h>

using namespace qv3d;

#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001L)
#endif

// Defines one reserved interface method that traces its call and fails. The number is pasted into
// both names: KEngineCamera, IQV3DCamera and 7 give KEngineCamera::Reserved7, traced as
// "IQV3DCamera::Reserved7".
#define QV3D_RESERVED(Class, Interface, N)                                  \
    HRESULT Class::Reserved##N()                                            \
    {                                                                       \
        KTraceCall(#Interface "::Reserved" #N, KTraceRaw{TraceID()});       \
        return E_NOTIMPL;                                                   \
    }

namespace
{

// 45 degrees in radians, about 0.785; the horizontal angle follows from the frame's width over its
// height in LayOut.
const float s_fFieldOfView = 45.0f * 3.14159265f / 180.0f;   // vertical
const float s_fFarPlane    = 100000.0f;
// Traced in place of an out parameter, whose address tells the reader of a trace nothing.
const KTraceRaw s_Out = {"out"};

// Keeps NaN and infinity out of the camera, from where they would spread into every projected
// point.
BOOL IsFiniteVector(const QV3DVECTOR& v) { return isfinite(v.x) && isfinite(v.y) && isfinite(v.z); }

// Traces a window by a small number instead of its handle: the first one seen gets the map's size
// plus one, W1, the next new one W2, and a known handle keeps its number.
KTraceRaw WindowArg(HWND hWnd)
{
    if (!hWnd)
        return KTraceRaw{"null"};
    std::map<const void*, int>& IDs = KGetEngineState().WindowID;
    auto it = IDs.find(hWnd);
    if (it == IDs.end())
        it = IDs.insert(std::make_pair((const void*)hWnd, (int)IDs.size() + 1)).first;
    return KTraceRaw{"W" + std::to_string(it->second)};
}

// A pointer that KFindModel does not know is traced as "M?" and is not used as a model.
KTraceRaw ModelArg(const IQV3DModel* pModel)
{
    if (!pModel)
        return KTraceRaw{"null"};
    KEngineModel* pEngineModel = KFindModel(pModel);
    return KTraceRaw{pEngineModel ? pEngineModel->TraceID() : std::string("M?")};
}

struct KTRANSLUCENT
{
    const KEngineModel* pModel;
    KPOSE               Pose;
    float               fDepth;
};

// Multiplies a row vector, with w taken as 1, by a matrix that holds its translation in row 3. The
// result is not yet divided by w, so callers can test or clip it against the near plane first.
void ToClip(QV3DVECTOR v, const QV3DMATRIX& m, float* pfClip)
{
    pfClip[0] = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    pfClip[1] = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    pfClip[2] = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    pfClip[3] = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
}

// Unlit colours pass through unchanged; lit ones become colour * (ambient + light * diffuse). With
// colour 0.5, ambient 0.4, light 0.6 and a normal 60 degrees off the light, diffuse is 0.5 and the
// result 0.5 * (0.4 + 0.3) = 0.35.
void Shade(const KVIEW& View, QV3DVECTOR vNormal, const float* pfColor, BOOL bLit, float* pfOut)
{
    if (!bLit)
    {
        memcpy(pfOut, pfColor, sizeof(float) * 3);
        return;
    }
    // two-sided: a face lit from behind is lit as well
    float fDiffuse = fabsf(Dot(Normalize(vNormal), View.vLight));
    for (int i = 0; i < 3; ++i)
        pfOut[i] = pfColor[i] * (View.afAmbient[i] + View.afLight[i] * fDiffuse);
}

// nPass: 0 the opaque faces, 1 the translucent ones, 2 all
void DrawModel(KFrame* pFrame, const KVIEW& View, const KEngineModel* pModel, const KPOSE& Pose, int nPass)
{
    // Bones and points are transformed once, then each triangle is filtered by pass and facing,
    // shaded with one colour and handed to the frame. Draw runs pass 0 over all models before pass
    // 1 over any, so translucent faces blend over finished opaque ones.
    const KMeshData& Mesh = *pModel->m_pMesh;
    float afScale[4];
    pModel->GetColorScale(afScale);
    // A model that comes from an effect is unlit: its colours are drawn as they are.
    BOOL bLit = pModel->m_pEffect == nullptr;
    // a triangle's alpha is its own times the model's: when even the least is
    // opaque, the model has no translucent face
    if (nPass == 1 && Mesh.fMinAlpha * afScale[3] * pModel->m_fAlpha >= 0.999f)
        return;

    // the points moved with their bones once for the model (the scene draws
    // on one thread: the room is kept from model to model)
    static std::vector<QV3DMATRIX> s_aWorld;
    static std::vector<char>       s_abCull;
    static std::vector<QV3DVECTOR> s_aPoint;
    static std::vector<float>      s_afClip;
    static std::vector<float>      s_afScreen;
    static std::vector<char>       s_abFront;
    s_aWorld.resize(Mesh.aBone.size());
    // a closed surface keeps its faces out while its bone's matrix does not
    // mirror it: then its faces turned away from the eye are hidden anyway
    s_abCull.resize(Mesh.aBone.size());
    for (size_t b = 0; b < Mesh.aBone.size(); ++b)
    {
        // Row-vector order: the bone's pose applies first, then the model's place in the world.
        s_aWorld[b] = MatMul(Pose.aBone[b], Pose.World);
        const QV3DMATRIX& M = s_aWorld[b];
        // The determinant of the 3x3 part tells whether the matrix mirrors: a scale of -1 on one
        // axis gives -1, which turns the winding round and would make the facing test drop the
        // wrong side. Culling also stays off in passes 1 and 2, where a back face can show
        // through.
        float fDet = M.m[0][0] * (M.m[1][1] * M.m[2][2] - M.m[1][2] * M.m[2][1]) -
                     M.m[0][1] * (M.m[1][0] * M.m[2][2] - M.m[1][2] * M.m[2][0]) +
                     M.m[0][2] * (M.m[1][0] * M.m[2][1] - M.m[1][1] * M.m[2][0]);
        s_abCull[b] = nPass == 0 && fDet > 0.0f && KGetEngineState().bCullBackFaces;
    }
    // resize keeps the previous model's values, so each slot must be written before it is read.
    // The loop below does that; s_afScreen is read only where s_abFront is set.
    s_aPoint.resize(Mesh.aPoint.size());
    s_afClip.resize(Mesh.aPoint.size() * 4);
    s_afScreen.resize(Mesh.aPoint.size() * 3);
    s_abFront.resize(Mesh.aPoint.size());
    for (size_t p = 0; p < Mesh.aPoint.size(); ++p)
    {
        // Each point follows exactly one bone; there is no blending between bones.
        s_aPoint[p] = TransformCoord(Mesh.aPoint[p], s_aWorld[(size_t)Mesh.anPointBone[p]]);
        // The clip coordinates are kept for every point, because a triangle with one corner behind
        // the near plane needs all three of them for clipping.
        ToClip(s_aPoint[p], View.ViewProjection, &s_afClip[p * 4]);
        // in front of the near plane: put on the screen once for all its triangles
        s_abFront[p] = s_afClip[p * 4 + 2] >= 0.0f && pFrame->Project(&s_afClip[p * 4], &s_afScreen[p * 3]);
    }

    for (const KMESH_TRIANGLE& Triangle : Mesh.aTriangle)
    {
        float fAlpha = Triangle.afColor[3] * afScale[3] * pModel->m_fAlpha;
        // Written as "not greater" so that a NaN alpha is skipped along with zero and negative
        // ones.
        if (!(fAlpha > 0.0f))
            continue;
        // The limit must match the early return above, or a model could be skipped in pass 1 while
        // it still has faces for it. A face alpha of 1 times a model alpha of 0.5 gives 0.5 and
        // waits for pass 1.
        int nFacePass = fAlpha < 0.999f ? 1 : 0;
        if (nPass != 2 && nFacePass != nPass)
            continue;
        // The first corner's bone decides for the whole triangle whether it may be culled.
        size_t uBone = (size_t)Mesh.anPointBone[(size_t)Triangle.anPoint[0]];
        const QV3DVECTOR& a = s_aPoint[(size_t)Triangle.anPoint[0]];
        const QV3DVECTOR& b = s_aPoint[(size_t)Triangle.anPoint[1]];
        const QV3DVECTOR& c = s_aPoint[(size_t)Triangle.anPoint[2]];
        QV3DVECTOR vNormal = Cross(b - a, c - a);
        // nFacing gives the side of the winding that looks outward; 0 means the triangle is never
        // culled. With a at the origin, normal (0,0,1) and the eye at (0,0,-5) the dot product is
        // -5: nFacing 1 drops the triangle, nFacing -1 keeps it.
        if (Triangle.nFacing != 0 && s_abCull[uBone] && (float)Triangle.nFacing * Dot(vNormal, View.vEye - a) < 0.0f)
            continue;
        float afColor[3] = {Triangle.afColor[0] * afScale[0], Triangle.afColor[1] * afScale[1], Triangle.afColor[2] * afScale[2]};
        float afShaded[3];
        Shade(View, vNormal, afColor, bLit, afShaded);
        const int* pn = Triangle.anPoint;
        if (s_abFront[(size_t)pn[0]] && s_abFront[(size_t)pn[1]] && s_abFront[(size_t)pn[2]])
        {
            // The usual case: corners projected once per point are reused by all triangles that
            // share them, and the frame needs no clipping against the near plane.
            float afScreen[3][3];
            for (int i = 0; i < 3; ++i)
                memcpy(afScreen[i], &s_afScreen[(size_t)pn[i] * 3], sizeof(afScreen[i]));
            pFrame->DrawProjected(afScreen, afShaded, fAlpha);
            continue;
        }
        // reaching behind the near plane: clipped first
        float afClip[3][4];
        for (int i = 0; i < 3; ++i)
            memcpy(afClip[i], &s_afClip[(size_t)pn[i] * 4], sizeof(afClip[i]));
        pFrame->DrawTriangle(afClip, afShaded, fAlpha);
    }
}

void DrawGround(KFrame* pFrame, const KVIEW& View, const KMapData& Map)
{
    float fTile  = std::max(Map.fTileSize, Map.fGroundHalfSize / 32.0f);
    int   nTiles = std::min(64, (int)ceilf(2.0f * Map.fGroundHalfSize / fTile));
    float fX0 = Map.fGroundCenterX - Map.fGroundHalfSize;
    float fZ0 = Map.fGroundCenterZ - Map.fGroundHalfSize;
    float afShaded[2][3];
    // The ground is flat, so one normal serves every tile and each of the two colours is shaded
    // only once.
    for (int k = 0; k < 2; ++k)
        Shade(View, Vec(0, 1, 0), Map.afGroundColor[k], TRUE, afShaded[k]);
    for (int i = 0; i < nTiles; ++i)
    {
        for (int j = 0; j < nTiles; ++j)
        {
            // The last tile is cut at the ground's edge: half size 1000 and tile 300 give 7 tiles,
            // the last one 200 wide.
            float x0 = fX0 + i * fTile, x1 = std::min(x0 + fTile, fX0 + 2 * Map.fGroundHalfSize);
            float z0 = fZ0 + j * fTile, z1 = std::min(z0 + fTile, fZ0 + 2 * Map.fGroundHalfSize);
            float a[4][4];
            ToClip(Vec(x0, Map.fGroundY, z0), View.ViewProjection, a[0]);
            ToClip(Vec(x1, Map.fGroundY, z0), View.ViewProjection, a[1]);
            ToClip(Vec(x1, Map.fGroundY, z1), View.ViewProjection, a[2]);
            ToClip(Vec(x0, Map.fGroundY, z1), View.ViewProjection, a[3]);
            // Neighbours differ by one in i + j, so the low bit alternates the two colours along
            // both axes.
            const float* pfColor = afShaded[(i + j) & 1];
            float t0[3][4], t1[3][4];
            // The square is split along the diagonal from corner 0 to corner 2, which both
            // triangles share, so no gap opens between them.
            memcpy(t0[0], a[0], sizeof(a[0])); memcpy(t0[1], a[1], sizeof(a[0])); memcpy(t0[2], a[2], sizeof(a[0]));
            memcpy(t1[0], a[0], sizeof(a[0])); memcpy(t1[1], a[2], sizeof(a[0])); memcpy(t1[2], a[3], sizeof(a[0]));
            pFrame->DrawTriangle(t0, pfColor, 1.0f);
            pFrame->DrawTriangle(t1, pfColor, 1.0f);
        }
    }
}

// What a posed model covers on the screen: the boxes of its bones' triangles,
// each moved with its bone. FALSE when a box reaches behind the near plane
// (then the whole picture counts).
BOOL ProjectBounds(const KFrame& Frame, const KVIEW& View, const KEngineModel* pModel, const KPOSE& Pose, float fNear,
                   KRECT* pRect)
{
    // The boxes are added to what pRect already holds, so the caller passes an empty one. On FALSE
    // it may hold only some of the bones and must not be used.
    const KMeshData& Mesh = *pModel->m_pMesh;
    for (size_t b = 0; b < Mesh.aBone.size() && b < Mesh.aBoneMin.size(); ++b)
    {
        const QV3DVECTOR& a = Mesh.aBoneMin[b];
        const QV3DVECTOR& c = Mesh.aBoneMax[b];
        // A box whose minimum lies above its maximum is empty: this bone covers nothing.
        if (a.x > c.x)
            continue;
        QV3DMATRIX World = MatMul(Pose.aBone[b], Pose.World);
        float fMinX = 1e30f, fMinY = 1e30f, fMaxX = -1e30f, fMaxY = -1e30f;
        for (int i = 0; i < 8; ++i)
        {
            float afClip[4];
            // The low three bits of i pick the corner, a set bit taking the maximum: i = 5 is
            // maximum x, minimum y, maximum z.
            ToClip(TransformCoord(Vec(i & 1 ? c.x : a.x, i & 2 ? c.y : a.y, i & 4 ? c.z : a.z), World), View.ViewProjection, afClip);
            // A corner behind the eye would project to the wrong side and spoil the box. The
            // factor leaves room for rounding right at the near plane, and the negated test
            // catches NaN too.
            if (!(afClip[3] >= fNear * 0.999f))
                return FALSE;
            // Maps -1..1 to pixels, with y turned round because rows count downward. In an 800 by
            // 600 frame, x/w = 0.5 and y/w = 0.5 land on (600, 150).
            float x = (afClip[0] / afClip[3] + 1.0f) * 0.5f * (float)Frame.Width();
            float y = (1.0f - afClip[1] / afClip[3]) * 0.5f * (float)Frame.Height();
            fMinX = std::min(fMinX, x), fMaxX = std::max(fMaxX, x);
            fMinY = std::min(fMinY, y), fMaxY = std::max(fMaxY, y);
        }
        // Keeps the casts below within the range of an int; a larger float would make them
        // undefined.
        const float fLimit = 1.0e6f;
        if (!(fabsf(fMinX) < fLimit && fabsf(fMaxX) < fLimit && fabsf(fMinY) < fLimit && fabsf(fMaxY) < fLimit))
            return FALSE;
        // Rounded outward with a margin, so that no edge pixel is missed when the area is redrawn:
        // 10.4 to 20.2 becomes 8 to 24. Right and bottom lie one past the last pixel.
        pRect->Union(KRECT{(int)floorf(fMinX) - 2, (int)floorf(fMinY) - 2, (int)ceilf(fMaxX) + 3, (int)ceilf(fMaxY) + 3});
    }
    return TRUE;
}

// the model and everything bound or attached to it, each with its pose
void CollectTree(const KEngineModel* pModel, const KPOSE* pParentPose, std::vector<std::pair<const KEngineModel*, KPOSE>>* paOut)
{
    // A parent is posed and stored before its children, since each child's pose is built on its
    // parent's.
    KPOSE Pose;
    pModel->ComputePose(pParentPose, &Pose);
    // The index is kept rather than a pointer: each recursive call appends to the vector and may
    // move its elements, so the parent is looked up again for every child. The callee uses the
    // pointer it gets only before its own push_back.
    size_t uIndex = paOut->size();
    paOut->push_back(std::make_pair(pModel, std::move(Pose)));
    for (const KEngineModel* pChild : pModel->m_apChild)
        CollectTree(pChild, &(*paOut)[uIndex].second, paOut);
}

// Gives the frame's built-in text measure the signature LayOut expects; the context pointer is not
// needed.
int MeasureBuiltin(void*, const char* pcszText) { return KFrame::MeasureText(pcszText); }

}  // namespace

// ---------------------------------------------------------------- camera

QV3D_RESERVED(KEngineCamera, IQV3DCamera, 0)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 1)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 2)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 7)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 8)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 9)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 10)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 11)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 12)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 13)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 14)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 15)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 17)
QV3D_RESERVED(KEngineCamera, IQV3DCamera, 18)

std::string KEngineCamera::TraceID() const { return "S" + std::to_string(m_nSceneID) + ".C"; }

// Derives the three axes from position and target; the camera stores no roll. Unless it looks
// straight up or down, up leans towards world +y. GetUpDirection, GetRightDirection and LayOut all
// go through here, so they agree on the forward direction.
void KEngineCamera::GetAxes(QV3DVECTOR* pForward, QV3DVECTOR* pRight, QV3DVECTOR* pUp) const
{
    QV3DVECTOR vForward = Normalize(m_vLookAt - m_vPosition);
    // A normalized vector has length 1, so less than 0.5 means the camera sits on its target and
    // has no direction; +z is taken instead.
    if (Length(vForward) < 0.5f)
        vForward = Vec(0, 0, 1);
    QV3DVECTOR vRight = Cross(Vec(0, 1, 0), vForward);   // left-handed: screen right
    // Looking straight up or down, forward is parallel to world up and the cross product vanishes,
    // so +x is taken as right. Looking down, forward (0,-1,0), up then comes out as (0,0,1).
    if (Length(vRight) < 1e-4f)
        vRight = Vec(1, 0, 0);
    vRight = Normalize(vRight);
    *pForward = vForward;
    *pRight   = vRight;
    *pUp      = Normalize(Cross(vForward, vRight));
}

HRESULT KEngineCamera::GetPosition(QV3DVECTOR* pPosition)
{
    KTraceCall("IQV3DCamera::GetPosition", KTraceRaw{TraceID()}, s_Out);
    if (!pPosition)
        return E_FAIL;
    *pPosition = m_vPosition;
    return S_OK;
}

// A vector that is not finite is refused and the old position stays; dwFlags is only traced.
HRESULT KEngineCamera::SetPosition(QV3DVECTOR vPosition, DWORD dwFlags)
{
    KTraceCall("IQV3DCamera::SetPosition", KTraceRaw{TraceID()}, vPosition, dwFlags);
    if (!IsFiniteVector(vPosition))
        return E_FAIL;
    m_vPosition = vPosition;
    // Moving the camera moves sky and ground on the screen too, so a partial redraw over the saved
    // background would not do.
    KMarkFullChange();
    return S_OK;
}

// The target may equal the position; GetAxes then falls back to a fixed direction.
HRESULT KEngineCamera::SetLookAtPosition(QV3DVECTOR vLookAt, DWORD dwFlags)
{
    KTraceCall("IQV3DCamera::SetLookAtPosition", KTraceRaw{TraceID()}, vLookAt, dwFlags);
    if (!IsFiniteVector(vLookAt))
        return E_FAIL;
    m_vLookAt = vLookAt;
    KMarkFullChange();
    return S_OK;
}

HRESULT KEngineCamera::GetLookAtPosition(QV3DVECTOR* pLookAt)
{
    KTraceCall("IQV3DCamera::GetLookAtPosition", KTraceRaw{TraceID()}, s_Out);
    if (!pLookAt)
        return E_FAIL;
    *pLookAt = m_vLookAt;
    return S_OK;
}

HRESULT KEngineCamera::GetUpDirection(QV3DVECTOR* pUp)
{
    KTraceCall("IQV3DCamera::GetUpDirection", KTraceRaw{TraceID()}, s_Out);
    QV3DVECTOR vForward, vRight;
    if (!pUp)
        return E_FAIL;
    // GetAxes fills all three axes, so the two not asked for go into locals.
    GetAxes(&vForward, &vRight, pUp);
    return S_OK;
}

HRESULT KEngineCamera::GetRightDirection(QV3DVECTOR* pRight)
{
    KTraceCall("IQV3DCamera::GetRightDirection", KTraceRaw{TraceID()}, s_Out);
    QV3DVECTOR vForward, vUp;
    if (!pRight)
        return E_FAIL;
    GetAxes(&vForward, pRight, &vUp);
    return S_OK;
}

// ---------------------------------------------------------------- scene

QV3D_RESERVED(KEngineScene, IQV3DScene, 0)
QV3D_RESERVED(KEngineScene, IQV3DScene, 1)
QV3D_RESERVED(KEngineScene, IQV3DScene, 2)
QV3D_RESERVED(KEngineScene, IQV3DScene, 3)
QV3D_RESERVED(KEngineScene, IQV3DScene, 4)
QV3D_RESERVED(KEngineScene, IQV3DScene, 5)
QV3D_RESERVED(KEngineScene, IQV3DScene, 6)
QV3D_RESERVED(KEngineScene, IQV3DScene, 7)
QV3D_RESERVED(KEngineScene, IQV3DScene, 8)
QV3D_RESERVED(KEngineScene, IQV3DScene, 9)
QV3D_RESERVED(KEngineScene, IQV3DScene, 10)
QV3D_RESERVED(KEngineScene, IQV3DScene, 11)
QV3D_RESERVED(KEngineScene, IQV3DScene, 12)
QV3D_RESERVED(KEngineScene, IQV3DScene, 13)
QV3D_RESERVED(KEngineScene, IQV3DScene, 15)
QV3D_RESERVED(KEngineScene, IQV3DScene, 16)
QV3D_RESERVED(KEngineScene, IQV3DScene, 17)
QV3D_RESERVED(KEngineScene, IQV3DScene, 18)
QV3D_RESERVED(KEngineScene, IQV3DScene, 21)
QV3D_RESERVED(KEngineScene, IQV3DScene, 22)
QV3D_RESERVED(KEngineScene, IQV3DScene, 25)

KEngineScene::~KEngineScene()
{
    // The scene owns its presenters through plain pointers and has to delete them itself.
    for (KOUTPUT_WINDOW& Output : m_aOutput)
        delete Output.pPresenter;
    m_aOutput.clear();
    // The list is emptied before any model is released, so whatever a release sets off no longer
    // finds these entries in the scene.
    std::vector<KRENDER_ENTITY> aEntity;
    aEntity.swap(m_aEntity);
    for (KRENDER_ENTITY& Entity : aEntity)
        Entity.pModel->ReleaseInternal();
    KMarkChanged();
}

std::string KEngineScene::TraceID() const { return "S" + std::to_string(m_nID); }

HRESULT KEngineScene::LoadFromFile(const char* pcszFilePath, DWORD dwFlags, DWORD dwOption,
                                   const QV3DSceneLoadOption* pOption, void* pvReserved)
{
    KTraceCall("IQV3DScene::LoadFromFile", KTraceRaw{TraceID()}, pcszFilePath, dwFlags, dwOption, pOption,
               KTraceRaw{pvReserved ? "ptr" : "null"});
    // Parsed into a local first: when loading fails, the scene keeps the map it had. The flags and
    // options are only traced.
    KMapData Map;
    if (!pcszFilePath || !pcszFilePath[0] || !KLoadMap(pcszFilePath, &Map))
        return E_FAIL;
    m_Map = Map;
    KMarkFullChange();
    return S_OK;
}

// IDs count upward and are not handed out again after a removal, so an old ID cannot reach a newer
// window of this scene. The entry starts cleared, which makes RenderWindows draw its first frame
// in full.
HRESULT KEngineScene::AddOutputWindow(const char* pcszName, HWND hWnd, DWORD dwFlags, DWORD dwOption, int* pnID)
{
    KTraceCall("IQV3DScene::AddOutputWindow", KTraceRaw{TraceID()}, pcszName, WindowArg(hWnd), dwFlags, dwOption, s_Out);
    if (!hWnd || !pnID)
        return E_FAIL;
    KOUTPUT_WINDOW Output = {};
    Output.nID        = m_nNextOutputID++;
    Output.hWnd       = hWnd;
    Output.strName    = pcszName ? pcszName : "";
    Output.pPresenter = KCreatePresenter(hWnd);
    m_aOutput.push_back(Output);
    *pnID = Output.nID;
    KMarkFullChange();
    return S_OK;
}

HRESULT KEngineScene::RemoveOutputWindow(int nID)
{
    KTraceCall("IQV3DScene::RemoveOutputWindow", KTraceRaw{TraceID()}, nID);
    for (size_t i = 0; i < m_aOutput.size(); ++i)
    {
        if (m_aOutput[i].nID == nID)
        {
            // The presenter goes first, because the erase drops the scene's pointer to it.
            delete m_aOutput[i].pPresenter;
            m_aOutput.erase(m_aOutput.begin() + i);
            return S_OK;
        }
    }
    return E_FAIL;
}

// Takes only models that KFindModel knows, only the model kind, and each model once per scene.
// That gives exactly one reference per entry, which RemoveRenderEntity or the destructor returns.
HRESULT KEngineScene::AddRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable, DWORD dwOption)
{
    KTraceCall("IQV3DScene::AddRenderEntity", KTraceRaw{TraceID()}, ModelArg(pModel), dwKind, bSelectable, dwOption);
    KEngineModel* pEngineModel = KFindModel(pModel);
    if (!pEngineModel || dwKind != QV3D_ENTITY_MODEL)
        return E_FAIL;
    for (const KRENDER_ENTITY& Entity : m_aEntity)
        if (Entity.pModel == pEngineModel)
            return E_FAIL;
    pEngineModel->AddRef();
    m_aEntity.push_back(KRENDER_ENTITY{pEngineModel, bSelectable ? TRUE : FALSE});
    // A plain change, not a full one: the background stays as it is, and only what the models
    // cover needs drawing.
    KMarkChanged();
    return S_OK;
}

HRESULT KEngineScene::RemoveRenderEntity(IQV3DModel* pModel, DWORD dwKind, BOOL bSelectable)
{
    KTraceCall("IQV3DScene::RemoveRenderEntity", KTraceRaw{TraceID()}, ModelArg(pModel), dwKind, bSelectable);
    for (size_t i = 0; i < m_aEntity.size(); ++i)
    {
        if (m_aEntity[i].pModel == pModel)
        {
            // The pointer is copied out and the entry erased before the release, which may destroy
            // the model; the list must not hold it by then.
            KEngineModel* pEngineModel = m_aEntity[i].pModel;
            m_aEntity.erase(m_aEntity.begin() + i);
            KMarkChanged();
            pEngineModel->ReleaseInternal();
            return S_OK;
        }
    }
    return E_FAIL;
}

IQV3DCamera* KEngineScene::GetCamera()
{
    KTraceCall("IQV3DScene::GetCamera", KTraceRaw{TraceID()});
    // The camera is a member of the scene, so the pointer is good only while the scene lives, and
    // no reference is added for it.
    return &m_Camera;
}

// Works out all a frame needs without drawing: the view, the posed models, the caption boxes and
// the covered areas. Draw takes the result, and RenderWindows compares it with the last frame's.
// It holds plain model pointers, so it must be used before any of them goes away. An empty frame
// gives FALSE with empty lists, and View is then left unset.
BOOL KEngineScene::LayOut(const KFrame& Frame, int (*pfnMeasure)(void*, const char*), void* pvMeasure, int nTextHeight,
                          KSCENE_LAYOUT* pLayout) const
{
    const int nWidth  = Frame.Width();
    const int nHeight = Frame.Height();
    pLayout->aDraw.clear();
    pLayout->aCaption.clear();
    pLayout->ModelRect = KRECT{0, 0, 0, 0};
    pLayout->ShapeRect = KRECT{0, 0, 0, 0};
    if (nWidth <= 0 || nHeight <= 0)
        return FALSE;
    if (!pfnMeasure)
    {
        // The height is replaced together with the measure, as the caller's height belongs to a
        // different text drawer.
        pfnMeasure  = MeasureBuiltin;
        nTextHeight = KFrame::s_nTextHeight;
    }

    KVIEW& View = pLayout->View;
    // A near plane of zero or less in the context counts as not set, and 10 is used.
    float  fNear = KGetEngineState().Context.fNearPlane > 0.0f ? KGetEngineState().Context.fNearPlane : 10.0f;
    QV3DVECTOR vForward, vRight, vUp;
    m_Camera.GetAxes(&vForward, &vRight, &vUp);
    // Aims at position plus forward rather than at the target, so a camera sitting on its target
    // still gets a usable matrix.
    QV3DMATRIX ViewMatrix = MatLookAtLH(m_Camera.m_vPosition, m_Camera.m_vPosition + vForward, Vec(0, 1, 0));
    // With forward parallel to world up the matrix above has no defined right axis; z then serves
    // as the up hint.
    if (Length(Cross(Vec(0, 1, 0), vForward)) < 1e-4f)
        ViewMatrix = MatLookAtLH(m_Camera.m_vPosition, m_Camera.m_vPosition + vForward, Vec(0, 0, 1));
    View.ViewProjection = MatMul(ViewMatrix, MatPerspectiveLH(s_fFieldOfView, (float)nWidth / (float)nHeight, fNear, s_fFarPlane));
    View.vEye   = m_Camera.m_vPosition;
    View.vLight = m_Map.vLightDirection * -1.0f;
    memcpy(View.afLight, m_Map.afLightColor, sizeof(View.afLight));
    memcpy(View.afAmbient, m_Map.afAmbient, sizeof(View.afAmbient));

    // models bound or attached to another are drawn with their parent
    std::vector<std::pair<const KEngineModel*, KPOSE>>& aDraw = pLayout->aDraw;
    // CollectTree reaches children through their parent, so starting from one here as well would
    // draw it twice.
    for (const KRENDER_ENTITY& Entity : m_aEntity)
        if (!Entity.pModel->m_pParent)
            CollectTree(Entity.pModel, nullptr, &aDraw);

    // What the frame will cover: the models (the part of the picture that
    // changes while the camera stands still), then their captions over
    // everything, the highest line on top, the bar under the lines.
    BOOL  bBoundsKnown = TRUE;
    KRECT Shape = {0, 0, 0, 0};
    for (const auto& Item : aDraw)
    {
        KRECT ModelRect = {0, 0, 0, 0};
        // After the first model with unknown bounds the rest are no longer projected, since both
        // areas become the whole frame anyway.
        bBoundsKnown = bBoundsKnown && ProjectBounds(Frame, View, Item.first, Item.second, fNear, &ModelRect);
        Shape.Union(ModelRect);
    }
    std::vector<KCAPTION_BOX>& aCaption = pLayout->aCaption;
    // Shape holds the models alone and ends as ShapeRect; All adds the captions and ends as
    // ModelRect. PickDirtyRect needs them apart to leave unchanged captions alone.
    KRECT All = Shape;
    for (const auto& Item : aDraw)
    {
        const KEngineModel* pModel = Item.first;
        if (!(pModel->m_fAlpha > 0.0f))
            continue;
        BOOL bAny = pModel->m_bPercentageVisible;
        for (const KCAPTION_LINE& Line : pModel->m_aCaption)
            bAny = bAny || (Line.bVisible && !Line.strText.empty());
        if (!bAny)
            continue;
        // The translation row of World is the model's origin; the captions hang above it along
        // world y.
        QV3DVECTOR vOrigin = Vec(Item.second.World.m[3][0], Item.second.World.m[3][1], Item.second.World.m[3][2]);
        float afClip[4];
        ToClip(vOrigin + Vec(0, pModel->m_fCaptionHeight, 0), View.ViewProjection, afClip);
        // An anchor at or behind the near plane gets no captions, which also keeps the divisions
        // below away from zero.
        if (!(afClip[3] > fNear))
            continue;
        int nX = (int)((afClip[0] / afClip[3] + 1.0f) * 0.5f * (float)nWidth);
        int nY = (int)((1.0f - afClip[1] / afClip[3]) * 0.5f * (float)nHeight);
        if (pModel->m_bPercentageVisible)
        {
            // With the anchor at (400, 300) the bar starts at (368, 294) and is 64 by 6; a
            // percentage of 0.5 fills 32 pixels, and the first text line then ends at 292. The
            // empty text marks these boxes as plain rectangles for Draw.
            const int nBarWidth = 64, nBarHeight = 6;
            float afBack[3] = {0.1f, 0.1f, 0.1f};
            KCAPTION_BOX Back = {nX - nBarWidth / 2, nY - nBarHeight, nBarWidth, nBarHeight, "", KPackColor(afBack), 0.8f * pModel->m_fAlpha};
            KCAPTION_BOX Fill = Back;
            Fill.nWidth = (int)(nBarWidth * pModel->m_fPercentage);
            // The colour is read as consecutive floats starting at r, so its members must stay
            // side by side in that order.
            Fill.uColor = KPackColor(&pModel->m_PercentageColor.r);
            Fill.fAlpha = pModel->m_PercentageColor.a * pModel->m_fAlpha;
            // The back goes in before the fill, because Draw paints boxes in list order.
            for (const KCAPTION_BOX& Box : {Back, Fill})
            {
                All.Union(KRECT{Box.nLeft, Box.nTop, Box.nLeft + Box.nWidth, Box.nTop + Box.nHeight});
                aCaption.push_back(Box);
            }
            nY -= nBarHeight + 2;
        }
        for (int nLine = 0; nLine < KEngineModel::s_nCaptionLines; ++nLine)
        {
            const KCAPTION_LINE& Line = pModel->m_aCaption[nLine];
            if (!Line.bVisible || Line.strText.empty())
                continue;
            // Measured by whoever paints the text, so that centring and the covered area fit the
            // real width.
            int nTextWidth = pfnMeasure(pvMeasure, Line.strText.c_str());
            // The line's alpha is brought into 0..1 before it is multiplied, so it cannot make up
            // for a faded model.
            KCAPTION_BOX Box = {nX - nTextWidth / 2, nY - nTextHeight, nTextWidth, nTextHeight, Line.strText,
                                KPackColor(&Line.Color.r), std::min(std::max(Line.Color.a, 0.0f), 1.0f) * pModel->m_fAlpha};
            // the presenter's text may have a shadow a pixel down and right
            All.Union(KRECT{Box.nLeft - 1, Box.nTop - 1, Box.nLeft + Box.nWidth + 3, Box.nTop + Box.nHeight + 3});
            aCaption.push_back(Box);
            nY -= nTextHeight + 2;
        }
    }
    KRECT Clamp = Frame.Whole();
    // Cuts an area to the frame, as models and captions may reach past its edges.
    auto Clamped = [&](KRECT Rect) {
        return KRECT{std::max(Rect.nLeft, 0), std::max(Rect.nTop, 0), std::min(Rect.nRight, Clamp.nRight), std::min(Rect.nBottom, Clamp.nBottom)};
    };
    pLayout->ShapeRect = bBoundsKnown ? Clamped(Shape) : Frame.Whole();
    pLayout->ModelRect = bBoundsKnown ? Clamped(All) : Frame.Whole();
    return TRUE;
}

// Paints in a fixed order: background, opaque faces, translucent faces, captions. RESTORE copies
// the saved background back and paints it anew only if that fails. With bDrawText FALSE the bars
// are still drawn here, but the text is left to the caller.
void KEngineScene::Draw(KFrame* pFrame, const KSCENE_LAYOUT& Layout, KBACKGROUND_MODE eBackground, BOOL bDrawText) const
{
    const KVIEW& View = Layout.View;
    const std::vector<std::pair<const KEngineModel*, KPOSE>>& aDraw = Layout.aDraw;

    // the sky from the zenith colour at the top to the horizon colour at the bottom
    if (!(eBackground == KBACKGROUND_RESTORE && pFrame->RestoreBackground()))
    {
        pFrame->ClearGradient(m_Map.afSkyColor[0], m_Map.afSkyColor[1]);
        DrawGround(pFrame, View, m_Map);
        // Saved before any model is drawn, so the kept picture holds sky and ground only.
        if (eBackground == KBACKGROUND_KEEP)
            pFrame->SaveBackground();
    }

    std::vector<std::pair<float, size_t>> aTranslucent;
    for (size_t i = 0; i < aDraw.size(); ++i)
    {
        DrawModel(pFrame, View, aDraw[i].first, aDraw[i].second, 0);
        float afClip[4];
        // Sorts by the clip w of the centre of the mesh's box, its depth along the view. The order
        // is per model: the faces within one model keep the order of its mesh.
        QV3DVECTOR vCenter = TransformCoord((aDraw[i].first->m_pMesh->vMin + aDraw[i].first->m_pMesh->vMax) * 0.5f, aDraw[i].second.World);
        ToClip(vCenter, View.ViewProjection, afClip);
        aTranslucent.push_back(std::make_pair(afClip[3], i));
    }
    // translucent faces after the opaque ones, farthest model first
    std::sort(aTranslucent.begin(), aTranslucent.end(),
              [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) { return a.first > b.first; });
    for (const auto& Item : aTranslucent)
        DrawModel(pFrame, View, aDraw[Item.second].first, aDraw[Item.second].second, 1);

    for (const KCAPTION_BOX& Box : Layout.aCaption)
    {
        // A box without text is a part of a percentage bar.
        if (Box.strText.empty())
            pFrame->FillRect(Box.nLeft, Box.nTop, Box.nLeft + Box.nWidth, Box.nTop + Box.nHeight, Box.uColor, Box.fAlpha);
        else if (bDrawText)
            pFrame->DrawCaptionText(Box.nLeft, Box.nTop, Box.strText.c_str(), Box.uColor, Box.fAlpha);
    }
}

namespace
{

// the shortest time between two frames that redraw only what the models
// cover: while only looping animations play (the NPC at rest), and while a
// play-once animation plays (an action the user asked for)
const DWORD s_dwRestInterval   = 100;
const DWORD s_dwActionInterval = 33;
// a window whose picture has not changed gets it shown again this often, so
// that a window uncovered meanwhile is not left blank
const DWORD s_dwPresentAgainInterval = 250;

// Order and exact values count: even a tiny step in a fading caption's alpha makes the lists
// differ and the captions be drawn again.
BOOL SameCaptions(const std::vector<KCAPTION_BOX>& a, const std::vector<KCAPTION_BOX>& b)
{
    if (a.size() != b.size())
        return FALSE;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].nLeft != b[i].nLeft || a[i].nTop != b[i].nTop || a[i].nWidth != b[i].nWidth ||
            a[i].nHeight != b[i].nHeight || a[i].strText != b[i].strText || a[i].uColor != b[i].uColor ||
            a[i].fAlpha != b[i].fAlpha)
            return FALSE;
    return TRUE;
}

// what the captions cover, with the presenter's shadow a pixel down and right
KRECT CaptionRect(const std::vector<KCAPTION_BOX>& aCaption)
{
    // The margins must be those LayOut adds around text, or the edge of an old shadow could stay
    // on the screen.
    KRECT Rect = {0, 0, 0, 0};
    for (const KCAPTION_BOX& Box : aCaption)
        Rect.Union(KRECT{Box.nLeft - 1, Box.nTop - 1, Box.nLeft + Box.nWidth + 3, Box.nTop + Box.nHeight + 3});
    return Rect;
}

}  // namespace

// What a partial frame draws again: what the models covered in the last
// frame and cover now, and the captions too unless they stay as they were,
// clear of the models. The old captions' pixels go back at once.
KRECT KEngineScene::PickDirtyRect(const KOUTPUT_WINDOW& Output, const KSCENE_LAYOUT& Layout)
{
    // Old and new areas are both needed: a model that moves from columns 100..200 to 110..210 must
    // also clear 100..110, which gives 100..210.
    KRECT Dirty = Output.ShapeRect;
    Dirty.Union(Layout.ShapeRect);
    Dirty.Union(m_Frame.DrawnBounds());   // what the background goes back over
    // Tested only after the models' areas are in Dirty: a caption touching them would be partly
    // overdrawn, so it has to be drawn again even if it did not change.
    if (!SameCaptions(Layout.aCaption, Output.aCaption) || CaptionRect(Layout.aCaption).Meets(Dirty))
    {
        // the old captions go and every caption is drawn again
        Dirty.Union(Output.ModelRect);
        Dirty.Union(Layout.ModelRect);
        m_Frame.RestoreRect(CaptionRect(Output.aCaption));
    }
    return Dirty;
}

// Draws each window when something changed and its waiting time is over. A differing dwFullSerial
// asks for a whole frame, a differing dwSerial only for the part around the models. The one
// m_Frame serves all windows and is pointed at each one's pixels in turn.
void KEngineScene::RenderWindows(DWORD dwNow, DWORD dwInterval)
{
    KEngineState& State = KGetEngineState();
    // Captures nothing, so it converts to the plain function pointer LayOut takes; the presenter
    // travels in pv.
    auto Measure = [](void* pv, const char* pcsz) { return ((KPresenter*)pv)->MeasureText(pcsz); };
    for (KOUTPUT_WINDOW& Output : m_aOutput)
    {
        KPresenter* pPresenter = Output.pPresenter;
        // the viewer calls every millisecond: unless the whole picture changed,
        // the window is asked for its size at most at the display's rate, and
        // a call with nothing to do costs no call into the window system
        DWORD dwPartialWait = std::max<DWORD>(dwInterval, State.bActing ? s_dwActionInterval : s_dwRestInterval);
        BOOL  bSame         = Output.bDrawn && Output.dwFullSerial == State.dwFullSerial;
        // The unsigned difference stays right when the tick count wraps: 5 minus 0xFFFFFFFB gives
        // 10.
        BOOL  bPartialDue   = bSame && Output.dwSerial != State.dwSerial && dwNow - Output.dwLastRender >= dwPartialWait;
        // Because of this skip, a new window size may be noticed as much as dwInterval late.
        if (bSame && !bPartialDue && dwNow - Output.dwLastCheck < dwInterval)
            continue;
        Output.dwLastCheck = dwNow;
        int nWidth = 0, nHeight = 0;
        // A window with no presenter or no client area is passed over with its serials untouched,
        // so a pending change is still drawn once it has an area.
        if (!pPresenter || !pPresenter->GetClientSize(&nWidth, &nHeight) || nWidth <= 0 || nHeight <= 0)
            continue;
        // A new size makes the saved background and the remembered areas useless, so it forces a
        // whole frame.
        BOOL  bFull = !Output.bDrawn || Output.dwFullSerial != State.dwFullSerial || nWidth != Output.nWidth ||
                      nHeight != Output.nHeight;
        BOOL  bChanged = bFull || Output.dwSerial != State.dwSerial;
        // while the camera stands still only the models move: an idle loop's
        // small steps read as one movement at 10 frames a second, which keeps
        // an NPC at rest cheap; an action gets 30
        DWORD dwWait = bFull ? dwInterval : dwPartialWait;
        // With dwInterval 16 and the models at rest, a change 40 ms after the last frame waits
        // until 100 ms have passed, while a camera move is drawn at once.
        if (bChanged && dwNow - Output.dwLastRender >= dwWait)
        {
            // The frame draws straight into the presenter's pixels. Without them nothing is
            // recorded for this window, so the next call tries again.
            uint32_t* pPixels = pPresenter->PrepareFrame(nWidth, nHeight);
            if (!pPixels)
                continue;
            m_Frame.Resize(nWidth, nHeight, pPixels);
            KSCENE_LAYOUT Layout;
            // Stays the whole frame for a full redraw; only a partial one narrows it.
            KRECT         Dirty = m_Frame.Whole();
            if (LayOut(m_Frame, Measure, pPresenter, pPresenter->GetTextHeight(), &Layout))
            {
                if (!bFull)
                {
                    Dirty = PickDirtyRect(Output, Layout);
                    // Set before Draw, so that a partial frame changes nothing outside the dirty
                    // area, where the last picture still stands.
                    m_Frame.SetScissor(Dirty);
                }
                // A full frame saves the background that later partial frames restore. FALSE
                // leaves the caption text to the presenter, which gets the boxes in Present.
                Draw(&m_Frame, Layout, bFull ? KBACKGROUND_KEEP : KBACKGROUND_RESTORE, FALSE);
            }
            // Cut to the window by hand, since the areas joined in PickDirtyRect are not all known
            // to end at its edges.
            KRECT Scissor = {Dirty.nLeft < 0 ? 0 : Dirty.nLeft, Dirty.nTop < 0 ? 0 : Dirty.nTop,
                             std::min(Dirty.nRight, nWidth), std::min(Dirty.nBottom, nHeight)};
            if (!Scissor.IsEmpty())
                pPresenter->Present(Layout.aCaption, Scissor.nLeft, Scissor.nTop, Scissor.nRight, Scissor.nBottom);
            // These areas and captions are what the next partial frame has to clear.
            Output.ModelRect     = Layout.ModelRect;
            Output.ShapeRect     = Layout.ShapeRect;
            // Swapped only after Present, which still reads the new captions from Layout.
            Output.aCaption.swap(Layout.aCaption);
            Output.bDrawn        = TRUE;
            Output.dwSerial      = State.dwSerial;
            Output.dwFullSerial  = State.dwFullSerial;
            Output.nWidth        = nWidth;
            Output.nHeight       = nHeight;
            Output.dwLastRender  = dwNow;
            Output.dwLastPresent = dwNow;
            ++State.nRenderCount;
        }
        else if (dwNow - Output.dwLastPresent >= s_dwPresentAgainInterval)
        {
            // Shows the last picture again without drawing. This is also reached while a change
            // waits for its turn, so dwLastRender is left alone and that wait is not prolonged.
            pPresenter->PresentAgain();
            Output.dwLastPresent = dwNow;
        }
    }
}
