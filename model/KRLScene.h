// KRLScene: one scene of the represent context: the engine scene with the
// model layer's collector and model registry of that scene. The represent
// context creates and deletes it; the record itself releases nothing (the
// context runs the collector's Exit, removes the output window and the
// engine scene first).
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"
#include "model/KModelGCMgr.h"
#include "model/KModelMgr.h"

struct KRLScene
{
    KRLScene();
    ~KRLScene();

    KModelGCMgr ModelGCMgr;
    KModelMgr   ModelMgr;
    DWORD       dwScene;                            // set when the scene is registered
    IQV3DScene* p3DScene;                           // not released by the record
    int         nOutputWindowID;                    // -1: no output window
};
