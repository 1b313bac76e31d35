// QVDemoContent: writes the engine files of the demo game client (meshes,
// materials and effects, animations, the map) into a client folder. The
// output is the same on every run. docs/engine.md lists every path written.
#pragma once

#include "platform/QVTypes.h"

#include <string>

// One NPC body of the demo content, for the represent files that use it.
struct QVDEMO_BODY
{
    const char* pcszName;       // "guard"
    const char* pcszMesh;       // "data/source/npc/body/guard.obj"
    float       fHeight;        // model units from the feet to the top of the head
    int         nTintCount;     // tints 1..n of tint table 1 exist
};

extern const QVDEMO_BODY g_aDemoBody[];
extern const int         g_nDemoBodyCount;

// Writes every file under pcszClientFolder (folders are made as needed);
// FALSE with a log line when a file cannot be written.
BOOL QVWriteDemoContent(const char* pcszClientFolder);

// The OBJ text of body nBody (0 .. g_nDemoBodyCount - 1); nDetail 2 is the
// demo's own, higher values subdivide every limb (nDetail 5: over 10,000
// triangles, for benchmarks).
std::string QVBuildDemoBodyMesh(int nBody, int nDetail);
