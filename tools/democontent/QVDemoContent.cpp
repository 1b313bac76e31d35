/*
 * Generates a set of demo NPC assets as text: bodies and parts as OBJ meshes, animations, effects
 * and one map. QVWriteDemoContent first builds every file in memory as a path with its text, then
 * writes them one after another below the client folder. The mesh builders share KObjWriter, which
 * collects lines and numbers the vertices; the animation builders fill a list of keys that
 * BuildAnimation turns into text. Bones, sockets, tints and colours travel in the meshes as "#@"
 * lines, which a plain OBJ reader takes for comments. QVBuildDemoBodyMesh gives one body at a
 * chosen detail without writing a file.
 */
#include "tools/democontent/QVDemoContent.h"

#include "platform/QVBase.h"

#include <errno.h>
#include <stdarg.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#endif

namespace
{

const float s_fPi = 3.14159265f;

struct KCOLOR
{
    float r, g, b;
};

// Row i belongs to row i of g_aDemoBody: BuildBody uses one index for both tables, so a new body
// needs a row in each, at the same place.
struct KBODY_LOOK
{
    // Multiplies the widths of trunk and limbs but not the heights or the head: the guard, 185
    // tall with 1.10, has its shoulders 24.42 from the middle.
    float  fBuild;          // width against height
    KCOLOR Skin, Shirt, Pants, Hair, Boots;
    BOOL   bRobe;           // a long coat down to the knees
};

// The bodies: build, height and colours differ; every one has the same bones
// and sockets, so the animations and parts fit them all.
const KBODY_LOOK s_aLook[] = {
    {1.10f, {0.93f, 0.76f, 0.62f}, {0.25f, 0.36f, 0.60f}, {0.20f, 0.20f, 0.25f}, {0.15f, 0.10f, 0.08f}, {0.25f, 0.18f, 0.12f}, FALSE},
    {1.35f, {0.90f, 0.72f, 0.56f}, {0.72f, 0.45f, 0.18f}, {0.35f, 0.25f, 0.15f}, {0.30f, 0.20f, 0.10f}, {0.20f, 0.15f, 0.10f}, TRUE},
    {0.95f, {0.88f, 0.74f, 0.64f}, {0.85f, 0.85f, 0.80f}, {0.55f, 0.55f, 0.52f}, {0.90f, 0.90f, 0.90f}, {0.30f, 0.25f, 0.20f}, TRUE},
    {0.95f, {0.97f, 0.82f, 0.70f}, {0.95f, 0.80f, 0.20f}, {0.30f, 0.45f, 0.70f}, {0.10f, 0.08f, 0.06f}, {0.60f, 0.20f, 0.15f}, FALSE},
    {1.55f, {0.70f, 0.52f, 0.40f}, {0.55f, 0.12f, 0.12f}, {0.18f, 0.15f, 0.12f}, {0.05f, 0.05f, 0.05f}, {0.12f, 0.10f, 0.08f}, FALSE},
    {0.85f, {0.98f, 0.85f, 0.76f}, {0.55f, 0.30f, 0.65f}, {0.40f, 0.22f, 0.48f}, {0.20f, 0.10f, 0.05f}, {0.35f, 0.20f, 0.30f}, TRUE},
};

// Collects the text of one file. Vertex numbers run on through all groups, as OBJ counts them per
// file, so each file needs a writer of its own.
class KObjWriter
{
public:
    // The format attribute counts the hidden this as argument 1, hence 2 and 3.
    void Line(const char* pcszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        // A longer line is cut to 255 characters; the newline is added afterwards, so it still
        // ends properly.
        char    szBuffer[256];
        va_list Args;
        va_start(Args, pcszFormat);
        vsnprintf(szBuffer, sizeof(szBuffer), pcszFormat, Args);
        va_end(Args);
        m_str += szBuffer;
        m_str += '\n';
    }

    // Starts a group named after the bone; the faces added next belong to it until another Group
    // call. One bone may have several groups, which is how a leg and its boot get different
    // colours.
    void Group(const char* pcszBone, KCOLOR Color)
    {
        Line("g %s", pcszBone);
        Line("#@color %.3f %.3f %.3f", Color.r, Color.g, Color.b);
    }

    // Returns the number to use in Face: OBJ counts from 1, so the counter is raised first.
    int Vertex(float x, float y, float z)
    {
        Line("v %.3f %.3f %.3f", x, y, z);
        return ++m_nVertices;
    }

    void Face(int a, int b, int c) { Line("f %d %d %d", a, b, c); ++m_nTriangles; }
    // Splits along the diagonal a-c, so the corners must be given in order around the edge.
    void Quad(int a, int b, int c, int d) { Face(a, b, c); Face(a, c, d); }

    // an upright tube from y0 (radius r0) to y1 (radius r1), closed at both ends
    void Tube(float cx, float cz, float y0, float y1, float r0, float r1, int nSides, int nRings, float fDepth = 1.0f)
    {
        // Vertex numbers ring by ring: side i of ring j is at j * nSides + i. With 12 sides and 3
        // rings that is 48 vertices, plus two centres for the ends.
        std::vector<int> anRing;
        for (int j = 0; j <= nRings; ++j)
        {
            // nRings must be at least 1, as it is the divisor here.
            float t = (float)j / nRings;
            float y = y0 + (y1 - y0) * t, r = r0 + (r1 - r0) * t;
            for (int i = 0; i < nSides; ++i)
            {
                float a = 2 * s_fPi * i / nSides;
                // fDepth scales z alone, so a value below 1 gives a trunk that is wider than deep.
                anRing.push_back(Vertex(cx + cosf(a) * r, y, cz + sinf(a) * r * fDepth));
            }
        }
        for (int j = 0; j < nRings; ++j)
            for (int i = 0; i < nSides; ++i)
            {
                // The last side goes back to the first vertex of the ring, which closes the tube
                // without doubled vertices.
                int i1 = (i + 1) % nSides;
                Quad(anRing[j * nSides + i], anRing[j * nSides + i1], anRing[(j + 1) * nSides + i1], anRing[(j + 1) * nSides + i]);
            }
        // One extra vertex in the middle of each end; the loop below fans triangles around it.
        int nBottom = Vertex(cx, y0, cz), nTop = Vertex(cx, y1, cz);
        for (int i = 0; i < nSides; ++i)
        {
            int i1 = (i + 1) % nSides;
            Face(nBottom, anRing[i1], anRing[i]);
            Face(nTop, anRing[nRings * nSides + i], anRing[nRings * nSides + i1]);
        }
    }

    // an ellipsoid; fFrom..fTo of the way from the top pole (0..1) for caps
    void Ball(float cx, float cy, float cz, float rx, float ry, float rz, int nLat, float fTo = 1.0f)
    {
        // The way around is twice the way from pole to pole, so with as many degrees per step the
        // patches stay roughly square.
        int nLon = nLat * 2;
        std::vector<int> anV;
        for (int j = 0; j <= nLat; ++j)
        {
            // The angle from the top pole. With fTo 0.45 it stops at 81 degrees, just above the
            // equator, and the cap stays open below.
            float t = s_fPi * fTo * j / nLat;
            for (int i = 0; i < nLon; ++i)
            {
                float p = 2 * s_fPi * i / nLon;
                // At a pole the sine is practically 0 and the whole row falls on one point. Those
                // vertices are kept so that every row has nLon entries and the index sums below
                // hold; one triangle of each quad there is flat.
                anV.push_back(Vertex(cx + sinf(t) * cosf(p) * rx, cy + cosf(t) * ry, cz + sinf(t) * sinf(p) * rz));
            }
        }
        for (int j = 0; j < nLat; ++j)
            for (int i = 0; i < nLon; ++i)
            {
                int i1 = (i + 1) % nLon;
                Quad(anV[j * nLon + i], anV[j * nLon + i1], anV[(j + 1) * nLon + i1], anV[(j + 1) * nLon + i]);
            }
    }

    // Eight shared corners and twelve triangles; x0, y0, z0 are the lower bounds.
    void Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        int v[8];
        // The bits of i choose the corner: 1 for x1, 2 for y1, 4 for z1. Corner 5 is therefore
        // (x1, y0, z1).
        for (int i = 0; i < 8; ++i)
            v[i] = Vertex(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
        Quad(v[0], v[1], v[3], v[2]);
        Quad(v[4], v[6], v[7], v[5]);
        Quad(v[0], v[4], v[5], v[1]);
        Quad(v[2], v[3], v[7], v[6]);
        Quad(v[0], v[2], v[6], v[4]);
        Quad(v[1], v[5], v[7], v[3]);
    }

    std::string m_str;
    int         m_nVertices  = 0;
    int         m_nTriangles = 0;
};

// Builds a body standing on y 0. Each measure is a fraction of the height H, and widths of trunk
// and limbs also take the build W, so bones, sockets and geometry stay together at any size. The
// caller checks both arguments, as the tables are indexed directly.
std::string BuildBody(int nBody, int nDetail)
{
    const QVDEMO_BODY& Body = g_aDemoBody[nBody];
    const KBODY_LOOK&  Look = s_aLook[nBody];
    const float        H    = Body.fHeight;
    const float        W    = Look.fBuild;
    // Detail 1 gives 8 sides, 1 ring and 4 latitudes; detail 2, used for the written files, gives
    // 16, 6 and 8.
    const int          S    = 8 * nDetail;          // sides of a tube
    const int          R    = 1 + (nDetail - 1) * 5; // rings of a tube
    const int          L    = 4 * nDetail;          // latitudes of a ball
    const float        fShoulder = 0.12f * H * W;
    const float        fArm      = 0.035f * H * W;
    const float        fHip      = 0.055f * H * W;
    KObjWriter         Obj;

    Obj.Line("# demo NPC \"%s\": %.0f units tall, facing +z; made by democontent", Body.pcszName, H);
    // Each line gives bone, parent and position. The position is measured from the body's origin,
    // not from the parent: the spine says 0.56 H, not 0.06 H above the hips. Parents are listed
    // before their children.
    Obj.Line("#@bone hips root 0 %.3f 0", 0.50f * H);
    Obj.Line("#@bone spine hips 0 %.3f 0", 0.56f * H);
    Obj.Line("#@bone head spine 0 %.3f 0", 0.82f * H);
    // The body faces +z, so its left side lies at positive x.
    Obj.Line("#@bone arm_l spine %.3f %.3f 0", fShoulder, 0.78f * H);
    Obj.Line("#@bone arm_r spine %.3f %.3f 0", -fShoulder, 0.78f * H);
    Obj.Line("#@bone leg_l hips %.3f %.3f 0", fHip, 0.50f * H);
    Obj.Line("#@bone leg_r hips %.3f %.3f 0", -fHip, 0.50f * H);
    // 0.995 H is exactly the top of the head ball below (0.905 H + 0.09 H); moving one means
    // moving the other.
    Obj.Line("#@socket S_Head head 0 %.3f 0", 0.995f * H);
    Obj.Line("#@socket S_Face head 0 %.3f %.3f", 0.90f * H, 0.085f * H);
    // The hand sockets share the x of the arm tubes and lie within the hand balls, so a held item
    // follows the hand.
    Obj.Line("#@socket S_RHand arm_r %.3f %.3f %.3f", -fShoulder - fArm, 0.43f * H, 0.02f * H);
    Obj.Line("#@socket S_LHand arm_l %.3f %.3f %.3f", fShoulder + fArm, 0.43f * H, 0.02f * H);
    Obj.Line("#@socket S_Back spine 0 %.3f %.3f", 0.70f * H, -0.08f * H * W);
    // Numbers start at 1. The remainders spread the colours between 0.6 and 1.0 without a random
    // source: tint 1 is 1.000 0.867 0.733.
    for (int i = 1; i <= Body.nTintCount; ++i)
        Obj.Line("#@tint 1 %d %.3f %.3f %.3f", i, 0.6f + 0.4f * ((i * 3) % 4) / 3.0f, 0.6f + 0.4f * ((i * 5 + 1) % 4) / 3.0f,
                 0.6f + 0.4f * ((i * 7 + 2) % 4) / 3.0f);

    // Group comes before the shapes it applies to; the order of these pairs decides which bone
    // moves which part.
    Obj.Group("leg_l", Look.Pants);
    Obj.Tube(fHip, 0, 0.04f * H, 0.50f * H, 0.045f * H * W, 0.055f * H * W, S, R);
    Obj.Group("leg_r", Look.Pants);
    Obj.Tube(-fHip, 0, 0.04f * H, 0.50f * H, 0.045f * H * W, 0.055f * H * W, S, R);
    Obj.Group("leg_l", Look.Boots);
    Obj.Box(fHip - 0.04f * H * W, 0, -0.04f * H, fHip + 0.04f * H * W, 0.05f * H, 0.07f * H);
    Obj.Group("leg_r", Look.Boots);
    Obj.Box(-fHip - 0.04f * H * W, 0, -0.04f * H, -fHip + 0.04f * H * W, 0.05f * H, 0.07f * H);

    Obj.Group("hips", Look.bRobe ? Look.Shirt : Look.Pants);
    // A robe starts lower (0.25 H instead of 0.46 H) and wider. Either way the tube reaches below
    // 0.50 H, where the legs end, and hides their tops.
    Obj.Tube(0, 0, Look.bRobe ? 0.25f * H : 0.46f * H, 0.56f * H, Look.bRobe ? 0.15f * H * W : 0.115f * H * W,
             0.11f * H * W, S, R, 0.75f);
    Obj.Group("spine", Look.Shirt);
    // Begins at 0.56 H, where the hips tube ends and the spine bone sits, so bending the spine
    // opens little of a gap.
    Obj.Tube(0, 0, 0.56f * H, 0.80f * H, 0.105f * H * W, 0.13f * H * W, S, R, 0.7f);
    Obj.Group("head", Look.Skin);
    // The neck runs into both the trunk, which ends at 0.80 H, and the head ball, which starts at
    // 0.815 H.
    Obj.Tube(0, 0, 0.79f * H, 0.84f * H, 0.03f * H, 0.03f * H, S, 1);
    Obj.Ball(0, 0.905f * H, 0, 0.075f * H, 0.09f * H, 0.08f * H, L);
    Obj.Group("head", Look.Hair);
    // The hair is a cap set slightly higher, further back and wider than the head, so it covers
    // the skull and leaves the face free.
    Obj.Ball(0, 0.915f * H, -0.005f * H, 0.08f * H, 0.088f * H, 0.083f * H, L, 0.45f);
    Obj.Group("head", KCOLOR{0.08f, 0.06f, 0.05f});
    // The eyes reach 0.082 H forward while the head ends at 0.08 H, so they show through the skin.
    Obj.Box(0.022f * H, 0.905f * H, 0.072f * H, 0.036f * H, 0.918f * H, 0.082f * H);
    Obj.Box(-0.036f * H, 0.905f * H, 0.072f * H, -0.022f * H, 0.918f * H, 0.082f * H);

    Obj.Group("arm_l", Look.Shirt);
    Obj.Tube(fShoulder + fArm, 0, 0.46f * H, 0.79f * H, fArm, 1.15f * fArm, S, R);
    Obj.Group("arm_r", Look.Shirt);
    Obj.Tube(-fShoulder - fArm, 0, 0.46f * H, 0.79f * H, fArm, 1.15f * fArm, S, R);
    Obj.Group("arm_l", Look.Skin);
    // The hands are small and get fewer latitudes: 5 instead of 8 at detail 2.
    Obj.Ball(fShoulder + fArm, 0.44f * H, 0.005f * H, fArm, 1.3f * fArm, fArm, L / 2 + 1);
    Obj.Group("arm_r", Look.Skin);
    Obj.Ball(-fShoulder - fArm, 0.44f * H, 0.005f * H, fArm, 1.3f * fArm, fArm, L / 2 + 1);
    return Obj.m_str;
}

// The parts are in fixed units and do not scale with the wearer's height.
std::string BuildHatCone()
{
    KObjWriter Obj;
    Obj.Line("# a pointed hat; its origin sits on the head socket");
    Obj.Group("root", KCOLOR{0.55f, 0.12f, 0.10f});
    // Starts 4 below the origin so that the hat reaches down over the head instead of balancing on
    // the socket.
    Obj.Tube(0, 0, -4, 30, 19, 0.5f, 12, 3);
    Obj.Group("root", KCOLOR{0.85f, 0.70f, 0.20f});
    // The band's radius of 20 is larger than the cone's 19, so it stays visible outside it.
    Obj.Tube(0, 0, -4, -1, 20, 20, 12, 1);
    return Obj.m_str;
}

std::string BuildHatFlat()
{
    KObjWriter Obj;
    Obj.Line("# a wide straw hat");
    Obj.Group("root", KCOLOR{0.85f, 0.75f, 0.45f});
    // Brim and crown meet at y -1, the top of the brim.
    Obj.Tube(0, 0, -3, -1, 34, 34, 16, 1);
    Obj.Tube(0, 0, -1, 12, 17, 14, 16, 2);
    return Obj.m_str;
}

// Laid out along z, the way the bodies face. The origin is in the middle of the grip, and grip,
// guard and blade meet at z 6 and z 8.
std::string BuildSword()
{
    KObjWriter Obj;
    Obj.Line("# a sword held at its grip, pointing forward");
    Obj.Group("root", KCOLOR{0.35f, 0.20f, 0.10f});
    Obj.Box(-1.5f, -1.5f, -6, 1.5f, 1.5f, 6);
    Obj.Group("root", KCOLOR{0.75f, 0.65f, 0.25f});
    Obj.Box(-8, -1.5f, 6, 8, 1.5f, 8);
    Obj.Group("root", KCOLOR{0.80f, 0.82f, 0.86f});
    Obj.Box(-2.5f, -0.6f, 8, 2.5f, 0.6f, 75);
    return Obj.m_str;
}

std::string BuildStaff()
{
    KObjWriter Obj;
    Obj.Line("# a walking staff with an orb on top");
    Obj.Group("root", KCOLOR{0.45f, 0.30f, 0.15f});
    // The origin is where the hand holds it. The guard's hand socket is at 79.55, so with 80 units
    // below the origin the foot of the staff comes to the ground.
    Obj.Tube(0, 0, -80, 90, 2.2f, 2.8f, 8, 4);
    Obj.Group("root", KCOLOR{0.40f, 0.70f, 0.95f});
    // Centre 98 less radius 8 is 90, the top of the shaft.
    Obj.Ball(0, 98, 0, 8, 8, 8, 5);
    return Obj.m_str;
}

std::string BuildMask()
{
    KObjWriter Obj;
    Obj.Line("# a half mask worn on the face socket");
    Obj.Group("root", KCOLOR{0.95f, 0.95f, 0.92f});
    Obj.Box(-11, -2, -1, 11, 8, 2);
    Obj.Group("root", KCOLOR{0.75f, 0.10f, 0.10f});
    // The eye patches begin at z 2, the front of the plate, and stand out by one unit.
    Obj.Box(-9, 1, 2, -3, 5, 3);
    Obj.Box(3, 1, 2, 9, 5, 3);
    return Obj.m_str;
}

// animation keys: bone, time, translation, rotation in degrees (x, y, z)
struct KKEY
{
    // Not owned; the builders here pass string literals.
    const char* pcszBone;
    int         nTime;
    float       t[3];
    float       r[3];
};

// Writes the keys in the order given and does not sort them, so callers list each bone's keys by
// rising time. KObjWriter serves only as a line buffer here.
std::string BuildAnimation(const char* pcszComment, int nLength, const std::vector<KKEY>& aKey)
{
    KObjWriter Text;
    Text.Line("qvanim 1");
    Text.Line("# %s", pcszComment);
    Text.Line("length %d", nLength);
    for (const KKEY& Key : aKey)
        Text.Line("key %s %d %g %g %g %g %g %g", Key.pcszBone, Key.nTime, Key.t[0], Key.t[1], Key.t[2], Key.r[0], Key.r[1], Key.r[2]);
    return Text.m_str;
}

// a loop of nLength ms: the bone swings between a and b on a sine
void Sway(std::vector<KKEY>* paKey, const char* pcszBone, int nLength, int nSteps, const float* pfA, const float* pfB,
          float fPhase, BOOL bMove)
{
    // Counts up to and including nSteps: the last key, at nLength, repeats the pose of the first,
    // so the loop closes without a jump.
    for (int i = 0; i <= nSteps; ++i)
    {
        // s runs between 0 (pose a) and 1 (pose b). fPhase is in whole turns: 0 starts halfway
        // between the poses, 0.25 starts at b.
        float s = 0.5f + 0.5f * sinf(2 * s_fPi * ((float)i / nSteps + fPhase));
        // Multiplied before dividing, to keep whole milliseconds: step 3 of 8 in 2400 ms is at
        // 900.
        KKEY  Key = {pcszBone, nLength * i / nSteps, {0, 0, 0}, {0, 0, 0}};
        for (int k = 0; k < 3; ++k)
        {
            // Rounded to two decimals below, which keeps the text short; bMove decides whether the
            // value is a translation or a rotation.
            float v = pfA[k] + (pfB[k] - pfA[k]) * s;
            (bMove ? Key.t : Key.r)[k] = roundf(v * 100.0f) / 100.0f;
        }
        paKey->push_back(Key);
    }
}

std::string BuildIdle(int nLength, float fAmount)
{
    std::vector<KKEY> aKey;
    float a0[3] = {0, 0, 0};
    float aBob[3] = {0, -1.5f * fAmount, 0};
    float aBreath[3] = {2.5f * fAmount, 0, 0};
    float aHeadA[3] = {0, -6 * fAmount, 0}, aHeadB[3] = {2 * fAmount, 6 * fAmount, 0};
    float aArmL[3] = {0, 0, 4 * fAmount}, aArmR[3] = {0, 0, -4 * fAmount};
    Sway(&aKey, "root", nLength, 8, a0, aBob, 0.0f, TRUE);
    // Breath and head get their own phases so that the parts do not all turn at the same moment.
    Sway(&aKey, "spine", nLength, 8, a0, aBreath, 0.25f, FALSE);
    Sway(&aKey, "head", nLength, 8, aHeadA, aHeadB, 0.1f, FALSE);
    Sway(&aKey, "arm_l", nLength, 8, a0, aArmL, 0.0f, FALSE);
    Sway(&aKey, "arm_r", nLength, 8, a0, aArmR, 0.0f, FALSE);
    return BuildAnimation("standing, breathing and looking around; loops", nLength, aKey);
}

std::string BuildWalk()
{
    std::vector<KKEY> aKey;
    float aF[3] = {28, 0, 0}, aB[3] = {-28, 0, 0}, a0[3] = {0, 0, 0}, aBob[3] = {0, 2, 0};
    // Opposite limbs get the two poses swapped. A quarter into the loop the left leg is at -28
    // degrees, the right leg at 28 and the left arm at 28, so each arm swings against the leg of
    // its side.
    Sway(&aKey, "leg_l", 1000, 8, aF, aB, 0.0f, FALSE);
    Sway(&aKey, "leg_r", 1000, 8, aB, aF, 0.0f, FALSE);
    Sway(&aKey, "arm_l", 1000, 8, aB, aF, 0.0f, FALSE);
    Sway(&aKey, "arm_r", 1000, 8, aF, aB, 0.0f, FALSE);
    // The body bobs twice per stride, so this covers only the first 500 ms.
    Sway(&aKey, "root", 500, 4, a0, aBob, 0.0f, TRUE);
    // The second bob, keys at 625 to 1000 ms. It starts at 1 because Sway has already written the
    // key at 500.
    for (int i = 1; i <= 4; ++i)
        aKey.push_back(KKEY{"root", 500 + i * 125, {0, 2.0f * (0.5f + 0.5f * sinf(2 * s_fPi * i / 4)), 0}, {0, 0, 0}});
    return BuildAnimation("walking on the spot; loops", 1000, aKey);
}

// Both bones begin and end at zero, so the body is back in its rest pose when the animation is
// over.
std::string BuildWave()
{
    std::vector<KKEY> aKey = {
        {"arm_r", 0, {0, 0, 0}, {0, 0, 0}},       {"arm_r", 400, {0, 0, 0}, {0, 0, -150}},
        {"arm_r", 600, {0, 0, 0}, {0, 0, -125}},  {"arm_r", 800, {0, 0, 0}, {0, 0, -155}},
        {"arm_r", 1000, {0, 0, 0}, {0, 0, -125}}, {"arm_r", 1200, {0, 0, 0}, {0, 0, -150}},
        {"arm_r", 1600, {0, 0, 0}, {0, 0, 0}},    {"head", 0, {0, 0, 0}, {0, 0, 0}},
        {"head", 400, {0, 0, 0}, {0, -15, 5}},    {"head", 1600, {0, 0, 0}, {0, 0, 0}},
    };
    return BuildAnimation("raises the right arm and waves; plays once", 1600, aKey);
}

std::string BuildAttack()
{
    // The arm is raised until 450 ms, strikes by 700 and returns by 1200; the spine twists one way
    // for the swing and the other way for the blow, when the root is also 8 units forward.
    std::vector<KKEY> aKey = {
        {"arm_r", 0, {0, 0, 0}, {0, 0, 0}},      {"arm_r", 450, {0, 0, 0}, {-165, 0, -10}},
        {"arm_r", 700, {0, 0, 0}, {-45, 0, 0}},  {"arm_r", 1200, {0, 0, 0}, {0, 0, 0}},
        {"spine", 0, {0, 0, 0}, {0, 0, 0}},      {"spine", 450, {0, 0, 0}, {-5, 25, 0}},
        {"spine", 700, {0, 0, 0}, {10, -20, 0}}, {"spine", 1200, {0, 0, 0}, {0, 0, 0}},
        {"root", 0, {0, 0, 0}, {0, 0, 0}},       {"root", 700, {0, 0, 8}, {0, 0, 0}},
        {"root", 1200, {0, 0, 0}, {0, 0, 0}},
    };
    return BuildAnimation("an overhead strike with the right arm; plays once", 1200, aKey);
}

std::string BuildDie()
{
    // The root has the same key at 1100 and 2000, which holds the lying pose to the end instead of
    // returning to rest.
    std::vector<KKEY> aKey = {
        {"root", 0, {0, 0, 0}, {0, 0, 0}},         {"root", 300, {0, 0, -5}, {-10, 0, 0}},
        {"root", 1100, {0, 8, -20}, {-88, 0, 0}},  {"root", 2000, {0, 8, -20}, {-88, 0, 0}},
        {"arm_l", 0, {0, 0, 0}, {0, 0, 0}},        {"arm_l", 1100, {0, 0, 0}, {0, 0, 60}},
        {"arm_r", 0, {0, 0, 0}, {0, 0, 0}},        {"arm_r", 1100, {0, 0, 0}, {0, 0, -60}},
        {"head", 0, {0, 0, 0}, {0, 0, 0}},         {"head", 1100, {0, 0, 0}, {-20, 30, 0}},
    };
    return BuildAnimation("falls on the back and stays down; plays once", 2000, aKey);
}

// A file waiting to be written; the path is relative to the client folder and points at static
// text.
struct KFILE
{
    const char* pcszPath;
    std::string strText;
};

// Makes each folder on the way to strFile, outermost first. The part after the last separator is
// the file itself and is not made: "out/data/x.obj" makes "out" and "out/data".
BOOL MakeFolders(const std::string& strFile)
{
    // Starts at 1 so that a leading separator does not ask for a folder with an empty name.
    for (size_t i = 1; i < strFile.size(); ++i)
    {
        if (strFile[i] != '/' && strFile[i] != '\\')
            continue;
        std::string strFolder = strFile.substr(0, i);
#ifdef _WIN32
        int nRet = _mkdir(strFolder.c_str());
#else
        int nRet = mkdir(strFolder.c_str(), 0755);
#endif
        // A folder that is already there is the normal case on a second run and counts as success.
        if (nRet != 0 && errno != EEXIST)
            return FALSE;
    }
    return TRUE;
}

// Writes to a temporary file beside the target and renames it when complete, so an interrupted
// write does not leave half a file under the real name. Failures at any step end at Exit0.
BOOL WriteText(const std::string& strPath, const std::string& strText)
{
    BOOL        bResult = FALSE;
    std::string strTemp = strPath + ".tmp";
    FILE*       pFile   = NULL;

    if (!MakeFolders(strPath))
        goto Exit0;
    pFile = fopen(strTemp.c_str(), "wb");
    if (!pFile)
        goto Exit0;
    if (fwrite(strText.data(), 1, strText.size(), pFile) != strText.size())
        goto Exit0;
    // Closing flushes the buffered bytes, so a full disk may show up only here. The pointer is
    // cleared in either case, or Exit0 would close the file a second time.
    if (fclose(pFile) != 0)
    {
        pFile = NULL;
        goto Exit0;
    }
    pFile = NULL;
    // rename does not replace an existing file on Windows, so the old one goes first; a missing
    // one is no error.
    remove(strPath.c_str());
    if (rename(strTemp.c_str(), strPath.c_str()) != 0)
        goto Exit0;
    bResult = TRUE;
Exit0:
    if (pFile)
        fclose(pFile);
    if (!bResult)
    {
        // Takes away the partial temporary file; when it was never made, the call does nothing.
        remove(strTemp.c_str());
        QVLogPrintf(QVLOG_ERR, "democontent: cannot write \"%s\"\n", strPath.c_str());
    }
    return bResult;
}

}  // namespace

// The position in this table is the body number that QVBuildDemoBodyMesh takes; the last column is
// the number of tint lines in the mesh.
const QVDEMO_BODY g_aDemoBody[] = {
    {"guard", "data/source/npc/body/guard.obj", 185.0f, 3},
    {"merchant", "data/source/npc/body/merchant.obj", 170.0f, 3},
    {"elder", "data/source/npc/body/elder.obj", 165.0f, 2},
    {"child", "data/source/npc/body/child.obj", 120.0f, 2},
    {"brute", "data/source/npc/body/brute.obj", 215.0f, 3},
    {"lady", "data/source/npc/body/lady.obj", 175.0f, 3},
};
const int g_nDemoBodyCount = (int)(sizeof(g_aDemoBody) / sizeof(g_aDemoBody[0]));

// Guards BuildBody, which indexes its tables unchecked; an empty string means a refused argument.
// Detail 16 already gives tubes of 128 sides and 76 rings.
std::string QVBuildDemoBodyMesh(int nBody, int nDetail)
{
    if (nBody < 0 || nBody >= g_nDemoBodyCount || nDetail < 1 || nDetail > 16)
        return std::string();
    return BuildBody(nBody, nDetail);
}

// Stops at the first file that cannot be written; those written before it stay. A NULL or empty
// folder means the current directory.
BOOL QVWriteDemoContent(const char* pcszClientFolder)
{
    std::vector<KFILE> aFile;
    for (int i = 0; i < g_nDemoBodyCount; ++i)
        aFile.push_back(KFILE{g_aDemoBody[i].pcszMesh, BuildBody(i, 2)});
    aFile.push_back(KFILE{"data/source/npc/parts/hat_cone.obj", BuildHatCone()});
    aFile.push_back(KFILE{"data/source/npc/parts/hat_flat.obj", BuildHatFlat()});
    aFile.push_back(KFILE{"data/source/npc/parts/sword.obj", BuildSword()});
    aFile.push_back(KFILE{"data/source/npc/parts/staff.obj", BuildStaff()});
    aFile.push_back(KFILE{"data/source/npc/parts/mask.obj", BuildMask()});

    // materials (shape none: as an effect they draw nothing) and effects
    aFile.push_back(KFILE{"data/source/npc/fx/steel.fx",
                          "qvfx 1\n# grey metal; tints 1..2 darken and warm it\ncolor 0.9 0.92 0.95\n"
                          "tint 1 1 0.7 0.7 0.75\ntint 1 2 1 0.85 0.7\n"});
    aFile.push_back(KFILE{"data/source/npc/fx/gold.fx",
                          "qvfx 1\n# gold; tints 1..3 are red, green and pale gold\ncolor 1 0.85 0.35\n"
                          "tint 1 1 1 0.6 0.6\ntint 1 2 0.7 1 0.7\ntint 1 3 1 1 0.8\n"});
    aFile.push_back(KFILE{"data/source/npc/fx/cloth.fx",
                          "qvfx 1\n# plain cloth: the mesh's own colours; tints 1..3 recolour\ncolor 1 1 1\n"
                          "tint 1 1 0.6 0.7 1\ntint 1 2 1 0.6 0.6\ntint 1 3 0.7 1 0.7\n"});
    aFile.push_back(KFILE{"data/source/npc/fx/aura_blue.fx",
                          "qvfx 1\n# a slowly turning, breathing blue ring; loops\ncolor 0.35 0.65 1 0.6\n"
                          "shape ring 32\nspin 60\npulse 0.12\nperiod 1500\n"});
    aFile.push_back(KFILE{"data/source/npc/fx/spark_red.fx",
                          "qvfx 1\n# a red spark spinning fast; loops\ncolor 1 0.3 0.2 0.9\n"
                          "shape star 6\nspin 360\npulse 0.3\nperiod 800\n"});
    aFile.push_back(KFILE{"data/source/npc/fx/orb_green.fx",
                          "qvfx 1\n# a green orb; as a play-once effect it lasts one period\ncolor 0.3 1 0.4 0.7\n"
                          "shape sphere 9\npulse 0.2\nperiod 1000\n"});

    aFile.push_back(KFILE{"data/source/npc/anim/idle.ani", BuildIdle(2400, 1.0f)});
    aFile.push_back(KFILE{"data/source/npc/anim/idle_calm.ani", BuildIdle(3600, 0.6f)});
    aFile.push_back(KFILE{"data/source/npc/anim/walk.ani", BuildWalk()});
    aFile.push_back(KFILE{"data/source/npc/anim/wave.ani", BuildWave()});
    aFile.push_back(KFILE{"data/source/npc/anim/attack.ani", BuildAttack()});
    aFile.push_back(KFILE{"data/source/npc/anim/die.ani", BuildDie()});

    // the start-up camera stands at (6810.3, 692.028, 5229.05) and looks at
    // (6853, 650, 5670): the ground is at the NPC's feet (y 530), the light
    // comes from behind the camera's left shoulder
    aFile.push_back(KFILE{"data/source/maps/divedo/divedo.Map",
                          "qvmap 1\n# the divedo square: grass around the NPC's place at (6853, 530, 5670)\n"
                          "ground 530 6853 5670 2400 150 0.42 0.58 0.33 0.37 0.52 0.29\n"
                          "sky 0.30 0.50 0.82 0.78 0.86 0.93\n"
                          "light 0.45 -0.8 0.55 0.85 0.82 0.75\n"
                          "ambient 0.38 0.38 0.42\n"});

    std::string strRoot = pcszClientFolder ? pcszClientFolder : "";
    // The separator is added only to a non-empty root: an empty one would become "/" and send the
    // files to the root of the disk.
    if (!strRoot.empty() && strRoot.back() != '/' && strRoot.back() != '\\')
        strRoot += '/';
    for (const KFILE& File : aFile)
        if (!WriteText(strRoot + File.pcszPath, File.strText))
            return FALSE;
    return TRUE;
}
