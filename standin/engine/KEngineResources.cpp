/*
 * Turns a path into parsed engine data. Bytes come from the reader hook in the engine state or
 * from the game's file system, go to the parser for the wanted kind, and the result is shared
 * read-only through one cache per kind. Maps are parsed into the caller's struct instead and not
 * cached.
 */
#include "standin/engine/KEngineResources.h"
#include "standin/engine/KEngine.h"

#include "platform/QVBase.h"

namespace
{

// Folds ASCII letters only: "Data\NPC.Mesh" becomes "data/npc.mesh". The key serves the cache
// alone; the file is read by the path as given.
std::string CacheKey(const char* pcszPath)
{
    std::string strKey = pcszPath;
    for (char& c : strKey)
    {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return strKey;
}

BOOL ReadFile(const char* pcszPath, std::string* pstrBytes)
{
    KQV3DFILEREADER pfnReader = KGetEngineState().pfnReader;
    return pfnReader ? pfnReader(pcszPath, pstrBytes) : KReadGameFile(pcszPath, pstrBytes);
}

void LogFailure(const char* pcszPath, const std::string& strWhy)
{
    QVLogPrintf(QVLOG_ERR, "QV3DEngine: cannot load \"%s\": %s\n", pcszPath, strWhy.c_str());
}

// A null or empty path gives null without a log line. Failures are not cached, so the next call
// tries the file again.
template <typename T, typename PARSE>
std::shared_ptr<const T> Load(std::map<std::string, std::shared_ptr<const T>>& Cache, const char* pcszPath, PARSE Parse)
{
    std::string strBytes;
    std::string strError;
    if (!pcszPath || !pcszPath[0])
        return nullptr;
    std::string strKey = CacheKey(pcszPath);
    auto it = Cache.find(strKey);
    if (it != Cache.end())
        return it->second;
    if (!ReadFile(pcszPath, &strBytes))
    {
        LogFailure(pcszPath, "no such file");
        return nullptr;
    }
    // Parsed into a fresh object that enters the cache only on success, so no caller gets a
    // half-filled one.
    std::shared_ptr<T> pData = std::make_shared<T>();
    if (!Parse(strBytes.data(), strBytes.size(), pData.get(), &strError))
    {
        LogFailure(pcszPath, strError);
        return nullptr;
    }
    Cache[strKey] = pData;
    return pData;
}

}  // namespace

std::shared_ptr<const KMeshData> KLoadMesh(const char* pcszPath)
{
    return Load<KMeshData>(KGetEngineState().MeshCache, pcszPath, KParseMesh);
}

std::shared_ptr<const KEffectData> KLoadEffect(const char* pcszPath)
{
    return Load<KEffectData>(KGetEngineState().EffectCache, pcszPath, KParseEffect);
}

std::shared_ptr<const KAnimData> KLoadAnimation(const char* pcszPath)
{
    return Load<KAnimData>(KGetEngineState().AnimCache, pcszPath, KParseAnimation);
}

BOOL KLoadMap(const char* pcszPath, KMapData* pMap)
{
    std::string strBytes;
    std::string strError;
    if (!ReadFile(pcszPath, &strBytes))
    {
        LogFailure(pcszPath, "no such file");
        return FALSE;
    }
    if (!KParseMap(strBytes.data(), strBytes.size(), pMap, &strError))
    {
        LogFailure(pcszPath, strError);
        return FALSE;
    }
    return TRUE;
}

// pcszPath must not be null. An uncached path is read here to tell its kind and again by the
// loader. On FALSE both results are null.
BOOL KLoadModelFile(const char* pcszPath, std::shared_ptr<const KMeshData>* ppMesh,
                    std::shared_ptr<const KEffectData>* ppEffect)
{
    KEngineState& State = KGetEngineState();
    std::string   strKey = CacheKey(pcszPath);
    std::string   strBytes;

    ppMesh->reset();
    ppEffect->reset();
    auto itMesh = State.MeshCache.find(strKey);
    if (itMesh != State.MeshCache.end())
    {
        *ppMesh = itMesh->second;
        return TRUE;
    }
    auto itEffect = State.EffectCache.find(strKey);
    if (itEffect == State.EffectCache.end())
    {
        if (!ReadFile(pcszPath, &strBytes))
        {
            LogFailure(pcszPath, "no such file");
            return FALSE;
        }
        if (!KIsEffectFile(strBytes.data(), strBytes.size()))
        {
            *ppMesh = KLoadMesh(pcszPath);
            return *ppMesh != nullptr;
        }
    }
    *ppEffect = KLoadEffect(pcszPath);
    if (!*ppEffect)
        return FALSE;
    // the effect's shape is its mesh; it lives as long as the effect does
    *ppMesh = std::shared_ptr<const KMeshData>(*ppEffect, &(*ppEffect)->Mesh);
    return TRUE;
}

// Drops only the caches' own references: data still held elsewhere lives on, and the next load
// reads the file anew.
void KClearResourceCache()
{
    KEngineState& State = KGetEngineState();
    State.MeshCache.clear();
    State.EffectCache.clear();
    State.AnimCache.clear();
}
