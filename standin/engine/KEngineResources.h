// KEngineResources: reads the engine's files through the game's file system
// and keeps each parsed file once, by path ('/' and '\' alike, any case), for
// as long as the engine lives. A missing or malformed file gives null and one
// log line naming the file and the fault.
#pragma once

#include "standin/engine/KEngineFormats.h"

#include <memory>
#include <string>

std::shared_ptr<const KMeshData>   KLoadMesh(const char* pcszPath);
std::shared_ptr<const KEffectData> KLoadEffect(const char* pcszPath);
std::shared_ptr<const KAnimData>   KLoadAnimation(const char* pcszPath);
BOOL                               KLoadMap(const char* pcszPath, KMapData* pMap);

// a model file: an effect when it starts with "qvfx", else a mesh
BOOL KLoadModelFile(const char* pcszPath, std::shared_ptr<const KMeshData>* ppMesh,
                    std::shared_ptr<const KEffectData>* ppEffect);

void KClearResourceCache();

// the base library's file system (KEngineFiles.cpp)
BOOL KReadGameFile(const char* pcszPath, std::string* pstrBytes);
