#include "represent_files/KRLStoreFiles.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "client/QVSystem.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFileOps.h"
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
    {".krl.bak", ".bak", RLSF_BACKUP},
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
// exactly that name in exactly that folder.
BOOL MatchStoreFile(const std::string& strFolder, const std::string& strEntry, KRL_STORE_FILE* pFile)
{
    std::string strName = strEntry;
    BOOL        bTemp   = StripTempSuffix(&strName);

    for (const KSTORE_SUFFIX& Suffix : s_aSuffix)
    {
        // a represent file itself is no file of the store; its temporary is
        if (!EndsWith(strName, Suffix.pcszSuffix) || (!bTemp && Suffix.eKind == RLSF_STALE))
            continue;
        // any other spelling of the ID gives another path: " 401", "+401", "401x"
        std::string strID = strName.substr(0, strName.size() - strlen(Suffix.pcszSuffix));
        char        szFilePath[MAX_PATH];
        if (!GetRLFilePath(strID.c_str(), szFilePath))
            return FALSE;
        if (std::string(szFilePath) + Suffix.pcszExtra != std::string(RL_FOLDER) + "/" + strFolder + "/" + strName)
            return FALSE;
        pFile->strPath = std::string(RL_FOLDER) + "/" + strFolder + "/" + strEntry;
        pFile->nID     = RLStringToInteger(strID.c_str());
        pFile->eKind   = bTemp ? RLSF_STALE : Suffix.eKind;
        return TRUE;
    }
    return FALSE;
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
    BOOL                            bResult = FALSE;
    std::shared_ptr<const QVFolder> pRoot;
    std::vector<QV_FOLDER_ENTRY>    aFolder;
    std::vector<QV_FOLDER_ENTRY> aEntry;
    const char*                  pcszName = NULL;
    KRL_STORE_FILE               File;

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
        std::shared_ptr<const QVFolder> pBucket;
        if ((Folder.eKind != QVNK_FOLDER && Folder.eKind != QVNK_LINK) || !IsBucketName(Folder.strName))
            continue;
        // a link there is refused (and logged) as its files' uses are
        pBucket = KRLOpenStoreFolder((std::string(RL_FOLDER) + "/" + Folder.strName + "/").c_str(), 0, &pcszName);
        if (!pBucket || !pBucket->List(&aEntry))
        {
            if (errno != ELOOP)
                QVLogPrintf(QVLOG_ERR, "Cannot list the represent folder %s/%s: %s.\n", RL_FOLDER,
                            Folder.strName.c_str(), strerror(errno));
            bResult = FALSE;
            continue;
        }
        for (const QV_FOLDER_ENTRY& Entry : aEntry)
        {
            // a folder named like a temporary is no temporary; one named
            // like a backup is a damaged backup, listed for a restore to refuse
            if (!MatchStoreFile(Folder.strName, Entry.strName, &File))
                continue;
            if (Entry.eKind == QVNK_FILE || File.eKind == RLSF_BACKUP)
                pFiles->push_back(File);
        }
    }

    std::sort(pFiles->begin(), pFiles->end(), [](const KRL_STORE_FILE& rLeft, const KRL_STORE_FILE& rRight) {
        return std::tie(rLeft.nID, rLeft.eKind, rLeft.strPath) < std::tie(rRight.nID, rRight.eKind, rRight.strPath);
    });
    QVLOG_PROCESS_ERROR(bResult);
Exit0:
    return bResult;
}

BOOL KRLRemoveStaleFiles()
{
    BOOL                        bResult  = FALSE;
    BOOL                        bListed  = FALSE;
    BOOL                        bRemoved = TRUE;
    std::vector<KRL_STORE_FILE> Files;

    // what can be listed is cleaned even when a folder cannot be read
    bListed = KRLListStoreFiles(&Files);

    for (const KRL_STORE_FILE& File : Files)
    {
        if (File.eKind != RLSF_STALE)
            continue;
        if (KRLDeleteFile(File.strPath.c_str()))
        {
            QVLogPrintf(QVLOG_INFO, "Removed the stale temporary file %s.\n", File.strPath.c_str());
        }
        else
        {
            QVLogPrintf(QVLOG_ERR, "Cannot remove the stale temporary file %s.\n", File.strPath.c_str());
            bRemoved = FALSE;
        }
    }
    QVLOG_PROCESS_ERROR(bListed);
    QVLOG_PROCESS_ERROR(bRemoved);

    bResult = TRUE;
Exit0:
    return bResult;
}
