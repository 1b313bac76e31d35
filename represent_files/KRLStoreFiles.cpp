#include "represent_files/KRLStoreFiles.h"

#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLBackup.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLFileStore.h"
#include "represent_files/KRLFilePath.h"

#include <algorithm>
#include <errno.h>
#include <string.h>
#include <tuple>

namespace
{

const char* const RL_FOLDER = "represent/rl";

struct KSTORE_SUFFIX
{
    const char*         pcszSuffix;     // after the ID's decimal digits
    const char*         pcszExtra;      // after the represent path
    KRL_STORE_FILE_KIND eKind;
};

const KSTORE_SUFFIX s_aSuffix[] = {
    {".krl" KRL_BACKUP_SUFFIX, KRL_BACKUP_SUFFIX, RLSF_BACKUP},
    {".krl", "", RLSF_STALE},
};

BOOL EndsWith(const std::string& strName, const char* pcszSuffix)
{
    size_t uSuffix = strlen(pcszSuffix);
    return strName.size() > uSuffix && strName.compare(strName.size() - uSuffix, uSuffix, pcszSuffix) == 0;
}

// "<name>.tmp" or "<name>.XXXXXXXX.tmp" (eight hex digits, the writer's
// random part): *pstrName becomes <name>.
BOOL StripTempSuffix(std::string* pstrName)
{
    if (!EndsWith(*pstrName, ".tmp"))
        return FALSE;
    pstrName->resize(pstrName->size() - 4);
    size_t uSize = pstrName->size();
    if (uSize > 9 && (*pstrName)[uSize - 9] == '.' &&
        pstrName->find_first_not_of("0123456789ABCDEFabcdef", uSize - 8) == std::string::npos)
        pstrName->resize(uSize - 9);
    return TRUE;
}

// The store's file a folder's entry is, when the path rule of its ID gives
// exactly that name in exactly that folder: "<ID's file>" (for a temporary
// only), "<ID's file>.bak", "<ID's file>.<fields>.rec".
BOOL MatchStoreFile(const std::string& strFolder, const std::string& strEntry, KRL_STORE_FILE* pFile)
{
    std::string strName = strEntry;
    BOOL        bTemp   = FALSE;
    std::string strBase;

#ifdef _WIN32
    // Windows finds "00000033.KRL.BAK" as the backup of 33 (a restore of 33
    // opens it): the listing sees it too; the store's names are ASCII
    for (char& cChar : strName)
        if (cChar >= 'A' && cChar <= 'Z')
            cChar = (char)(cChar - 'A' + 'a');
#endif
    bTemp = StripTempSuffix(&strName);

    for (const KSTORE_SUFFIX& Suffix : s_aSuffix)
    {
        // a represent file itself is no file of the store; its temporary is
        if (!EndsWith(strName, Suffix.pcszSuffix) || (!bTemp && Suffix.eKind == RLSF_STALE))
            continue;
        strBase        = strName.substr(0, strName.size() - strlen(Suffix.pcszSuffix) + 4);
        pFile->eKind   = bTemp ? RLSF_STALE : Suffix.eKind;
        break;
    }
    // a record's fields lie between the ID's file and its suffix
    if (strBase.empty() && EndsWith(strName, KRL_RECORD_SUFFIX) && strName.find(".krl.") != std::string::npos)
    {
        strBase      = strName.substr(0, strName.find(".krl.") + 4);
        pFile->eKind = bTemp ? RLSF_STALE : RLSF_RECORD;
    }
    if (strBase.empty())
        return FALSE;

    // any other spelling of the ID gives another path: " 401", "+401", "401x"
    std::string strID = strBase.substr(0, strBase.size() - 4);
    char        szFilePath[MAX_PATH];
    if (!GetRLFilePath(strID.c_str(), szFilePath))
        return FALSE;
    if (std::string(szFilePath) != std::string(RL_FOLDER) + "/" + strFolder + "/" + strBase)
        return FALSE;
    pFile->strPath = std::string(RL_FOLDER) + "/" + strFolder + "/" + strEntry;
    pFile->nID     = RLStringToInteger(strID.c_str());
    return TRUE;
}

// ascending by ID, then kind, then path
bool IsStoreFileBefore(const KRL_STORE_FILE& rLeft, const KRL_STORE_FILE& rRight)
{
    return std::tie(rLeft.nID, rLeft.eKind, rLeft.strPath) < std::tie(rRight.nID, rRight.eKind, rRight.strPath);
}

}  // namespace

namespace
{

// The store's files in the folder strBucket of RL_FOLDER (of one ID only,
// when nOnlyID is not 0) into *pFiles, the folder walked as every use of
// its files is, without following a link. FALSE when it cannot be read,
// errno telling why: a link is refused and logged, a missing folder is left
// to the caller, anything else is logged.
BOOL ListFolder(const std::string& strBucket, int nOnlyID, std::vector<KRL_STORE_FILE>* pFiles)
{
    BOOL                            bResult  = FALSE;
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pBucket;
    std::vector<QV_FOLDER_ENTRY>    aEntry;
    KRL_STORE_FILE                  File;

    pBucket = KRLOpenStoreFolder((std::string(RL_FOLDER) + "/" + strBucket + "/").c_str(), 0, &pcszName);
    if (!pBucket || !pBucket->List(&aEntry))
    {
        int nError = errno;
        if (nError != ELOOP && nError != ENOENT && nError != ENOTDIR)
            QVLogPrintf(QVLOG_ERR, "Cannot list the represent folder %s/%s: %s.\n", RL_FOLDER, strBucket.c_str(),
                        strerror(nError));
        errno = nError;
        goto Exit0;
    }
    for (const QV_FOLDER_ENTRY& Entry : aEntry)
    {
        // a folder named like a temporary or a record is none; one named
        // like a backup is a damaged backup, listed for a restore to refuse
        if (!MatchStoreFile(strBucket, Entry.strName, &File))
            continue;
        if (nOnlyID && File.nID != nOnlyID)
            continue;
        if (Entry.eKind == QVNK_FILE || File.eKind == RLSF_BACKUP)
            pFiles->push_back(File);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

// Ascending, and a record tells of a backup, which is listed first of its
// ID's files: without one it is the trace of a removal cut off (the backup
// goes first).
void SortListing(std::vector<KRL_STORE_FILE>* pFiles)
{
    std::sort(pFiles->begin(), pFiles->end(), IsStoreFileBefore);
    for (size_t i = 0; i < pFiles->size(); ++i)
    {
        size_t uFirst = i;
        while (uFirst > 0 && (*pFiles)[uFirst - 1].nID == (*pFiles)[i].nID)
            --uFirst;
        if ((*pFiles)[i].eKind == RLSF_RECORD && (*pFiles)[uFirst].eKind != RLSF_BACKUP)
            (*pFiles)[i].eKind = RLSF_STALE;
    }
    std::sort(pFiles->begin(), pFiles->end(), IsStoreFileBefore);
}

// The name of a folder the path rule may give: "%08d" of a bucket.
BOOL IsBucketName(const std::string& strName)
{
    size_t uFirst = !strName.empty() && strName[0] == '-' ? 1 : 0;
    return strName.size() > uFirst && strName.find_first_not_of("0123456789", uFirst) == std::string::npos;
}

}  // namespace

BOOL KRLListStoreFiles(std::vector<KRL_STORE_FILE>* pFiles)
{
    BOOL                            bResult  = FALSE;
    const char*                     pcszName = NULL;
    std::shared_ptr<const QVFolder> pRoot;
    std::vector<QV_FOLDER_ENTRY>    aFolder;

    QVLOG_PROCESS_ERROR(pFiles);
    pFiles->clear();

    // walked without following a link, as every use of the files listed is
    pRoot = KRLOpenStoreFolder((std::string(RL_FOLDER) + "/").c_str(), 0, &pcszName);
    if (!pRoot || !pRoot->List(&aFolder))
    {
        // a client without loose represent files has no such folder
        bResult = errno == ENOENT;
        if (!bResult && errno != ELOOP)
            QVLogPrintf(QVLOG_ERR, "Cannot list the represent folder %s: %s.\n", RL_FOLDER, strerror(errno));
        goto Exit0;
    }

    bResult = TRUE;
    for (const QV_FOLDER_ENTRY& Folder : aFolder)
    {
        // a link in a bucket's place is refused (and logged) as its files' uses are
        if ((Folder.eKind != QVNK_FOLDER && Folder.eKind != QVNK_LINK) || !IsBucketName(Folder.strName))
            continue;
        if (!ListFolder(Folder.strName, 0, pFiles))
        {
            // one removed since the listing is listed as gone, as any other
            if (errno == ENOENT || errno == ENOTDIR)
                QVLogPrintf(QVLOG_ERR, "Cannot list the represent folder %s/%s: %s.\n", RL_FOLDER,
                            Folder.strName.c_str(), strerror(errno));
            bResult = FALSE;
        }
    }

    SortListing(pFiles);
    QVLOG_PROCESS_ERROR(bResult);
Exit0:
    return bResult;
}

BOOL KRLListStoreFilesOf(const char* pcszID, std::vector<KRL_STORE_FILE>* pFiles)
{
    BOOL        bResult  = FALSE;
    int         nRetCode = FALSE;
    std::string strBucket;
    char        szFilePath[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszID && pFiles);
    pFiles->clear();
    nRetCode = GetRLFilePath(pcszID, szFilePath);
    QVLOG_PROCESS_ERROR(nRetCode);

    // "represent/rl/<bucket>/<ID's file>"
    strBucket = szFilePath;
    nRetCode  = strBucket.compare(0, strlen(RL_FOLDER) + 1, std::string(RL_FOLDER) + "/") == 0;
    QVLOG_PROCESS_ERROR(nRetCode);
    strBucket = strBucket.substr(strlen(RL_FOLDER) + 1, (size_t)(KRLGetLastName(szFilePath) - szFilePath) - strlen(RL_FOLDER) - 2);

    nRetCode = ListFolder(strBucket, RLStringToInteger(pcszID), pFiles);
    if (!nRetCode)
    {
        // an ID without its folder has no file of the store
        bResult = errno == ENOENT || errno == ENOTDIR;
        goto Exit0;
    }
    SortListing(pFiles);

    bResult = TRUE;
Exit0:
    return bResult;
}

BOOL KRLRemoveStaleFiles(int* pnRemoved)
{
    BOOL                        bResult  = FALSE;
    BOOL                        bListed  = FALSE;
    BOOL                        bRemoved = TRUE;
    std::vector<KRL_STORE_FILE> Files;

    // what can be listed is cleaned even when a folder cannot be read
    if (pnRemoved)
        *pnRemoved = 0;
    bListed = KRLListStoreFiles(&Files);

    for (const KRL_STORE_FILE& File : Files)
    {
        if (File.eKind != RLSF_STALE)
            continue;
        const char* pcszWhat = EndsWith(File.strPath, KRL_RECORD_SUFFIX) ? "record" : "temporary";
        if (KRLDeleteFile(File.strPath.c_str()))
        {
            QVLogPrintf(QVLOG_INFO, "Removed the stale %s file %s.\n", pcszWhat, File.strPath.c_str());
            if (pnRemoved)
                ++*pnRemoved;
        }
        else
        {
            QVLogPrintf(QVLOG_ERR, "Cannot remove the stale %s file %s.\n", pcszWhat, File.strPath.c_str());
            bRemoved = FALSE;
        }
    }
    QVLOG_PROCESS_ERROR(bListed);
    QVLOG_PROCESS_ERROR(bRemoved);

    bResult = TRUE;
Exit0:
    return bResult;
}
