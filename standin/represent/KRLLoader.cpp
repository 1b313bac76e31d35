/*
 * Turns a represent ID in text into a parsed unit and answers animation queries on it. GetUnit
 * derives number and path, looks in m_Cache and otherwise has LoadUnit read and parse the file.
 * m_Owned maps the units handed out to their data, and the animation queries check it before they
 * read a unit. Reset retires units instead of freeing them, so pointers already returned stay
 * valid until the loader is released.
 */
#include "standin/represent/KRLLoader.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"

#include <limits.h>
#include <new>
#include <stdio.h>
#include <string.h>

namespace
{

// Optional leading white space and sign, digits up to the first non-digit,
// 0 without digits; values beyond 32 bits saturate as a 32-bit strtol does.
int ConvertID(const char* pcsz)
{
    long long llValue = 0;
    BOOL      bNeg    = FALSE;

    while (*pcsz == ' ' || (*pcsz >= '\t' && *pcsz <= '\r'))
        ++pcsz;
    if (*pcsz == '+' || *pcsz == '-')
        bNeg = *pcsz++ == '-';
    for (; *pcsz >= '0' && *pcsz <= '9'; ++pcsz)
    {
        llValue = llValue * 10 + (*pcsz - '0');
        // Capping at 2147483648 after each digit stops a long digit string from overflowing, yet
        // leaves room for "-2147483648"; the positive case loses the extra one below.
        if (llValue > (long long)INT_MAX + 1)
            llValue = (long long)INT_MAX + 1;
    }
    if (bNeg)
        llValue = -llValue;
    if (llValue > INT_MAX)
        llValue = INT_MAX;
    return (int)llValue;
}

// Folds ASCII letters only, whatever the locale.
BOOL EqualsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return FALSE;
        // Both strings end here, as the characters are equal; a shorter string has already
        // differed at its terminator.
        if (!ca)
            return TRUE;
    }
}

}  // namespace

BOOL KRLGetRepresentPath(const char* pcszRepresentID, char* pszPath, size_t uSize, int* pnID)
{
    BOOL bResult = FALSE;
    int  nID     = 0;
    int  nLength = 0;

    QV_PROCESS_ERROR(pcszRepresentID && pszPath && uSize);
    nID     = ConvertID(pcszRepresentID);
    // The folder is the ID rounded down to a multiple of 400: "1234" gives
    // represent/rl/00001200/00001234.krl. Division truncates towards zero, so -5 falls in folder
    // 00000000.
    nLength = snprintf(pszPath, uSize, "%s/%08d/%08d.krl", "represent/rl", nID / 400 * 400, nID);
    // snprintf returns the length it needed, so a value of uSize or more means the path was cut.
    QV_PROCESS_ERROR(nLength > 0 && (size_t)nLength < uSize);
    if (pnID)
        *pnID = nID;
    bResult = TRUE;
Exit0:
    return bResult;
}

KRLLoader::KRLLoader(KRL_READ_FILE pfnReadFile) : m_pfnReadFile(pfnReadFile)
{
}

KRLLoader::~KRLLoader()
{
    // A unit sits either in m_Cache or in m_aRetired, so none is deleted twice; null cache entries
    // are harmless to delete. m_Owned only refers to them.
    for (auto& Entry : m_Cache)
        delete Entry.second;
    for (KRLUnitData* pUnit : m_aRetired)
        delete pUnit;
}

void KRLLoader::Release()
{
    delete this;
}

// Returns a new unit that the caller must store or delete, or null once the failure is logged.
// Each call overwrites m_Buffer.
KRLUnitData* KRLLoader::LoadUnit(const char* pcszPath, int nID)
{
    KRLUnitData* pResult = NULL;
    KRLUnitData* pUnit   = NULL;
    BOOL         bMissing = FALSE;
    char         szError[256];

    QVLOG_PROCESS_ERROR(m_pfnReadFile);
    if (!m_pfnReadFile(pcszPath, &m_Buffer, &bMissing))
    {
        if (bMissing)
            QVLogPrintf(QVLOG_ERR, "BraskRepresent: no represent file %s for ID %d\n", pcszPath, nID);
        else
            QVLogPrintf(QVLOG_ERR, "BraskRepresent: represent file %s cannot be read (larger than %d bytes or cut short)\n",
                        pcszPath, (int)KRL_MAX_FILE_SIZE);
        goto Exit0;
    }
    pUnit = new (std::nothrow) KRLUnitData;
    QVLOG_PROCESS_ERROR(pUnit);
    if (!KRLParseUnit(m_Buffer.data(), m_Buffer.size(), pUnit, szError, sizeof(szError)))
    {
        QVLogPrintf(QVLOG_ERR, "BraskRepresent: represent file %s refused, %s\n", pcszPath, szError);
        goto Exit0;
    }
    pResult = pUnit;
    // Cleared so that the delete below frees only a unit that failed to parse.
    pUnit   = NULL;
Exit0:
    delete pUnit;
    return pResult;
}

const KRLUnit* KRLLoader::GetUnit(const char* pcszRepresentID)
{
    const KRLUnit* pResult = NULL;
    KRLUnitData*   pUnit   = NULL;
    int            nID     = 0;
    int            nRetCode = FALSE;
    char           szPath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszRepresentID);
    nRetCode = KRLGetRepresentPath(pcszRepresentID, szPath, sizeof(szPath), &nID);
    QVLOG_PROCESS_ERROR(nRetCode);

    {
        // Keyed by number, so "7" and "007" share one entry. The enclosing block ends the
        // iterator's scope, because a goto may not jump into the scope of an initialised variable.
        auto it = m_Cache.find(nID);
        if (it != m_Cache.end())
        {
            QV_PROCESS_ERROR(it->second);
            pResult = it->second->GetUnit();
            goto Exit0;
        }
    }

    // a missing or refused file is remembered as null, so it is logged once per Reset
    pUnit = LoadUnit(szPath, nID);
    m_Cache[nID] = pUnit;
    QV_PROCESS_ERROR(pUnit);
    // Without this entry the animation queries would reject the unit.
    m_Owned[pUnit->GetUnit()] = pUnit;
    pResult = pUnit->GetUnit();
Exit0:
    return pResult;
}

HRESULT KRLLoader::ReservedSlot2()
{
    return E_FAIL;
}

HRESULT KRLLoader::ReservedSlot3()
{
    return E_FAIL;
}

HRESULT KRLLoader::ReservedSlot5()
{
    return E_FAIL;
}

BOOL KRLLoader::Reset()
{
    BOOL bResult = FALSE;

    // Reserving first means the pushes below cannot throw halfway and leave a unit in both
    // containers, to be deleted twice.
    m_aRetired.reserve(m_aRetired.size() + m_Cache.size());
    for (auto& Entry : m_Cache)
        if (Entry.second)
            m_aRetired.push_back(Entry.second);
    // Null entries vanish too, so files that failed are tried again. m_Owned is kept, which lets
    // retired units still be queried.
    m_Cache.clear();
    bResult = TRUE;
    return bResult;
}

// Looks the pointer up by address without reading through it, so an unknown one is turned down
// before its fields are used.
const KRLUnitData* KRLLoader::FindOwner(const KRLUnit* pUnit) const
{
    auto it = m_Owned.find(pUnit);
    return it == m_Owned.end() ? NULL : it->second;
}

const KRLAnimation* KRLLoader::GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID)
{
    const KRLAnimation* pResult = NULL;
    const KRLUnitData*  pOwner  = NULL;

    QVLOG_PROCESS_ERROR(pUnit);
    pOwner = FindOwner(pUnit);
    QVLOG_PROCESS_ERROR(pOwner);
    for (int i = 0; i < pUnit->nAnimationCount; ++i)
    {
        // The first match wins if an ID occurs twice; the result points into the unit's own array.
        if (pUnit->pAnimations[i].dwAnimationID == dwAnimationID)
        {
            pResult = &pUnit->pAnimations[i];
            break;
        }
    }
Exit0:
    return pResult;
}

// Returns 0 when nothing matches. Names come from the owner and IDs from the unit, matched by the
// same index.
DWORD KRLLoader::GetAnimationID(const KRLUnit* pUnit, const char* pcszName)
{
    DWORD              dwResult = 0;
    const KRLUnitData* pOwner   = NULL;

    QVLOG_PROCESS_ERROR(pUnit);
    QVLOG_PROCESS_ERROR(pcszName);
    pOwner = FindOwner(pUnit);
    QVLOG_PROCESS_ERROR(pOwner);
    for (int i = 0; i < pUnit->nAnimationCount; ++i)
    {
        if (EqualsNoCase(pOwner->GetAnimationName(i), pcszName))
        {
            dwResult = pUnit->pAnimations[i].dwAnimationID;
            goto Exit0;
        }
    }
    // a unit whose file names no "Idle" still idles: its first animation in
    // the normal idle state (1) stands in
    if (EqualsNoCase(pcszName, "Idle"))
    {
        for (int i = 0; i < pUnit->nAnimationCount; ++i)
        {
            // With states 2, 1, 1 the second animation's ID is returned.
            if (pUnit->pAnimations[i].nState == 1)
            {
                dwResult = pUnit->pAnimations[i].dwAnimationID;
                break;
            }
        }
    }
Exit0:
    return dwResult;
}
