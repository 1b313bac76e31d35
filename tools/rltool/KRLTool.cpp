#include "tools/rltool/KRLTool.h"

#include "QVVersion.h"
#include "client/QVClientSetup.h"
#include "client/QVSystem.h"
#include "platform/KThread.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLRepresentID.h"
#include "represent_files/KRLDiskWriter.h"
#include "represent_files/KRLFileOps.h"
#include "represent_files/KRLFileStore.h"
#include "represent_files/KRLStoreFiles.h"
#include "tables/KCharacterMgr.h"
#include "tools/rltool/KRLToolCommands.h"
#include "tools/rltool/KRLToolSearch.h"

#include <algorithm>
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#endif

// The help text's parts around the command table's lines.
const char* const RLTOOL_HELP_HEAD =
    "usage: rltool [--client DIR] [--encoding gbk|utf-8] COMMAND [ARGUMENTS]\n"
    "\n"
    "Works on the represent files of a game client: the folder DIR (default: the\n"
    "current directory), which holds settings/NpcTemplate.tab and, when present,\n"
    "package.ini and NewPackageList.txt. Represent files are found in the packages\n"
    "and as loose files; replaced files are written as loose files, and the state\n"
    "before the first replacement is kept in \"<represent file>.bak\". Every change\n"
    "and failure is journaled in DIR/logs/rltool_<YYYYMMDD>.log.\n"
    "\n"
    "Names and titles are written and read in the locale's encoding (UTF-8 in a\n"
    "UTF-8 locale; rltool.exe: the console's code page); --encoding gbk writes the\n"
    "table's bytes unchanged, --encoding utf-8 UTF-8.\n"
    "\n"
    "Commands (ID is a represent ID, a decimal number from 1 to 29999):\n";
const char* const RLTOOL_HELP_TAIL =
    "\n"
    "Exit status: 0 done; 1 nothing to do (show, find, search: no such record;\n"
    "replace: OLD or NEW has no character record, nothing is touched; a file that\n"
    "changed after the store wrote it is kept) or an answer that lacks something (a\n"
    "refused package, a text that cannot be converted: said on stderr); 2 failed (a\n"
    "one-line message on stderr naming the file and why).\n"
    "  --help             this text\n"
    "  --version          rltool's version\n";

namespace
{

const char* const RLTOOL_CLIENT_TABLE = "settings/NpcTemplate.tab";     // what makes a folder a game client

// The current folder's path, of any length (a path of MAX_PATH bytes or
// more too); empty, errno telling why, when the system cannot name it.
std::string GetCurrentFolder()
{
    const size_t      RLTOOL_MAX_FOLDER_BYTES = 1 << 16;
    std::vector<char> Folder(MAX_PATH);

    errno = 0;
    while (!QVGetCurrentFolder(Folder.data(), Folder.size()))
    {
        if (errno != ERANGE || Folder.size() >= RLTOOL_MAX_FOLDER_BYTES)
            return std::string();
        Folder.resize(Folder.size() * 4);
        errno = 0;
    }
    return Folder.data();
}

BOOL EnterFolder(const char* pcszFolder)
{
    return QVSetCurrentFolder(pcszFolder);
}

// The viewer's file-system preparation, with the client folder as the
// program's folder; returns that prior root, with its separator.
std::string PrepareFileSystem(const std::string& strClientFolder, BOOL* pbRefused)
{
    std::string strPriorRoot = strClientFolder;
    if (strPriorRoot.empty() || (strPriorRoot.back() != '/' && strPriorRoot.back() != '\\'))
        strPriorRoot += QV_PATH_SEPARATOR;

    PrepareClientFiles(strPriorRoot.c_str(), pbRefused);
    return strPriorRoot;
}

// Table text in the user's encoding, for a field of its own.
std::string GetUserText(KRLTOOL_RUN* pRun, const char* pcszTable, DWORD dwRepresentID)
{
    std::string strText;
    RLToolAppendText(pRun, pcszTable, dwRepresentID, &strText);
    return strText;
}

// Why a file of the client cannot be read, or empty when it can: opened as
// every open by name is, without waiting on a FIFO.
std::string GetUnreadableReason(const char* pcszPath)
{
    const char* pcszRefusal = NULL;
    FILE*       pFile       = NULL;

    errno = 0;
    pFile = QVOpenFileForReading(pcszPath, &pcszRefusal);
    if (pFile)
    {
        fclose(pFile);
        return std::string();
    }
    return pcszRefusal ? std::string("it is ") + pcszRefusal : RLToolSystemReason();
}

// Why the character table did not load, naming the file.
std::string DescribeTableFailure()
{
    const char* const aTable[] = {"settings/NpcTemplate.tab", "settings/RelationForce.tab"};
    KCharacterMgr     Probe;

    for (const char* pcszTable : aTable)
    {
        std::string strReason = GetUnreadableReason(pcszTable);
        if (!strReason.empty())
            return std::string(pcszTable) + ": " + strReason;
    }
    if (!Probe.LoadNpcTemplate())
        return std::string(aTable[0]) + ": no data rows under the column names";
    return std::string(aTable[1]) + ": no data rows under the column names";
}

int PathCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    int  nResult = RLTOOL_FAILED;
    char szFilePath[MAX_PATH];

    if (GetRLFilePath(ppszArgs[0], szFilePath))
    {
        fprintf(pRun->pOut, "%s\n", szFilePath);
        nResult = RLTOOL_OK;
    }
    return nResult;
}

// Which IDs from 0 to RLTOOL_MAX_ID have a represent file: one listing of the
// represent folders and the package index.
struct KLIST_CHECKS
{
    BOOL              bDone;
    std::vector<char> aExists;      // index: the ID
};

void CheckRepresentFiles(void* pvChecks)
{
    KLIST_CHECKS* pChecks = (KLIST_CHECKS*)pvChecks;

    pChecks->bDone = GetRLFileSet(RLTOOL_MAX_ID, &pChecks->aExists);
}

// list writes its lines in blocks of about this size
const size_t LIST_BLOCK_SIZE = 60 * 1024;

// The character list's rows: the IDs the character view lists, with the
// names it shows. Only the names are read (LoadCharacterNames: the character
// table's rules without its full records); the force table is still loaded,
// as every command that reads the table needs both. The file system's
// listing runs on a second thread while the table loads on this one (the two
// share nothing but the file system, which takes concurrent readers).
int ListCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    std::string      strClient = pRun->pcszClient;
    FILE*            pOut      = pRun->pOut;
    int              nResult = RLTOOL_FAILED;
    BOOL             bThread = FALSE;
    BOOL             bLoaded = FALSE;
    KThread          Thread;
    KLIST_CHECKS     Checks;
    KCHARACTER_NAMES Names;
    std::string      strLines;
    char             szID[13];   // the ID and its tab

    Checks.bDone = FALSE;
    bThread      = Thread.Create(CheckRepresentFiles, &Checks);

    bLoaded = LoadCharacterNames(&Names) && pRun->pCharacterMgr->LoadForceRelation();

    if (bThread)
        Thread.Destroy();
    else
        CheckRepresentFiles(&Checks);

    if (!bLoaded)
    {
        RLToolFail(pRun, "the character table cannot be loaded: %s", DescribeTableFailure().c_str());
        goto Exit0;
    }
    if (!Checks.bDone)
    {
        RLToolFail(pRun, "the represent files of %s cannot be listed: represent/rl: %s", strClient.c_str(),
                   RLToolSystemReason().c_str());
        goto Exit0;
    }

    // the names are walked beside the IDs, both ascending: what
    // GetCharacter would find for each ID, without a search per ID; the
    // lines go out a block at a time, so the listing needs no memory of its
    // own size
    strLines.reserve(LIST_BLOCK_SIZE + 1024);
    {
        size_t uEntry = 0;
        for (int nID = 1; nID <= RLTOOL_MAX_ID; ++nID)
        {
            if (!Checks.aExists[nID])
                continue;
            while (uEntry < Names.aEntry.size() && Names.aEntry[uEntry].dwRepresentID < (DWORD)nID)
                ++uEntry;
            size_t uID = RLFormatRepresentID((DWORD)nID, szID);
            szID[uID++] = '\t';
            strLines.append(szID, uID);
            if (uEntry < Names.aEntry.size() && Names.aEntry[uEntry].dwRepresentID == (DWORD)nID)
                RLToolAppendText(pRun, Names.GetName(uEntry), (DWORD)nID, &strLines);
            strLines += '\n';
            if (strLines.size() >= LIST_BLOCK_SIZE)
            {
                fwrite(strLines.data(), 1, strLines.size(), pOut);
                strLines.clear();
            }
        }
    }
    fwrite(strLines.data(), 1, strLines.size(), pOut);

    nResult = RLTOOL_OK;
Exit0:
    return nResult;
}

int ShowCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    KCharacterMgr*         pCharacterMgr = pRun->pCharacterMgr;
    const char*            pcszID        = ppszArgs[0];
    FILE*                  pOut          = pRun->pOut;
    FILE*                  pErr          = pRun->pErr;
    int                    nResult       = RLTOOL_NOTHING;
    const char*            pcszForceName = NULL;
    const KCHARACTER_INFO* pCharacter    = pCharacterMgr->GetCharacter(pcszID);

    if (!pCharacter)
    {
        RLToolSay(pErr, "no character record under represent ID %s", pcszID);
        goto Exit0;
    }
    pcszForceName = pCharacterMgr->GetForceName((DWORD)pCharacter->nForceID);

    fprintf(pOut, "dwRepresentID\t%u\n", (unsigned)pCharacter->dwRepresentID);
    fprintf(pOut, "nID\t%d\n", pCharacter->nID);
    fprintf(pOut, "szName\t%s\n", GetUserText(pRun, pCharacter->szName, pCharacter->dwRepresentID).c_str());
    fprintf(pOut, "szTitle\t%s\n", GetUserText(pRun, pCharacter->szTitle, pCharacter->dwRepresentID).c_str());
    fprintf(pOut, "szMapName\t%s\n", GetUserText(pRun, pCharacter->szMapName, pCharacter->dwRepresentID).c_str());
    fprintf(pOut, "nForceID\t%d\n", pCharacter->nForceID);
    fprintf(pOut, "nSpecies\t%d\n", pCharacter->nSpecies);
    fprintf(pOut, "nLevel\t%d\n", pCharacter->nLevel);
    fprintf(pOut, "nMaxLife\t%d\n", pCharacter->nMaxLife);
    fprintf(pOut, "nMaxMana\t%d\n", pCharacter->nMaxMana);
    fprintf(pOut, "ForceName\t%s\n", GetUserText(pRun, pcszForceName ? pcszForceName : "", pCharacter->dwRepresentID).c_str());
    nResult = RLTOOL_OK;
Exit0:
    return nResult;
}

int FindCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*            pcszName   = ppszArgs[0];
    FILE*                  pOut       = pRun->pOut;
    FILE*                  pErr       = pRun->pErr;
    int                    nResult    = RLTOOL_FAILED;
    const KCHARACTER_INFO* pCharacter = NULL;
    std::string            strName;

    if (!RLToolGetTableText(pRun, pcszName, &strName))
        goto Exit0;
    nResult    = RLTOOL_NOTHING;
    pCharacter = pRun->pCharacterMgr->FindCharacter(strName.c_str());

    // the smallest ID first: a match above the range has none in it
    if (pCharacter && pCharacter->dwRepresentID > (DWORD)RLTOOL_MAX_ID)
        pCharacter = NULL;
    if (pCharacter)
    {
        fprintf(pOut, "%u\n", (unsigned)pCharacter->dwRepresentID);
        nResult = RLTOOL_OK;
    }
    else
    {
        RLToolSay(pErr, "no character named %s", pcszName);
    }
Exit0:
    return nResult;
}

// The terms run to the end of the command line. Only the names and titles
// are read, as list reads only the names.
int SearchCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    int                      nResult = RLTOOL_FAILED;
    std::vector<std::string> Terms;
    std::vector<size_t>      Found;
    KCHARACTER_NAMES         Names;
    std::string              strLines;
    char                     szID[12];

    for (int i = 0; i < pRun->nArgs; ++i)
    {
        Terms.emplace_back();
        if (!RLToolGetTableText(pRun, ppszArgs[i], &Terms.back()))
            goto Exit0;
    }
    if (!LoadCharacterNames(&Names, TRUE))
    {
        RLToolFail(pRun, "the character table cannot be loaded: %s", DescribeTableFailure().c_str());
        goto Exit0;
    }

    RLSearchCharacters(Names, Terms, (DWORD)RLTOOL_MAX_ID, &Found);
    for (size_t uEntry : Found)
    {
        DWORD dwRepresentID = Names.aEntry[uEntry].dwRepresentID;
        RLFormatRepresentID(dwRepresentID, szID);
        strLines += szID;
        strLines += '\t';
        RLToolAppendText(pRun, Names.GetName(uEntry), dwRepresentID, &strLines);
        strLines += '\t';
        RLToolAppendText(pRun, Names.GetTitle(uEntry), dwRepresentID, &strLines);
        strLines += '\n';
    }
    fwrite(strLines.data(), 1, strLines.size(), pRun->pOut);
    nResult = Found.empty() ? RLTOOL_NOTHING : RLTOOL_OK;
    if (Found.empty())
        RLToolSay(pRun->pErr, "no character's name or title holds every term");
Exit0:
    return nResult;
}

int ReplaceCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*       pcszOldID = ppszArgs[0];
    const char*       pcszNewID = ppszArgs[1];
    int               nResult   = RLTOOL_FAILED;
    KRL_STORE_OUTCOME eOutcome  = RLSO_FAILED;
    std::string       strForced;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    errno    = 0;
    eOutcome = pRun->pStore->Replace(pcszOldID, pcszNewID, RLNB_GAME_FILE, pRun->bForce, s_Function.sz);
    switch (eOutcome)
    {
    case RLSO_DONE:
        RLToolJournalReplace(pRun, NULL, pcszOldID, pcszNewID);
        nResult = RLTOOL_OK;
        break;
    case RLSO_UNKNOWN:
        // the viewer would quietly do nothing here; rltool says so by its status
        RLToolFail(pRun, "no character record under represent ID %s; nothing changed",
                   RLToolGetUnknownID(pRun, pcszOldID, pcszNewID));
        nResult = RLTOOL_NOTHING;
        break;
    case RLSO_CHANGED:
        strForced = std::string("rltool replace --force ") + pcszOldID + " " + pcszNewID + " overwrites it";
        RLToolReportChanged(pRun, NULL, pcszOldID, "not replaced", strForced.c_str(), NULL);
        nResult = RLTOOL_NOTHING;
        break;
    default:
        RLToolFail(pRun, "replacing %s by %s failed: %s", pcszOldID, pcszNewID,
                   RLToolDescribeReplaceFailure(pRun, pcszOldID, pcszNewID, FALSE).c_str());
        break;
    }
    return nResult;
}

int RestoreCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*       pcszID    = ppszArgs[0];
    int               nResult   = RLTOOL_OK;
    BOOL              bRestored = FALSE;
    KRL_STORE_OUTCOME eOutcome  = RLSO_FAILED;
    std::string       strForced = std::string("rltool restore --force ") + pcszID + " restores the backup";
    QV_FUNCTION_NAME_DECLARE(s_Function);

    errno    = 0;
    eOutcome = pRun->pStore->Restore(pcszID, pRun->bForce, s_Function.sz, &bRestored);
    if (eOutcome == RLSO_FAILED)
    {
        RLToolFail(pRun, "restoring %s failed: %s", pcszID, RLToolDescribeStoreFailure(pRun, pcszID).c_str());
        nResult = RLTOOL_FAILED;
    }
    else if (eOutcome == RLSO_CHANGED)
    {
        RLToolReportChanged(pRun, NULL, pcszID, "kept with its backup", strForced.c_str(), NULL);
        nResult = RLTOOL_NOTHING;
    }
    else if (bRestored)
    {
        pRun->pJournal->Write("restore %s", pcszID);
    }
    return nResult;
}

int RestoreAllCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    int             nResult   = RLTOOL_OK;
    BOOL            bRestored = FALSE;
    KRL_RESTORE_ALL Result;
    char            szID[12];
    QV_FUNCTION_NAME_DECLARE(s_Function);

    errno     = 0;
    bRestored = pRun->pStore->RestoreAll(&Result, s_Function.sz);
    if (Result.nRestored || Result.nStaleRemoved)
        pRun->pJournal->Write("restore-all: %d restored, %d temporaries removed", Result.nRestored,
                              Result.nStaleRemoved);
    for (DWORD dwKeptID : Result.aKeptID)
    {
        RLFormatRepresentID(dwKeptID, szID);
        RLToolReportChanged(pRun, NULL, szID, "kept with its backup",
                            (std::string("rltool restore --force ") + szID + " restores the backup").c_str(), NULL);
    }
    if (!Result.aKeptID.empty())
        nResult = RLTOOL_NOTHING;
    if (!bRestored)
    {
        RLFormatRepresentID(Result.dwFailedID, szID);
        // no table row files ID 0: 0 is a failure after the walk
        if (Result.dwFailedID == 0)
            RLToolFail(pRun, "restore-all restored every ID but left stale files or a folder unread: %s",
                       KRLIsStoreBusy() ? "another program is writing the represent files"
                                        : RLToolSystemReason().c_str());
        else
            RLToolFail(pRun, "restore-all stopped at represent ID %s: %s", szID,
                       RLToolDescribeStoreFailure(pRun, szID).c_str());
        nResult = RLTOOL_FAILED;
    }
    return nResult;
}

int AcceptCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*       pcszID   = ppszArgs[0];
    int               nResult  = RLTOOL_FAILED;
    KRL_STORE_OUTCOME eOutcome = RLSO_FAILED;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    errno    = 0;
    eOutcome = pRun->pStore->Accept(pcszID, pRun->bForce, s_Function.sz);
    switch (eOutcome)
    {
    case RLSO_DONE:
        pRun->pJournal->Write("accept %s: the file stays, its backup is gone", pcszID);
        nResult = RLTOOL_OK;
        break;
    case RLSO_UNKNOWN:
        RLToolFail(pRun, "represent ID %s has no backup; nothing changed", pcszID);
        nResult = RLTOOL_NOTHING;
        break;
    case RLSO_NOT_CHANGED:
        RLToolFail(pRun, "represent ID %s holds what the store wrote (or nothing it can tell); nothing changed "
                         "(rltool restore %s gives back the official file, rltool accept --force %s keeps this one)",
                   pcszID, pcszID, pcszID);
        nResult = RLTOOL_NOTHING;
        break;
    default:
        RLToolFail(pRun, "accepting %s failed: %s", pcszID, RLToolDescribeStoreFailure(pRun, pcszID).c_str());
        break;
    }
    return nResult;
}

}  // namespace

const char* RLToolGetBackupKind(const KRL_STORE_ENTRY& rEntry)
{
    if (rEntry.dwType == RLBK_TYPE_LOOSE)
        return "loose";
    return rEntry.dwType == RLBK_TYPE_PACKAGE ? "package" : "invalid";
}

std::string RLToolDescribeLockFailure()
{
    int         nError      = 0;
    const char* pcszRefusal = NULL;

    if (!KRLGetLockFileFailure(&nError, &pcszRefusal))
        return std::string();
    return std::string(KRL_STORE_LOCK_FILE ": ") + (pcszRefusal ? std::string("it is ") + pcszRefusal : strerror(nError));
}

std::string RLToolDescribeStoreFailure(KRLTOOL_RUN* pRun, const char* pcszID)
{
    int             nError = errno;
    char            szFilePath[MAX_PATH];
    char            szBackupPath[MAX_PATH];
    KRL_STORE_ENTRY Entry;

    if (KRLIsStoreBusy())
        return "another program is writing the represent files of " + std::string(pRun->pcszClient) + "; nothing changed";
    if (!RLToolDescribeLockFailure().empty())
        return "the represent files of " + std::string(pRun->pcszClient) + " cannot be locked: " +
               RLToolDescribeLockFailure();
    if (!GetRLFilePath(pcszID, szFilePath) || !GetBackupFilePath(szFilePath, szBackupPath))
        return std::string("represent ID ") + pcszID + " has no represent path";
    if (pRun->pStore->GetEntry(pcszID, &Entry) && Entry.bBackup && Entry.dwType == 0)
        return std::string(szBackupPath) + ": not a backup of this store (a restore would lose the file it stands for)";
    errno = nError;
    return std::string(szFilePath) + ": " + RLToolSystemReason();
}

namespace
{

// Why the file system cannot give a replacement the bytes of pcszID's file:
// "PATH: REASON" for a file that is nowhere or too large, empty when it can.
std::string DescribeUnreadableFile(const char* pcszID)
{
    char         szFilePath[MAX_PATH];
    IQVDataFile* piFile = NULL;
    size_t       uSize  = 0;

    if (!GetRLFilePath(pcszID, szFilePath))
        return std::string();
    piFile = g_OpenFile(szFilePath, 0, 0);
    if (!piFile)
        return std::string(szFilePath) + ": represent ID " + pcszID + " has no file, loose or in a package";
    uSize = piFile->GetSize();
    piFile->Release();
    if (uSize >= MAX_FILE_LENGTH)
        return std::string(szFilePath) + ": " + std::to_string(uSize) + " bytes, more than a represent file holds (" +
               std::to_string(MAX_FILE_LENGTH - 1) + " at most)";
    return std::string();
}

}  // namespace

std::string RLToolDescribeReplaceFailure(KRLTOOL_RUN* pRun, const char* pcszOldID, const char* pcszNewID,
                                         BOOL bOfficial)
{
    int             nError = errno;
    std::string     strReason;
    KRL_STORE_ENTRY Entry;

    if (KRLIsStoreBusy() || !RLToolDescribeLockFailure().empty())
        return RLToolDescribeStoreFailure(pRun, pcszOldID);
    // OLD's file is read for its backup unless it has one; NEW's file is
    // read unless its official bytes come from its backup
    if (!(pRun->pStore->GetEntry(pcszOldID, &Entry) && Entry.bBackup))
        strReason = DescribeUnreadableFile(pcszOldID);
    if (strReason.empty() && !(bOfficial && pRun->pStore->GetEntry(pcszNewID, &Entry) && Entry.bBackup))
        strReason = DescribeUnreadableFile(pcszNewID);
    if (!strReason.empty())
        return strReason;
    errno = nError;
    return RLToolDescribeStoreFailure(pRun, pcszOldID);
}

const char* RLToolGetUnknownID(KRLTOOL_RUN* pRun, const char* pcszOldID, const char* pcszNewID)
{
    return pRun->pCharacterMgr->GetCharacter(pcszOldID) ? pcszNewID : pcszOldID;
}

void RLToolReportChanged(KRLTOOL_RUN* pRun, const char* pcszPrefix, const char* pcszID, const char* pcszWhat,
                         const char* pcszForced, const char* pcszSuffix)
{
    RLToolFail(pRun, "%srepresent ID %s is %s: its file changed after the store wrote it, as a game patch or another "
                     "tool does (%s, rltool accept %s keeps the file)%s",
               pcszPrefix ? pcszPrefix : "", pcszID, pcszWhat, pcszForced, pcszID, pcszSuffix ? pcszSuffix : "");
}

void RLToolJournalReplace(KRLTOOL_RUN* pRun, const char* pcszPrefix, const char* pcszOldID, const char* pcszNewID)
{
    std::string     strBackup = "no backup (" + std::string(pcszOldID) + " had no file)";
    KRL_STORE_ENTRY Entry;

    if (pRun->pStore->GetEntry(pcszOldID, &Entry) && Entry.bBackup)
        strBackup = std::string("backup kept (") + RLToolGetBackupKind(Entry) + ")";
    pRun->pJournal->Write("%s%sreplace %s by %s: %s", pcszPrefix ? pcszPrefix : "", pcszPrefix ? ": " : "",
                          pcszOldID, pcszNewID, strBackup.c_str());
}

namespace
{

// The run's encoding for standard error's lines, once it is known.
const KRLToolText* s_pMessageText = NULL;

// One line of text of a message, at most 1023 bytes.
std::string FormatLine(const char* pcszFormat, va_list Args)
{
    char szText[1024];

    vsnprintf(szText, sizeof(szText), pcszFormat, Args);
    return szText;
}

}  // namespace

void RLToolSay(FILE* pErr, const char* pcszFormat, ...)
{
    va_list     Args;
    std::string strText;

    va_start(Args, pcszFormat);
    strText = FormatLine(pcszFormat, Args);
    va_end(Args);
    if (s_pMessageText)
    {
        std::string strMessage;
        s_pMessageText->AppendMessage(strText.c_str(), &strMessage);
        strText.swap(strMessage);
    }
    fprintf(pErr, "rltool: %s\n", RLEscapeBytes(strText, TRUE).c_str());
}

void RLToolFail(KRLTOOL_RUN* pRun, const char* pcszFormat, ...)
{
    va_list     Args;
    std::string strText;

    va_start(Args, pcszFormat);
    strText = FormatLine(pcszFormat, Args);
    va_end(Args);
    RLToolSay(pRun->pErr, "%s", strText.c_str());
    if (pRun->pJournal)
        pRun->pJournal->Write("%s: %s", pRun->pcszCommand, strText.c_str());
}

void RLToolAppendText(KRLTOOL_RUN* pRun, const char* pcszTable, DWORD dwRepresentID, std::string* pstrLine)
{
    if (!pRun->pText->AppendOutput(pcszTable, pstrLine))
    {
        RLToolSay(pRun->pErr, "represent ID %u: the table's text (bytes %s) cannot be written in %s; left out",
                  (unsigned)dwRepresentID, RLDescribeBytes(pcszTable, strlen(pcszTable)).c_str(),
                  pRun->pText->GetUserEncoding());
        pRun->bTextRefused = TRUE;
    }
}

BOOL RLToolGetTableText(KRLTOOL_RUN* pRun, const char* pcszText, std::string* pstrTable)
{
    BOOL bResult = pRun->pText->ToTable(pcszText, pstrTable);

    if (!bResult)
        RLToolSay(pRun->pErr, "'%s' (bytes %s) is not %s text that %s can hold", pcszText,
                  RLDescribeBytes(pcszText, strlen(pcszText)).c_str(), pRun->pText->GetUserEncoding(),
                  pRun->pText->GetTableEncoding());
    return bResult;
}

std::string RLToolSystemReason()
{
    return errno != 0 ? strerror(errno) : "refused (no system error)";
}

std::string RLToolStartPath(const KRLTOOL_RUN* pRun, const char* pcszPath)
{
    if (QVIsAbsolutePath(pcszPath))
        return pcszPath;
    // never taken from the client folder instead
    if (!pRun->pcszStartFolder[0])
        return std::string();
    return std::string(pRun->pcszStartFolder) + QV_PATH_SEPARATOR + pcszPath;
}

std::vector<int> ListBackupIDs(KRLTOOL_RUN* pRun)
{
    std::vector<int> aID;

    // a listing that misses a folder is logged
    pRun->pStore->ListBackedUpIDs(&aID);
    aID.erase(std::remove_if(aID.begin(), aID.end(), [](int nID) { return nID < 1 || nID > RLTOOL_MAX_ID; }),
              aID.end());
    return aID;
}

namespace
{

// Backups, records and stale temporaries are found on disk, in every
// folder of represent/rl, so that those of any ID are reported
// (KRLStoreFiles.h); no official file is read. An ID with stale files gets
// one "stale" line, after its backup's.
int StatusCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    FILE*                        pOut    = pRun->pOut;
    int                          nResult = RLTOOL_OK;
    std::vector<KRL_STORE_ENTRY> aEntry;

    // a listing that misses a folder is not the whole state
    errno = 0;
    if (!pRun->pStore->GetStatus(&aEntry))
    {
        RLToolFail(pRun, "a represent folder cannot be read: represent/rl: %s", RLToolSystemReason().c_str());
        nResult = RLTOOL_FAILED;
        aEntry.clear();
    }
    for (const KRL_STORE_ENTRY& Entry : aEntry)
    {
        // the IDs rltool takes, as everywhere
        if (Entry.nID < 1 || Entry.nID > RLTOOL_MAX_ID)
            continue;
        if (Entry.bBackup)
            fprintf(pOut, "%d\t%s\n", Entry.nID, RLToolGetBackupKind(Entry));
        // "changed": a restore keeps these
        if (Entry.bChanged)
            fprintf(pOut, "%d\tchanged\n", Entry.nID);
        if (Entry.bStale)
            fprintf(pOut, "%d\tstale\n", Entry.nID);
    }
    return nResult;
}

// ------------------------------------------------------------ the command table

enum RLTOOL_ARGUMENT
{
    RLTA_NONE = 0,          // no further argument
    RLTA_ID,                // a represent ID (IsRepresentID)
    RLTA_TEXT,              // any text: a name, a file
    RLTA_TEXTS,             // one text or more, to the end of the line (last only)
};

// What a command needs before it runs.
enum RLTOOL_NEED
{
    RLTN_TABLE  = 1,        // the character and force tables loaded
    RLTN_BUFFER   = 2,      // the transfer buffer of the backup store
    RLTN_PACKAGES = 4,      // the answer comes from the packages too: incomplete when one was refused
    RLTN_FORCE    = 8,      // takes --force before its arguments
};

struct KRLTOOL_COMMAND
{
    const char*        pcszName;
    PFN_RLTOOL_COMMAND pfnRun;
    RLTOOL_ARGUMENT    aeArgument[2];   // the kinds, in order; RLTA_NONE ends them
    DWORD              dwNeeds;         // RLTOOL_NEED flags
    const char*        pcszUsage;       // the command with its arguments' names
    const char*        pcszHelp;        // its lines in --help, '\n' between them
};

// Every command, in the order --help lists them. list loads the table
// itself, beside its file-system listing.
const KRLTOOL_COMMAND s_aCommand[] = {
    {"path", PathCommand, {RLTA_ID}, 0, "path ID",
     "the represent file's path, e.g. represent/rl/00000400/00000401.krl"},
    {"list", ListCommand, {RLTA_NONE}, RLTN_PACKAGES, "list",
     "every ID from 1 to 29999 whose represent file exists, ascending,\n"
     "one line \"ID<TAB>NAME\" (NAME: the NPC using the ID; empty when no\n"
     "NPC uses it)"},
    {"show", ShowCommand, {RLTA_ID}, RLTN_TABLE, "show ID",
     "the character record filed under ID, one \"FIELD<TAB>VALUE\" line\n"
     "per field, then \"ForceName<TAB>...\""},
    {"find", FindCommand, {RLTA_TEXT}, RLTN_TABLE, "find NAME",
     "the represent ID of the first record (smallest ID) named exactly NAME"},
    {"search", SearchCommand, {RLTA_TEXTS}, 0, "search TERM...",
     "every NPC whose name or title holds every TERM (ASCII letters\n"
     "without case), ascending: one line \"ID<TAB>NAME<TAB>TITLE\""},
    {"replace", ReplaceCommand, {RLTA_ID, RLTA_ID}, RLTN_TABLE | RLTN_BUFFER | RLTN_FORCE, "replace [--force] OLD NEW",
     "OLD's represent file becomes a loose copy of NEW's; OLD's state is\n"
     "backed up first (kept from before its first replacement). Both IDs\n"
     "need a character record. A file of OLD that changed after the store\n"
     "wrote it is not overwritten (status 1) unless --force"},
    {"restore", RestoreCommand, {RLTA_ID}, RLTN_BUFFER | RLTN_FORCE, "restore [--force] ID",
     "puts ID's backed-up state back and removes the backup\n"
     "(done also when ID has no backup); an ID whose file changed after\n"
     "the store wrote it is kept with its backup (status 1) unless --force"},
    {"restore-all", RestoreAllCommand, {RLTA_NONE}, RLTN_BUFFER, "restore-all",
     "restores every represent ID with a backup, ascending, stopping at\n"
     "the first failure, then removes every stale file; IDs whose file\n"
     "changed after the store wrote it are kept and named (status 1)"},
    {"accept", AcceptCommand, {RLTA_ID}, RLTN_BUFFER | RLTN_FORCE, "accept [--force] ID",
     "takes ID's file, changed after the store wrote it (a game patch),\n"
     "as the official one: its backup goes, the file stays; a file the\n"
     "store wrote is kept replaced (status 1) unless --force"},
    {"status", StatusCommand, {RLTA_NONE}, RLTN_BUFFER, "status",
     "every represent ID with a backup, ascending, one line\n"
     "\"ID<TAB>package|loose\": where its file was before the first\n"
     "replacement (\"invalid\" for a backup a restore would refuse);\n"
     "then \"ID<TAB>changed\" when its loose file is not what the store\n"
     "wrote there (changed after the replacement), and \"ID<TAB>stale\"\n"
     "when a write cut off by a crash left a file of ID's behind"},
    {"check", CheckCommand, {RLTA_ID, RLTA_ID}, RLTN_PACKAGES, "check OLD NEW",
     "what replacing OLD by NEW would lose, read by the represent library,\n"
     "one finding a line: \"state<TAB>N<TAB>NAME\" (a state OLD has, NEW\n"
     "lacks), \"idle<TAB>missing\", \"file<TAB>KIND<TAB>PATH\" (mesh, part,\n"
     "material or animation not in the client), \"unit<TAB>unreadable\"\n"
     "(NEW's file missing or refused), \"caption-height<TAB>OLD<TAB>NEW\"\n"
     "(not a loss); status 0 nothing lost, 1 something lost, 2 failed"},
    {"export", ExportCommand, {RLTA_NONE}, RLTN_TABLE | RLTN_BUFFER | RLTN_PACKAGES, "export",
     "the client's swap list: \"OLD<TAB>NEW\" for every ID with a backup, NEW\n"
     "the ID whose official file holds OLD's bytes now (\"?\" when none)"},
    {"apply", ApplyCommand, {RLTA_TEXT}, RLTN_TABLE | RLTN_BUFFER | RLTN_FORCE, "apply [--force] FILE|-",
     "replace OLD NEW for every \"OLD<TAB>NEW\" line of FILE (-: standard\n"
     "input), in order; blank and '#' lines are skipped; a malformed line\n"
     "refuses the whole list, the first failing line stops it (status 2),\n"
     "a changed file of OLD too (status 1) unless --force"},
};

int GetArgumentCount(const KRLTOOL_COMMAND& Command)
{
    int nCount = 0;
    while (nCount < (int)(sizeof(Command.aeArgument) / sizeof(Command.aeArgument[0])) &&
           Command.aeArgument[nCount] != RLTA_NONE)
        ++nCount;
    return nCount;
}

// --help: the head, a line per command (its help's later lines indented
// under its first), the tail.
void WriteHelp(FILE* pOut)
{
    const int RLTOOL_HELP_INDENT = 21;

    fputs(RLTOOL_HELP_HEAD, pOut);
    for (const KRLTOOL_COMMAND& Command : s_aCommand)
    {
        fprintf(pOut, "  %-*s", RLTOOL_HELP_INDENT - 3, Command.pcszUsage);
        for (const char* pcszLine = Command.pcszHelp; pcszLine;)
        {
            const char* pcszEnd = strchr(pcszLine, '\n');
            int         nLength = pcszEnd ? (int)(pcszEnd - pcszLine) : (int)strlen(pcszLine);
            fprintf(pOut, " %.*s\n", nLength, pcszLine);
            pcszLine = pcszEnd ? pcszEnd + 1 : NULL;
            if (pcszLine)
                fprintf(pOut, "%*s", RLTOOL_HELP_INDENT - 1, "");
        }
    }
    fputs(RLTOOL_HELP_TAIL, pOut);
}

// What the command line asks for.
struct KRLTOOL_LINE
{
    BOOL                   bHelp;
    BOOL                   bVersion;
    const char*            pcszClient;     // null: the current directory
    const char*            pcszEncoding;   // null: the locale's (KRLToolText)
    const KRLTOOL_COMMAND* pCommand;
    char**                 ppszArgs;       // nArgs of them, as pCommand's argument kinds ask
    int                    nArgs;
    BOOL                   bForce;         // restore --force
};

// FALSE with a one-line message on stderr for a line that asks for nothing
// rltool can do.
BOOL ParseCommandLine(int argc, char** argv, KRLTOOL_LINE* pLine, FILE* pErr)
{
    BOOL        bResult    = FALSE;
    int         nArg       = 1;
    int         nArguments = 0;
    BOOL        bMore      = FALSE;
    std::string strError;

    memset(pLine, 0, sizeof(*pLine));

    for (; nArg < argc; ++nArg)
    {
        if (strcmp(argv[nArg], "--version") == 0)
        {
            pLine->bVersion = TRUE;
            bResult         = TRUE;
            goto Exit0;
        }
        if (strcmp(argv[nArg], "--help") == 0 || strcmp(argv[nArg], "-h") == 0)
        {
            pLine->bHelp = TRUE;
            bResult      = TRUE;
            goto Exit0;
        }
        if (strcmp(argv[nArg], "--encoding") == 0)
        {
            if (nArg + 1 >= argc)
            {
                strError = "--encoding needs gbk or utf-8";
                goto Exit0;
            }
            pLine->pcszEncoding = argv[++nArg];
            continue;
        }
        if (strcmp(argv[nArg], "--client") != 0)
            break;
        if (nArg + 1 >= argc)
        {
            strError = "--client needs a folder";
            goto Exit0;
        }
        pLine->pcszClient = argv[++nArg];
    }
    if (nArg >= argc)
    {
        strError = "no command given";
        goto Exit0;
    }
    for (const KRLTOOL_COMMAND& Command : s_aCommand)
        if (strcmp(argv[nArg], Command.pcszName) == 0)
            pLine->pCommand = &Command;
    if (!pLine->pCommand)
    {
        strError = std::string("unknown command '") + argv[nArg] + "'";
        goto Exit0;
    }
    if ((pLine->pCommand->dwNeeds & RLTN_FORCE) && nArg + 1 < argc && strcmp(argv[nArg + 1], "--force") == 0)
    {
        pLine->bForce = TRUE;
        ++nArg;
    }
    pLine->ppszArgs = argv + nArg + 1;
    pLine->nArgs    = argc - nArg - 1;
    nArguments      = GetArgumentCount(*pLine->pCommand);
    bMore           = nArguments > 0 && pLine->pCommand->aeArgument[nArguments - 1] == RLTA_TEXTS;
    if (argc - nArg - 1 != nArguments && !(bMore && argc - nArg - 1 > nArguments))
    {
        strError = std::string("usage: rltool [--client DIR] ") + pLine->pCommand->pcszUsage;
        goto Exit0;
    }
    for (int i = 0; i < nArguments; ++i)
    {
        if (pLine->pCommand->aeArgument[i] == RLTA_ID && !IsRepresentID(pLine->ppszArgs[i]))
        {
            strError = std::string("not a represent ID (a decimal number from 1 to 29999): '") +
                       pLine->ppszArgs[i] + "'";
            goto Exit0;
        }
    }

    bResult = TRUE;
Exit0:
    if (!bResult)
        RLToolSay(pErr, "%s; see rltool --help", strError.c_str());
    return bResult;
}

}  // namespace

// no typing slip lands on ID 0, a negative ID or one no list shows
BOOL IsRepresentID(const char* pcszText)
{
    size_t uDigits = strlen(pcszText);
    if (uDigits == 0 || uDigits > 5 || pcszText[0] == '0' || strspn(pcszText, "0123456789") != uDigits)
        return FALSE;
    return atoi(pcszText) <= RLTOOL_MAX_ID;
}

namespace
{

// A reader that went away (| head) is no failure to report: rltool ends as
// quietly as a process that SIGPIPE ends. The failed write's error may be
// gone by the end, so the pipe itself is asked.
BOOL IsClosedPipe(FILE* pOut, int nError)
{
#ifdef _WIN32
    // the CRT turns ERROR_NO_DATA into EINVAL (Wine) or EPIPE; Wine's pipe
    // to a Unix reader says ERROR_PIPE_NOT_CONNECTED
    HANDLE hOut     = (HANDLE)_get_osfhandle(_fileno(pOut));
    DWORD  dwError  = GetLastError();
    DWORD  dwLength = 0;
    if (GetFileType(hOut) != FILE_TYPE_PIPE)
        return FALSE;
    // only a failed output is asked: a byte more on a pipe that broke is lost with the rest
    if (!WriteFile(hOut, "\n", 1, &dwLength, NULL))
        dwError = GetLastError();
    return dwError == ERROR_NO_DATA || dwError == ERROR_BROKEN_PIPE || dwError == ERROR_PIPE_NOT_CONNECTED ||
           nError == EPIPE || nError == EINVAL;
#else
    // a pipe without a reader polls as an error
    struct pollfd Poll;
    Poll.fd      = fileno(pOut);
    Poll.events  = 0;
    Poll.revents = 0;
    return nError == EPIPE || (poll(&Poll, 1, 0) == 1 && (Poll.revents & POLLERR));
#endif
}

// A script must not take a cut-off listing for a whole one: FALSE when the
// output could not be written, said on stderr (and in the journal, given
// the run), but not when its reader went away.
BOOL IsOutputWhole(FILE* pOut, FILE* pErr, KRLTOOL_RUN* pRun)
{
    int nError = 0;

    errno = 0;
    if (fflush(pOut) == 0 && !ferror(pOut))
        return TRUE;
    nError = errno;
    if (IsClosedPipe(pOut, nError))
        return FALSE;
    if (pRun)
        RLToolFail(pRun, "the output could not be written: %s", strerror(nError ? nError : EIO));
    else
        RLToolSay(pErr, "the output could not be written: %s", strerror(nError ? nError : EIO));
    return FALSE;
}

// A client is a folder whose settings/NpcTemplate.tab is a file that can be
// read; TRUE or FALSE with the reason.
BOOL IsGameClient(std::string* pstrReason)
{
    std::string strReason = GetUnreadableReason(RLTOOL_CLIENT_TABLE);

    if (!strReason.empty())
        *pstrReason = std::string(RLTOOL_CLIENT_TABLE) + ": " + strReason;
    return strReason.empty();
}

}  // namespace

int RLToolMain(int argc, char** argv, FILE* pOut, FILE* pErr)
{
    int            nResult   = RLTOOL_FAILED;
    BOOL           bRefused  = FALSE;
    BOOL           bWhole    = FALSE;
    KRLTOOL_LINE   Line;
    KRLTOOL_RUN    Run;
    std::string    strClient;
    std::string    strPriorRoot;
    std::string    strReason;
    std::string    strStartFolder = GetCurrentFolder();
    KRLToolJournal Journal;
    KRLToolText    Text;
    KCharacterMgr  CharacterMgr;
    KRLFileStore   Store;
    // one run sees each folder of the store once, whatever is renamed meanwhile
    KRLStoreFolderScope StoreFolders;

    memset(&Run, 0, sizeof(Run));

    if (!ParseCommandLine(argc, argv, &Line, pErr))
        goto Exit0;
    if (Line.bHelp)
    {
        WriteHelp(pOut);
        nResult = RLTOOL_OK;
        goto Exit0;
    }
    if (Line.bVersion)
    {
        fputs("rltool " QV_VERSION_TEXT "\n", pOut);
        nResult = RLTOOL_OK;
        goto Exit0;
    }

    if (!Text.Init(Line.pcszEncoding, pOut, &strReason))
    {
        RLToolSay(pErr, "%s; see rltool --help", strReason.c_str());
        goto Exit0;
    }
    s_pMessageText = &Text;

    // relative represent paths work against the client folder, as in the viewer
    if (Line.pcszClient && !EnterFolder(Line.pcszClient))
    {
        strReason = RLToolSystemReason();
#ifdef _WIN32
        // the system's words would be a missing folder's
        if (strlen(Line.pcszClient) >= MAX_PATH)
            strReason = "its path is " + std::to_string(strlen(Line.pcszClient)) +
                        " bytes, more than a Windows program can enter (" + std::to_string(MAX_PATH - 1) + " at most)";
#endif
        RLToolSay(pErr, "cannot enter the client folder %s: %s", Line.pcszClient, strReason.c_str());
        goto Exit0;
    }
    strClient = GetCurrentFolder();
    if (strClient.empty())
    {
        RLToolSay(pErr, "the client folder %s cannot be named: %s", Line.pcszClient ? Line.pcszClient : ".",
                  RLToolSystemReason().c_str());
        goto Exit0;
    }
    if (!IsGameClient(&strReason))
    {
        RLToolSay(pErr, "%s is not a game client: %s", strClient.c_str(), strReason.c_str());
        goto Exit0;
    }
    Journal.Open(strClient.c_str(), pErr);

    strPriorRoot = PrepareFileSystem(strClient, &bRefused);
    Journal.MarkCommand();

    Run.pStore           = &Store;
    Run.pCharacterMgr    = &CharacterMgr;
    Run.pcszCommand      = Line.pCommand->pcszName;
    Run.pcszClient       = strClient.c_str();
    Run.pcszPriorRoot    = strPriorRoot.c_str();
    Run.pcszStartFolder  = strStartFolder.c_str();
    Run.pJournal         = &Journal;
    Run.pText            = &Text;
    Run.nArgs            = Line.nArgs;
    Run.bPackagesRefused = bRefused;
    Run.bForce           = Line.bForce;
    Run.pOut             = pOut;
    Run.pErr             = pErr;

    errno = 0;
    if ((Line.pCommand->dwNeeds & RLTN_TABLE) && !CharacterMgr.Init())
    {
        RLToolFail(&Run, "the character table cannot be loaded: %s", DescribeTableFailure().c_str());
        goto Exit1;
    }
    // the IDs a replacement takes: those the table files
    Store.SetKnownIDs(CharacterMgr.GetRepresentIDs());
    if ((Line.pCommand->dwNeeds & RLTN_BUFFER) && !Store.Init())
    {
        RLToolFail(&Run, "out of memory");
        goto Exit1;
    }

    nResult = Line.pCommand->pfnRun(&Run, Line.ppszArgs);

    // an answer read from the file system lacks what the refused package holds
    if (bRefused && (Line.pCommand->dwNeeds & RLTN_PACKAGES) && nResult != RLTOOL_FAILED)
    {
        RLToolSay(pErr, "a package listed in package.ini or NewPackageList.txt was refused; the answer lacks "
                        "what it holds");
        nResult = nResult == RLTOOL_OK ? RLTOOL_NOTHING : nResult;
    }

    if (Run.bTextRefused && nResult == RLTOOL_OK)
        nResult = RLTOOL_NOTHING;

Exit1:
    // the journal has a line for output that could not be written too
    bWhole = IsOutputWhole(pOut, pErr, &Run);
    Store.UnInit();
    CharacterMgr.UnInit();
    ClearClientPackages();
    Journal.Close(nResult == RLTOOL_FAILED);
    s_pMessageText = NULL;
    return bWhole ? nResult : RLTOOL_FAILED;
Exit0:
    if (!IsOutputWhole(pOut, pErr, NULL))
        nResult = RLTOOL_FAILED;
    s_pMessageText = NULL;
    return nResult;
}
