// KEngineFormats: the stand-in engine's four text formats (docs/engine.md):
// meshes (an OBJ subset with "#@" directives for bones, sockets, colours and
// tints), the effect file (a material when loaded as a material, an effect
// model when loaded as a model), keyframe animations and maps.
//
// Every parser takes the file's bytes, never reads past them, accepts nothing
// it cannot draw (non-finite numbers, indices out of range, huge counts) and
// reports the first fault as "line N: what"; none of them crashes on any input.
#pragma once

#include "platform/QV3DEngine.h"

#include <stddef.h>
#include <string>
#include <vector>

// A colour variant: SetDetail(nTable, nTint) multiplies the colours by it.
struct KTINT
{
    int   nTable;
    int   nTint;
    float afColor[3];
};

struct KMESH_TRIANGLE
{
    QV3DVECTOR aVertex[3];  // model space, left-handed
    float      afColor[4];  // r, g, b, a in 0..1
    int        nBone;       // the bone the triangle follows; 0 is the root
    // on a closed surface of its bone (each edge met once each way): +1 when
    // (b - a) x (c - a) points out of it, -1 when in, 0 on an open surface.
    // Turned away from the eye, such a triangle is always hidden by another.
    int        nFacing = 0;
    int        anPoint[3] = {0, 0, 0};   // the corners in KMeshData::aPoint
};

struct KMESH_BONE
{
    std::string strName;
    int         nParent;    // -1 for the root
    QV3DVECTOR  vPivot;     // model space
};

struct KMESH_SOCKET
{
    std::string strName;
    int         nBone;
    QV3DVECTOR  vPosition;  // model space
};

struct KMeshData
{
    std::vector<KMESH_TRIANGLE> aTriangle;
    std::vector<KMESH_BONE>     aBone;      // [0] is always "root" at the origin
    std::vector<KMESH_SOCKET>   aSocket;
    std::vector<KTINT>          aTint;
    QV3DVECTOR                  vMin;       // bounding box of the triangles (model space)
    QV3DVECTOR                  vMax;
    // per bone: the box of the triangles that follow it (model space, rest
    // pose); an empty bone has min above max
    std::vector<QV3DVECTOR>     aBoneMin;
    std::vector<QV3DVECTOR>     aBoneMax;
    // the triangles' corners, each place on each bone once (a frame moves
    // each point once, not once per triangle that meets it), and the bone
    // each follows (a triangle's bone, or the root for a bone that is not there)
    std::vector<QV3DVECTOR>     aPoint;
    std::vector<int>            anPointBone;
    float                       fMinAlpha = 1.0f;   // the least alpha of its triangles

    int FindBone(const char* pcszName) const;
    int FindSocket(const char* pcszName) const;
};

enum KEFFECT_SHAPE
{
    KEFFECT_SHAPE_NONE,
    KEFFECT_SHAPE_RING,     // a flat ring about the y axis
    KEFFECT_SHAPE_STAR,     // an octahedron
    KEFFECT_SHAPE_SPHERE,   // a coarse sphere
};

struct KEffectData
{
    float              afColor[4];  // material: multiplies the mesh; effect: the shape's colour
    std::vector<KTINT> aTint;
    int                nShape;      // KEFFECT_SHAPE
    float              fSize;       // radius of the shape
    float              fSpin;       // degrees per second about y
    float              fPulse;      // relative size change over one period
    int                nPeriod;     // ms: one loop of the effect's own animation
    KMeshData          Mesh;        // the shape, built at load
};

struct KANIM_KEY
{
    int            nTime;       // ms
    QV3DVECTOR     vTranslation;
    QV3DQUATERNION qRotation;
    float          fScale;
};

struct KANIM_TRACK
{
    std::string            strBone;
    std::vector<KANIM_KEY> aKey;    // ascending time
};

struct KAnimData
{
    int                      nLength;   // ms, at least 1
    std::vector<KANIM_TRACK> aTrack;
};

struct KMapData
{
    float fGroundY;
    float fGroundHalfSize;
    float fGroundCenterX;
    float fGroundCenterZ;
    float afGroundColor[2][3];  // the two checker colours
    float fTileSize;
    float afSkyColor[2][3];     // zenith, horizon
    QV3DVECTOR vLightDirection; // the way the light travels, unit length
    float afLightColor[3];
    float afAmbient[3];
};

BOOL KParseMesh(const char* pcData, size_t uSize, KMeshData* pMesh, std::string* pstrError);
BOOL KParseEffect(const char* pcData, size_t uSize, KEffectData* pEffect, std::string* pstrError);
BOOL KParseAnimation(const char* pcData, size_t uSize, KAnimData* pAnim, std::string* pstrError);
BOOL KParseMap(const char* pcData, size_t uSize, KMapData* pMap, std::string* pstrError);

// A file that starts with "qvfx" is an effect; anything else is read as a mesh.
BOOL KIsEffectFile(const char* pcData, size_t uSize);

void KDefaultMap(KMapData* pMap);

// The pose of one bone at a time, from a track (ms, clamped to the keys).
void KSampleTrack(const KANIM_TRACK& Track, float fTime, KANIM_KEY* pKey);
