// One fuzz target per engine file format; QV3D_FUZZ_FORMAT picks the parser.
// A parsed file must also be usable: its bone and socket indices in range.
#include "standin/engine/KEngineFormats.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
    const char* pcData = (const char*)pbyData;
    std::string strError;
#if QV3D_FUZZ_FORMAT == 0
    KMeshData Mesh;
    if (KParseMesh(pcData, uSize, &Mesh, &strError))
    {
        // A mesh with triangles but no bones aborts too, since no index is below a bone count of
        // 0.
        for (const KMESH_TRIANGLE& Triangle : Mesh.aTriangle)
            if (Triangle.nBone < 0 || (size_t)Triangle.nBone >= Mesh.aBone.size())
                abort();
        for (const KMESH_SOCKET& Socket : Mesh.aSocket)
            if (Socket.nBone < 0 || (size_t)Socket.nBone >= Mesh.aBone.size())
                abort();
        // Each parent must come before its child, so one forward pass can place the bones: bone 3
        // may name 0, 1 or 2. Bone 0 is left out as it has none before it.
        for (size_t i = 1; i < Mesh.aBone.size(); ++i)
            if (Mesh.aBone[i].nParent < 0 || (size_t)Mesh.aBone[i].nParent >= i)
                abort();
    }
#elif QV3D_FUZZ_FORMAT == 1
    KEffectData Effect;
    if (KParseEffect(pcData, uSize, &Effect, &strError) && !(Effect.nPeriod > 0))
        abort();
#elif QV3D_FUZZ_FORMAT == 2
    KAnimData Anim;
    if (KParseAnimation(pcData, uSize, &Anim, &strError))
    {
        for (const KANIM_TRACK& Track : Anim.aTrack)
        {
            KANIM_KEY Key;
            // The sample time comes from the input's size, so the same input repeats the same run:
            // 4100 bytes give 100. The key is not examined; the call only has to finish cleanly.
            KSampleTrack(Track, (float)(uSize % 4000), &Key);
        }
    }
#else
    KMapData Map;
    // Either result is accepted here, so only a fault inside the parser ends the run.
    KParseMap(pcData, uSize, &Map, &strError);
#endif
    return 0;
}
