// KRLLoader: the stand-in's IRLLoader. A represent ID's file is read through
// the base library's file system once, parsed, and kept in a cache by ID; a
// file that is missing or refused is remembered too (one log line per ID
// until the next Reset). Reset retires the cached units instead of freeing
// them, because the viewer keeps using unit pointers it got before; only
// Release frees them. Main thread only.
#pragma once

#include "platform/BraskRepresent.h"
#include "standin/represent/KRLUnitData.h"

#include <string>
#include <unordered_map>
#include <vector>

// Reads a whole file of the game's file system. TRUE: pBuffer holds its
// bytes. FALSE: *pbMissing tells a missing file from one that could not be
// read (a log line is then the caller's).
typedef BOOL (*KRL_READ_FILE)(const char* pcszPath, std::vector<char>* pBuffer, BOOL* pbMissing);

BOOL KRLReadGameFile(const char* pcszPath, std::vector<char>* pBuffer, BOOL* pbMissing);  // g_OpenFile

// "represent/rl/<bucket>/<id>.krl" for the ID text, converted the standard
// decimal way; FALSE when the text is null or the buffer too small.
BOOL KRLGetRepresentPath(const char* pcszRepresentID, char* pszPath, size_t uSize, int* pnID);

class KRLLoader final : public IRLLoader
{
public:
    explicit KRLLoader(KRL_READ_FILE pfnReadFile);

    void                Release() override;
    const KRLUnit*      GetUnit(const char* pcszRepresentID) override;
    HRESULT             ReservedSlot2() override;
    HRESULT             ReservedSlot3() override;
    BOOL                Reset() override;
    HRESULT             ReservedSlot5() override;
    const KRLAnimation* GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID) override;
    DWORD               GetAnimationID(const KRLUnit* pUnit, const char* pcszName) override;

    size_t GetRetiredCount() const { return m_aRetired.size(); }   // for tests

private:
    ~KRLLoader();
    KRLLoader(const KRLLoader&);
    KRLLoader& operator=(const KRLLoader&);

    KRLUnitData* LoadUnit(const char* pcszPath, int nID);
    const KRLUnitData* FindOwner(const KRLUnit* pUnit) const;

    KRL_READ_FILE                                            m_pfnReadFile;
    std::unordered_map<int, KRLUnitData*>                    m_Cache;     // null: missing or refused
    std::vector<KRLUnitData*>                                m_aRetired;  // dropped from the cache by Reset
    std::unordered_map<const KRLUnit*, const KRLUnitData*>   m_Owned;     // every live unit, current and retired
    std::vector<char>                                        m_Buffer;
};
