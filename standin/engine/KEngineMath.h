// KEngineMath: the few vector, quaternion and matrix routines of the stand-in
// engine. Matrices are for row vectors (p' = p * M), as Direct3D has them,
// and the space is left-handed with y up.
#pragma once

#include "platform/QV3DEngine.h"
#include <math.h>

namespace qv3d
{

inline QV3DVECTOR Vec(float x, float y, float z) { QV3DVECTOR v = {x, y, z}; return v; }
inline QV3DVECTOR operator+(QV3DVECTOR a, QV3DVECTOR b) { return Vec(a.x + b.x, a.y + b.y, a.z + b.z); }
inline QV3DVECTOR operator-(QV3DVECTOR a, QV3DVECTOR b) { return Vec(a.x - b.x, a.y - b.y, a.z - b.z); }
inline QV3DVECTOR operator*(QV3DVECTOR a, float f) { return Vec(a.x * f, a.y * f, a.z * f); }
inline float      Dot(QV3DVECTOR a, QV3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline QV3DVECTOR Cross(QV3DVECTOR a, QV3DVECTOR b)
{
    return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float      Length(QV3DVECTOR a) { return sqrtf(Dot(a, a)); }
// A vector of zero length, or one whose length comes out as NaN, gives the zero vector and no
// division by zero. Callers that build an axis from it, such as QuatAxisAngle and MatLookAtLH,
// then work with a zero axis.
inline QV3DVECTOR Normalize(QV3DVECTOR a)
{
    float fLength = Length(a);
    return fLength > 0.0f ? a * (1.0f / fLength) : Vec(0.0f, 0.0f, 0.0f);
}

inline QV3DQUATERNION Quat(float x, float y, float z, float w) { QV3DQUATERNION q = {x, y, z, w}; return q; }
inline QV3DQUATERNION QuatIdentity() { return Quat(0.0f, 0.0f, 0.0f, 1.0f); }

// a then b (as D3DXQuaternionMultiply(a, b): rotating by a, then by b)
inline QV3DQUATERNION QuatMul(QV3DQUATERNION a, QV3DQUATERNION b)
{
    return Quat(b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
                b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
                b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
                b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z);
}

inline QV3DQUATERNION QuatNormalize(QV3DQUATERNION q)
{
    float f = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated test so that a NaN length also ends in the identity, as a zero
    // quaternion does.
    if (!(f > 0.0f))
        return QuatIdentity();
    f = 1.0f / f;
    return Quat(q.x * f, q.y * f, q.z * f, q.w * f);
}

inline QV3DQUATERNION QuatAxisAngle(QV3DVECTOR vAxis, float fRadians)
{
    QV3DVECTOR v = Normalize(vAxis);
    // The axis may have any length but zero. A quaternion holds half the angle: 90 degrees about y
    // gives (0, 0.7071, 0, 0.7071).
    float      s = sinf(fRadians * 0.5f);
    return Quat(v.x * s, v.y * s, v.z * s, cosf(fRadians * 0.5f));
}

// Euler angles in degrees, applied about x, then y, then z.
inline QV3DQUATERNION QuatEulerDegrees(float fX, float fY, float fZ)
{
    const float fToRad = 3.14159265f / 180.0f;
    QV3DQUATERNION qX = QuatAxisAngle(Vec(1, 0, 0), fX * fToRad);
    QV3DQUATERNION qY = QuatAxisAngle(Vec(0, 1, 0), fY * fToRad);
    QV3DQUATERNION qZ = QuatAxisAngle(Vec(0, 0, 1), fZ * fToRad);
    return QuatMul(QuatMul(qX, qY), qZ);
}

inline QV3DQUATERNION QuatSlerp(QV3DQUATERNION a, QV3DQUATERNION b, float t)
{
    float fCos = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so b is negated when the two lie more than a quarter turn
    // apart as 4D vectors. Without this the blend would take the long way round.
    if (fCos < 0.0f)
    {
        b    = Quat(-b.x, -b.y, -b.z, -b.w);
        fCos = -fCos;
    }
    float fA = 1.0f - t;
    float fB = t;
    // Close to 1 the sine below nears zero, and rounding can push fCos above 1, where acosf gives
    // NaN. Such close rotations keep the linear weights, and the final normalize restores unit
    // length. Otherwise, with fCos = 0 and t = 0.5, both weights are 0.7071.
    if (fCos < 0.9995f)
    {
        float fAngle = acosf(fCos);
        float fSin   = sinf(fAngle);
        fA = sinf((1.0f - t) * fAngle) / fSin;
        fB = sinf(t * fAngle) / fSin;
    }
    return QuatNormalize(Quat(a.x * fA + b.x * fB, a.y * fA + b.y * fB, a.z * fA + b.z * fB, a.w * fA + b.w * fB));
}

// The rotation that turns direction a into direction b.
inline QV3DQUATERNION QuatBetween(QV3DVECTOR a, QV3DVECTOR b)
{
    a = Normalize(a);
    b = Normalize(b);
    float fCos = Dot(a, b);
    // For opposite directions the cross product and 1 + fCos both vanish, so the general formula
    // has no axis to offer. Any axis at right angles to a serves for the half turn: y crossed with
    // a, or x crossed with a when a itself is vertical.
    if (fCos < -0.9999f)
    {
        QV3DVECTOR vAxis = Cross(Vec(0, 1, 0), a);
        if (Length(vAxis) < 1e-4f)
            vAxis = Cross(Vec(1, 0, 0), a);
        return QuatAxisAngle(vAxis, 3.14159265f);
    }
    QV3DVECTOR v = Cross(a, b);
    // With an angle A between them, the cross product has length sin A and w is 1 + cos A, which
    // normalize to sin(A/2) and cos(A/2) without any trigonometry. From (0,0,1) to (1,0,0) this is
    // (0,1,0,1), normalized to 90 degrees about y.
    return QuatNormalize(Quat(v.x, v.y, v.z, 1.0f + fCos));
}

inline QV3DMATRIX MatIdentity()
{
    QV3DMATRIX m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return m;
}

inline QV3DMATRIX MatMul(const QV3DMATRIX& a, const QV3DMATRIX& b)
{
    // The product is built in a local, so a caller may assign it to one of its own operands. With
    // row vectors a takes effect first, then b.
    QV3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

inline QV3DMATRIX MatTranslation(QV3DVECTOR v)
{
    QV3DMATRIX m = MatIdentity();
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
    return m;
}

inline QV3DMATRIX MatScaling(QV3DVECTOR v)
{
    QV3DMATRIX m = MatIdentity();
    m.m[0][0] = v.x;
    m.m[1][1] = v.y;
    m.m[2][2] = v.z;
    return m;
}

inline QV3DMATRIX MatRotation(QV3DQUATERNION q)
{
    QV3DMATRIX m = MatIdentity();
    m.m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
    m.m[0][1] = 2 * (q.x * q.y + q.z * q.w);
    m.m[0][2] = 2 * (q.x * q.z - q.y * q.w);
    m.m[1][0] = 2 * (q.x * q.y - q.z * q.w);
    m.m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
    m.m[1][2] = 2 * (q.y * q.z + q.x * q.w);
    m.m[2][0] = 2 * (q.x * q.z + q.y * q.w);
    m.m[2][1] = 2 * (q.y * q.z - q.x * q.w);
    m.m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
    return m;
}

// scale, then rotate, then move
inline QV3DMATRIX MatSRT(QV3DVECTOR vScale, QV3DQUATERNION qRotation, QV3DVECTOR vTranslation)
{
    QV3DMATRIX m = MatMul(MatScaling(vScale), MatRotation(qRotation));
    // Scale times rotation leaves the last row at (0,0,0,1), so writing the translation there
    // equals a third multiplication by MatTranslation.
    m.m[3][0] = vTranslation.x;
    m.m[3][1] = vTranslation.y;
    m.m[3][2] = vTranslation.z;
    return m;
}

inline QV3DVECTOR TransformCoord(QV3DVECTOR p, const QV3DMATRIX& m)
{
    float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // The matrices from MatSRT keep w at 1 and skip the divide. It matters for projections, and a
    // w of zero leaves the point undivided.
    if (w != 0.0f && w != 1.0f)
        return Vec(x / w, y / w, z / w);
    return Vec(x, y, z);
}

// the eye at vEye looking at vAt (D3DXMatrixLookAtLH)
inline QV3DMATRIX MatLookAtLH(QV3DVECTOR vEye, QV3DVECTOR vAt, QV3DVECTOR vUp)
{
    QV3DVECTOR vZ = Normalize(vAt - vEye);
    // vUp must not be parallel to the view direction, or this cross product is zero and the x and
    // y axes collapse. vY needs no normalizing, since vZ and vX are perpendicular unit vectors.
    QV3DVECTOR vX = Normalize(Cross(vUp, vZ));
    QV3DVECTOR vY = Cross(vZ, vX);
    QV3DMATRIX m = MatIdentity();
    m.m[0][0] = vX.x; m.m[0][1] = vY.x; m.m[0][2] = vZ.x;
    m.m[1][0] = vX.y; m.m[1][1] = vY.y; m.m[1][2] = vZ.y;
    m.m[2][0] = vX.z; m.m[2][1] = vY.z; m.m[2][2] = vZ.z;
    // The axes stand in the columns, which inverts the rotation. These dot products then bring
    // vEye itself to the origin.
    m.m[3][0] = -Dot(vX, vEye);
    m.m[3][1] = -Dot(vY, vEye);
    m.m[3][2] = -Dot(vZ, vEye);
    return m;
}

// D3DXMatrixPerspectiveFovLH: clip z runs from 0 (near) to w (far)
inline QV3DMATRIX MatPerspectiveLH(float fFovY, float fAspect, float fNear, float fFar)
{
    float      fYScale = 1.0f / tanf(fFovY * 0.5f);
    QV3DMATRIX m       = {};
    m.m[0][0] = fYScale / fAspect;
    m.m[1][1] = fYScale;
    // fNear and fFar must differ. With near 1 and far 101 the two terms are 1.01 and -1.01: z = 1
    // gives 0, and z = 101 gives 101, equal to w.
    m.m[2][2] = fFar / (fFar - fNear);
    // Copies the view-space z into w, so the later divide by w shrinks distant things.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -fNear * fFar / (fFar - fNear);
    return m;
}

}  // namespace qv3d
