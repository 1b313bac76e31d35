#include "represent_files/KRLFilePath.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLOfficialFiles.h"
#include "standin/base/QVBaseAdditions.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#ifndef _WIN32
#include <strings.h>
#endif

namespace
{

const char* const REPRESENT_ROOT   = "represent/rl";
const int         IDS_PER_FOLDER   = 400;
const int         MAX_EIGHT_DIGITS = 99999999;

// A listed name that is the represent file of some ID n in 0..nMaxID:
// "BBBBBBBB/NNNNNNNN.krl", the path GetRLFilePath gives n below REPRESENT_ROOT.
struct KRL_FILE_SET
{
    int                nMaxID;
    std::vector<char>* paExisted;
};

BOOL ParseEightDigits(const char* pcszText, int* pnValue)
{
    int nValue = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (pcszText[i] < '0' || pcszText[i] > '9')
            return FALSE;
        nValue = nValue * 10 + (pcszText[i] - '0');
    }
    *pnValue = nValue;
    return TRUE;
}

void WriteEightDigits(char* pszText, int nValue)
{
    for (int i = 7; i >= 0; --i, nValue /= 10)
        pszText[i] = (char)('0' + nValue % 10);
}

// The represent path of nID into pszFilePath (MAX_PATH bytes), as snprintf
// would format it; its length, or -1 when formatting fails. IDs of eight
// digits or fewer are written digit by digit: a listing builds some 30,000.
int FormatRLFilePath(int nID, char* pszFilePath)
{
    const size_t uRoot = sizeof("represent/rl/") - 1;

    if (nID < 0 || nID > MAX_EIGHT_DIGITS)
        return snprintf(pszFilePath, MAX_PATH, "%s/%08d/%08d.krl", REPRESENT_ROOT, nID / IDS_PER_FOLDER * IDS_PER_FOLDER, nID);
    memcpy(pszFilePath, REPRESENT_ROOT, uRoot - 1);
    pszFilePath[uRoot - 1] = '/';
    WriteEightDigits(pszFilePath + uRoot, nID / IDS_PER_FOLDER * IDS_PER_FOLDER);
    pszFilePath[uRoot + 8] = '/';
    WriteEightDigits(pszFilePath + uRoot + 9, nID);
    memcpy(pszFilePath + uRoot + 17, ".krl", 5);
    return (int)uRoot + 21;
}

void AddListedFile(const char* pszName, unsigned uLength, void* pvArg)
{
    KRL_FILE_SET* pSet    = (KRL_FILE_SET*)pvArg;
    int           nBucket = 0;
    int           nID     = 0;

    // IDs up to 99,999,999 have eight digits; larger ones are never listed
    if (uLength != 21 || pszName[8] != '/' || memcmp(pszName + 17, ".krl", 4) != 0)
        return;
    if (!ParseEightDigits(pszName, &nBucket) || !ParseEightDigits(pszName + 9, &nID))
        return;
    if (nID > pSet->nMaxID || nBucket != nID / IDS_PER_FOLDER * IDS_PER_FOLDER)
        return;
    (*pSet->paExisted)[nID] = 1;
}

// A represent folder's listing: each regular file named as the path rule
// names an ID of the folder's bucket.
struct KLOOSE_FOLDER
{
    KRL_FILE_SET* pSet;
    int           nBucket;
};

void AddLooseFile(const char* pcszName, BOOL bRegularFile, void* pvFolder)
{
    KLOOSE_FOLDER* pFolder = (KLOOSE_FOLDER*)pvFolder;
    int            nID     = 0;

    if (!bRegularFile || strlen(pcszName) != 12 || !ParseEightDigits(pcszName, &nID))
        return;
    if (QV_NAMES_IGNORE_CASE ? strcasecmp(pcszName + 8, ".krl") != 0 : strcmp(pcszName + 8, ".krl") != 0)
        return;
    if (nID > pFolder->pSet->nMaxID || nID / IDS_PER_FOLDER * IDS_PER_FOLDER != pFolder->nBucket)
        return;
    (*pFolder->pSet->paExisted)[nID] = 1;
}

// The names in REPRESENT_ROOT: each bucket's folder is listed in turn.
struct KLOOSE_ROOT
{
    KRL_FILE_SET*            pSet;
    std::vector<std::string> aFolder;
    std::vector<int>         aBucket;
};

void AddLooseFolder(const char* pcszName, BOOL /*bRegularFile*/, void* pvRoot)
{
    KLOOSE_ROOT* pRoot   = (KLOOSE_ROOT*)pvRoot;
    int          nBucket = 0;

    if (strlen(pcszName) != 8 || !ParseEightDigits(pcszName, &nBucket) || nBucket % IDS_PER_FOLDER != 0 ||
        nBucket > pRoot->pSet->nMaxID)
        return;
    pRoot->aFolder.push_back(pcszName);
    pRoot->aBucket.push_back(nBucket);
}

// Marks in *pSet each ID with a regular file at its represent path below
// the file system's program folder on disk: the file system finds every one
// of them there. The folders' listings alone tell, without a call per name;
// a file they leave in doubt (a link, a name in another letter case where
// the system heeds case) is not marked.
void MarkLooseFiles(KRL_FILE_SET* pSet)
{
    KLOOSE_ROOT Root;
    std::string strRoot = KRLGetClientFolder() + REPRESENT_ROOT;

    Root.pSet = pSet;
    if (!QVListFolder(strRoot.c_str(), AddLooseFolder, &Root))
        return;
    for (size_t i = 0; i < Root.aFolder.size(); ++i)
    {
        KLOOSE_FOLDER Folder = {pSet, Root.aBucket[i]};
        QVListFolder((strRoot + "/" + Root.aFolder[i]).c_str(), AddLooseFile, &Folder);
    }
}

// The base library's listing, or null when it has none (the game's own
// library).
QVLISTGAMEFILES FindListGameFiles()
{
    return QV_FIND_BASE_ADDITION(QVLISTGAMEFILES, g_ListGameFiles);
}

}  // namespace

BOOL GetRLFilePath(const char* pcszID, char* pszFilePath)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;
    int  nID      = 0;

    QV_PROCESS_ERROR(pcszID && pszFilePath);

    nID = RLStringToInteger(pcszID);
    pszFilePath[0] = '\0';

    // the bucket division truncates toward zero: -5 is in folder 00000000
    nRetCode = FormatRLFilePath(nID, pszFilePath);
    QVLOG_PROCESS_ERROR(nRetCode != -1);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL IsRLFileExisted(const char* pcszID)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;
    char szFilePath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszID);

    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = g_IsFileExist(szFilePath) != 0;
Exit0:
    return bResult;
}

KRL_FILE_SWEEP::KRL_FILE_SWEEP(int nSweepMaxID) : nMaxID(nSweepMaxID), nDone(0), bResult(FALSE)
{
    if (nMaxID >= 0 && nMaxID <= MAX_EIGHT_DIGITS)
        aExisted.assign((size_t)nMaxID + 1, 0);
}

void SweepRLFiles(void* pvSweep)
{
    KRL_FILE_SWEEP* pSweep           = (KRL_FILE_SWEEP*)pvSweep;
    int             nRetCode         = FALSE;
    QVLISTGAMEFILES pfnListGameFiles = FindListGameFiles();
    KRL_FILE_SET    Set;
    char            szFilePath[MAX_PATH];

    pSweep->bResult = FALSE;
    QVLOG_PROCESS_ERROR(pSweep->nMaxID >= 0 && pSweep->nMaxID <= MAX_EIGHT_DIGITS);

    Set.nMaxID    = pSweep->nMaxID;
    Set.paExisted = &pSweep->aExisted;
    if (pfnListGameFiles)
    {
        nRetCode = pfnListGameFiles(REPRESENT_ROOT, AddListedFile, &Set);
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    else
    {
        // the loose files from the folders' listings, the library asked
        // once for each other ID, in ascending order, each answer handed
        // on as it comes
        MarkLooseFiles(&Set);
        for (int nID = 0; nID <= pSweep->nMaxID; ++nID)
        {
            if (!pSweep->aExisted[nID])
            {
                FormatRLFilePath(nID, szFilePath);
                pSweep->aExisted[nID] = g_IsFileExist(szFilePath) ? 1 : 0;
            }
            pSweep->nDone.store(nID + 1, std::memory_order_release);
        }
    }

    pSweep->bResult = TRUE;
Exit0:
    pSweep->nDone.store(pSweep->nMaxID + 1, std::memory_order_release);
}

BOOL GetRLFileSet(int nMaxID, std::vector<char>* paExisted)
{
    BOOL           bResult = FALSE;
    KRL_FILE_SWEEP Sweep(nMaxID);

    QVLOG_PROCESS_ERROR(paExisted);
    SweepRLFiles(&Sweep);
    QV_PROCESS_ERROR(Sweep.bResult);
    paExisted->swap(Sweep.aExisted);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL CreatePathDirectory(const char* pcszFilePath)
{
    BOOL        bResult  = FALSE;
    const char* pcszName = NULL;

    QV_PROCESS_ERROR(pcszFilePath);

    // a folder that cannot be made is not an error here: the write that
    // needs it reports the failure; the walk never makes one through a link
    KRLOpenStoreFolder(pcszFilePath, KRLSF_CREATE | KRLSF_QUIET, &pcszName);

    bResult = TRUE;
Exit0:
    return bResult;
}
