// KRepresentCore: the part of the represent context that the model layer
// reads: the engine's model manager, through which the collector loads
// models, and the frame counter that throttles the collector's warning.
// The represent context is one; the model layer reaches it through
// s_pRepresentCore and needs nothing else of the context (scenes, the scene
// character, the tables, the file store).
//
// Rules for callers:
// - s_pRepresentCore is set by KRepresent::Init and cleared by
//   KRepresent::UnInit: null whenever there is no context.
// - The core keeps the model manager without owning it.
// - Main thread only.
#pragma once

#include "platform/QVTypes.h"
#include "platform/QV3DEngine.h"

struct KRepresentCore
{
    KRepresentCore();

    IQV3DModelManager* m_pi3DModelManager;          // not owned; the collector loads models through it
    DWORD              m_dwFrame;                   // frames since start; throttles the collector's warning
};

extern KRepresentCore* s_pRepresentCore;            // the one context's core, null without a context
