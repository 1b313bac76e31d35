/*
 * Reads represent bytes from three places: the loose file on disk, the file system's copy, and the
 * official bytes behind a replacement. The official read picks its source from the backup on disk
 * and leaves its result in the backup store's buffer. The matching search first holds the loose
 * files in memory, then reads candidates one after another through that same buffer. Package-only
 * reads depend on the client folder set beforehand, because the prior root is switched for one
 * open and then put back to it.
 */
#include "represent_files/KRLOfficialFiles.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFilePath.h"

#include <stdio.h>
#include <string.h>

namespace
{

// Shared by the package-only read, which builds the temporary root from it and afterwards sets the
// root back to it.
std::string s_strClientFolder;

// A folder of the client where no loose file can be found: loose lookups
// sent there leave the packages to answer. It must not exist.
const char* const NO_LOOSE_FILES_FOLDER = "represent/rl/.rltool-no-loose-files/";

// a failed step, logged as the caller's when there is one
#define KRL_READ_ERROR(Condition)                             \
    do                                                        \
    {                                                         \
        if (pcszCaller)                                       \
            QVLOG_PROCESS_ERROR_IN(pcszCaller, Condition);    \
        QV_PROCESS_ERROR(Condition);                          \
    } while (0)

}  // namespace

void KRLSetClientFolder(const char* pcszClientFolder)
{
    s_strClientFolder = pcszClientFolder ? pcszClientFolder : "";
}

const std::string& KRLGetClientFolder()
{
    return s_strClientFolder;
}

// The output is cleared first, so a missing file gives FALSE with an empty string. After a read
// error it may hold a partial file, so use the bytes only on TRUE. An empty file succeeds with no
// bytes.
BOOL KRLReadLooseFile(const char* pcszPath, std::string* pstrBytes)
{
    BOOL   bResult = FALSE;
    FILE*  pFile   = NULL;
    size_t uRead   = 0;
    char   szBuffer[4096];

    pstrBytes->clear();
    QV_PROCESS_ERROR(KRLIsFileOnDisk(pcszPath));
    pFile = KRLOpenFileForReading(pcszPath);
    QVLOG_PROCESS_ERROR(pFile);
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pFile)) > 0)
        pstrBytes->append(szBuffer, uRead);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from a broken one.
    QVLOG_PROCESS_ERROR(!ferror(pFile));

    bResult = TRUE;
Exit0:
    if (pFile)
        fclose(pFile);
    return bResult;
}

// *puSize stays 0 unless the whole file was read, so a caller never sees a size for partial bytes.
BOOL KRLReadGameFile(const char* pcszPath, BOOL bPackageOnly, void* pvBuffer, unsigned* puSize,
                     const char* pcszCaller, const std::set<size_t>* pSizes)
{
    BOOL         bResult  = FALSE;
    int          nRetCode = 0;
    IQVDataFile* piFile   = NULL;
    size_t       uSize    = 0;

    *puSize = 0;
    if (bPackageOnly)
    {
        // a folder planted under the name would hold loose files after all
        std::string strNoLoose = s_strClientFolder + NO_LOOSE_FILES_FOLDER;
        KRL_READ_ERROR(QVIsPathGone(NO_LOOSE_FILES_FOLDER));
        g_SetPriorRootPath(strNoLoose.c_str());
        piFile = g_OpenFile(pcszPath, 0, 0);
        // Put back before piFile is tested, so a failed open cannot leave later lookups on the
        // empty folder.
        g_SetPriorRootPath(s_strClientFolder.c_str());
    }
    else
    {
        piFile = g_OpenFile(pcszPath, 0, 0);
    }
    KRL_READ_ERROR(piFile);

    uSize = piFile->GetSize();
    KRL_READ_ERROR(uSize < MAX_FILE_LENGTH);
    // Not logged even with a caller: a size outside the set is an ordinary miss.
    QV_PROCESS_ERROR(!pSizes || pSizes->count(uSize));

    // An empty file skips Read and passes the next check as 0 == 0, giving TRUE with size 0.
    nRetCode = uSize ? (int)piFile->Read(pvBuffer, (DWORD)uSize) : 0;
    KRL_READ_ERROR((size_t)nRetCode == uSize);

    *puSize = (unsigned)uSize;
    bResult = TRUE;
Exit0:
    if (piFile)
    {
        piFile->Release();
        piFile = NULL;
    }
    return bResult;
}

BOOL KRLReadOfficialBytes(KRLBackup& rBackup, const char* pcszID, const char* pcszCaller,
                          const std::set<size_t>* pSizes)
{
    BOOL     bResult  = FALSE;
    int      nRetCode = FALSE;
    DWORD    dwType   = 0;
    unsigned uSize    = 0;
    char     szFilePath[MAX_PATH];
    char     szBackupPath[MAX_PATH];

    KRL_READ_ERROR(rBackup.m_pvBuffer);
    // KRL_READ_ERROR evaluates its condition a second time when a caller is named, so the calls
    // run once here and only their stored result is tested.
    nRetCode = GetRLFilePath(pcszID, szFilePath) && GetBackupFilePath(szFilePath, szBackupPath);
    KRL_READ_ERROR(nRetCode);

    // without a backup the file the game reads is the official one
    dwType = RLBK_TYPE_PACKAGE;
    if (KRLIsFileOnDisk(szBackupPath))
    {
        nRetCode = rBackup.ReadBackupFile(szBackupPath);
        KRL_READ_ERROR(nRetCode);
        nRetCode = rBackup.CheckBackupFile(&dwType, pcszCaller ? pcszCaller : "KRLReadOfficialBytes");
        KRL_READ_ERROR(nRetCode);
        if (dwType == RLBK_TYPE_LOOSE)
        {
            // A loose backup is a header followed by the original bytes: with m_uBuffer at header
            // size + 500, uSize is 500. The size filter runs before the move, so m_uBuffer
            // describes official bytes only when the function returns TRUE.
            uSize = rBackup.m_uBuffer - (unsigned)sizeof(KRL_BACKUP_FILE);
            QV_PROCESS_ERROR(!pSizes || pSizes->count(uSize));
            // Source and destination overlap whenever the content is longer than the header, hence
            // memmove and not memcpy.
            memmove(rBackup.m_pvBuffer, (const BYTE*)rBackup.m_pvBuffer + sizeof(KRL_BACKUP_FILE), uSize);
            rBackup.m_uBuffer = uSize;
            bResult           = TRUE;
            goto Exit0;
        }
        // a package backup: the package copy under the loose file
        nRetCode = KRLReadGameFile(szFilePath, TRUE, rBackup.m_pvBuffer, &uSize, pcszCaller, pSizes);
    }
    else
    {
        nRetCode = KRLReadGameFile(szFilePath, FALSE, rBackup.m_pvBuffer, &uSize, pcszCaller, pSizes);
    }
    QV_PROCESS_ERROR(nRetCode);
    // Set only after a successful read; it replaces the size of the backup file that the buffer
    // held before.
    rBackup.m_uBuffer = uSize;

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRLMatchOfficialBytes(KRLBackup& rBackup, const std::vector<int>& aOldID, const std::vector<int>& aUnitID,
                           std::vector<int>* paLooseID, std::map<int, int>* pMatched)
{
    std::map<int, std::string> Current;     // old ID -> its loose bytes now
    std::set<size_t>           Sizes;       // of those: a unit of another size is never read whole
    std::string                strBytes;
    char                       szID[12];
    char                       szFilePath[MAX_PATH];

    paLooseID->clear();
    pMatched->clear();
    for (int nID : aOldID)
    {
        RLFormatRepresentID((DWORD)nID, szID);
        // An ID without a readable loose file is left out of both the list and the search.
        if (GetRLFilePath(szID, szFilePath) && KRLReadLooseFile(szFilePath, &strBytes))
        {
            paLooseID->push_back(nID);
            Current[nID] = strBytes;
            Sizes.insert(strBytes.size());
        }
    }

    for (int nUnitID : aUnitID)
    {
        // Stops once each loose file has its match, and at once when there are none, which saves
        // reading the remaining candidates.
        if (pMatched->size() == Current.size())
            break;
        RLFormatRepresentID((DWORD)nUnitID, szID);
        if (!KRLReadOfficialBytes(rBackup, szID, NULL, &Sizes))
            continue;
        // The count test keeps the first match, so the order of aUnitID decides between equal
        // files. One candidate can serve several IDs: if 5 and 9 hold the same bytes as unit 12,
        // both map to 12.
        for (const auto& Old : Current)
            if (!pMatched->count(Old.first) && Old.second.size() == rBackup.m_uBuffer &&
                memcmp(Old.second.data(), rBackup.m_pvBuffer, rBackup.m_uBuffer) == 0)
                (*pMatched)[Old.first] = nUnitID;
    }
}
