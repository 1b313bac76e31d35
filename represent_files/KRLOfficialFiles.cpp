#include "represent_files/KRLOfficialFiles.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFilePath.h"

#include <stdio.h>

namespace
{

std::string s_strClientFolder;

}  // namespace

void KRLSetClientFolder(const char* pcszClientFolder)
{
    s_strClientFolder = pcszClientFolder ? pcszClientFolder : "";
}

const std::string& KRLGetClientFolder()
{
    return s_strClientFolder;
}

BOOL KRLReadLooseFile(const char* pcszPath, std::string* pstrBytes)
{
    BOOL   bResult = FALSE;
    FILE*  pFile   = NULL;
    size_t uRead   = 0;
    char   szBuffer[4096];

    pstrBytes->clear();
    QV_PROCESS_ERROR(KRLIsFileOnDisk(pcszPath));
    pFile = fopen(pcszPath, "rb");
    QVLOG_PROCESS_ERROR(pFile);
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pFile)) > 0)
        pstrBytes->append(szBuffer, uRead);
    QVLOG_PROCESS_ERROR(!ferror(pFile));

    bResult = TRUE;
Exit0:
    if (pFile)
        fclose(pFile);
    return bResult;
}

BOOL KRLReadGameFile(const char* pcszPath, BOOL bPackageOnly, std::string* pstrBytes, const std::set<size_t>* pSizes)
{
    BOOL         bResult = FALSE;
    IQVDataFile* piFile  = NULL;
    DWORD        uSize   = 0;

    pstrBytes->clear();
    // the loose lookups go to a folder that holds nothing, so that the
    // package copy under a loose file is read
    if (bPackageOnly)
        g_SetPriorRootPath((s_strClientFolder + "represent/rl/.rltool-no-loose-files/").c_str());
    piFile = g_OpenFile(pcszPath, 0, 0);
    if (bPackageOnly)
        g_SetPriorRootPath(s_strClientFolder.c_str());
    QV_PROCESS_ERROR(piFile);

    uSize = piFile->GetSize();
    QV_PROCESS_ERROR(!pSizes || pSizes->count(uSize));
    pstrBytes->resize(uSize);
    QVLOG_PROCESS_ERROR(uSize == 0 || piFile->Read(&(*pstrBytes)[0], uSize) == uSize);

    bResult = TRUE;
Exit0:
    if (piFile)
        piFile->Release();
    return bResult;
}

BOOL KRLReadOfficialBytes(KRLBackup& rBackup, const char* pcszID, std::string* pstrBytes,
                          const std::set<size_t>* pSizes)
{
    BOOL        bResult = FALSE;
    DWORD       dwType  = 0;
    char        szFilePath[MAX_PATH];
    std::string strBackupPath;

    QV_PROCESS_ERROR(GetRLFilePath(pcszID, szFilePath));
    strBackupPath = std::string(szFilePath) + ".bak";
    if (!KRLIsFileOnDisk(strBackupPath.c_str()))
    {
        bResult = KRLReadGameFile(szFilePath, FALSE, pstrBytes, pSizes);
        goto Exit0;
    }

    QV_PROCESS_ERROR(rBackup.ReadBackupFile(strBackupPath.c_str()));
    QV_PROCESS_ERROR(rBackup.CheckBackupFile(&dwType, "KRLReadOfficialBytes"));
    if (dwType == RLBK_TYPE_LOOSE)
    {
        pstrBytes->assign((const char*)rBackup.m_pvBuffer + sizeof(KRL_BACKUP_FILE),
                          rBackup.m_uBuffer - sizeof(KRL_BACKUP_FILE));
        bResult = TRUE;
        goto Exit0;
    }
    bResult = KRLReadGameFile(szFilePath, TRUE, pstrBytes, pSizes);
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
        if (GetRLFilePath(szID, szFilePath) && KRLReadLooseFile(szFilePath, &strBytes))
        {
            paLooseID->push_back(nID);
            Current[nID] = strBytes;
            Sizes.insert(strBytes.size());
        }
    }

    for (int nUnitID : aUnitID)
    {
        if (pMatched->size() == Current.size())
            break;
        RLFormatRepresentID((DWORD)nUnitID, szID);
        if (!KRLReadOfficialBytes(rBackup, szID, &strBytes, &Sizes) || !Sizes.count(strBytes.size()))
            continue;
        for (const auto& Old : Current)
            if (!pMatched->count(Old.first) && Old.second == strBytes)
                (*pMatched)[Old.first] = nUnitID;
    }
}

std::vector<int> KRLFindChangedIDs(KRLBackup& rBackup, const std::vector<int>& aBackupID,
                                   const std::vector<int>& aUnitID)
{
    std::vector<int>   aChanged;
    std::vector<int>   aValidID;
    std::vector<int>   aLooseID;
    std::map<int, int> Matched;
    char               szID[12];
    char               szFilePath[MAX_PATH];

    // a backup a restore refuses is the restore's to report, not a change
    for (int nID : aBackupID)
    {
        RLFormatRepresentID((DWORD)nID, szID);
        if (GetRLFilePath(szID, szFilePath) && rBackup.ReadBackupFile((std::string(szFilePath) + ".bak").c_str()) &&
            rBackup.CheckBackupFile(NULL, "KRLFindChangedIDs"))
            aValidID.push_back(nID);
    }

    // without a loose file there is nothing a restore could overwrite
    KRLMatchOfficialBytes(rBackup, aValidID, aUnitID, &aLooseID, &Matched);
    for (int nID : aLooseID)
        if (!Matched.count(nID))
            aChanged.push_back(nID);
    return aChanged;
}
