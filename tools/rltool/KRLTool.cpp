#include "tools/rltool/KRLTool.h"

#include "QVVersion.h"
#include "app/QVClientSetup.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLStoreFiles.h"
#include "tables/KCharacterMgr.h"
#include "tools/rltool/KRLToolCommands.h"
#include "tools/rltool/KRLToolContext.h"

#include <string.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#define QV_PATH_SEPARATOR "\\"
#else
#include <unistd.h>
#define QV_PATH_SEPARATOR "/"
#endif

const char* const RLTOOL_HELP =
    "usage: rltool [--client DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Works on the represent files of a game client: the folder DIR (default: the\n"
    "current directory), which holds settings/NpcTemplate.tab and, when present,\n"
    "package.ini and NewPackageList.txt. Represent files are found in the packages\n"
    "and as loose files; replaced files are written as loose files, and the state\n"
    "before the first replacement is kept in \"<represent file>.bak\". The log goes\n"
    "to DIR/logs.\n"
    "\n"
    "Commands (ID is a represent ID, a decimal number):\n"
    "  path ID            the represent file's path, e.g. represent/rl/00000400/00000401.krl\n"
    "  list               every ID from 1 to 29999 whose represent file exists, ascending,\n"
    "                     one line \"ID<TAB>NAME\" (NAME: the NPC using the ID, as the table's\n"
    "                     bytes; empty when no NPC uses it)\n"
    "  show ID            the character record filed under ID, one \"FIELD<TAB>VALUE\" line\n"
    "                     per field, then \"ForceName<TAB>...\"\n"
    "  find NAME          the represent ID of the first record (smallest ID) named exactly NAME\n"
    "  replace OLD NEW    OLD's represent file becomes a loose copy of NEW's; OLD's state is\n"
    "                     backed up first (kept from before its first replacement). Both IDs\n"
    "                     need a character record\n"
    "  restore ID         puts ID's backed-up state back and removes the backup\n"
    "                     (done also when ID has no backup)\n"
    "  restore-all        restores every represent ID of the character table, ascending,\n"
    "                     stopping at the first failure, then removes every stale\n"
    "                     temporary file (\"<represent file>.tmp\", \"<represent file>.bak.tmp\")\n"
    "  status             every represent ID with a backup, ascending, one line\n"
    "                     \"ID<TAB>package|loose\": where its file was before the first\n"
    "                     replacement (\"invalid\" for a backup a restore would refuse);\n"
    "                     then \"ID<TAB>stale\" when a write cut off by a crash left a\n"
    "                     temporary file of ID's represent file or backup\n"
    "  check OLD NEW      what replacing OLD by NEW would lose, read by the represent library,\n"
    "                     one finding a line: \"state<TAB>N<TAB>NAME\" (a state OLD has, NEW\n"
    "                     lacks), \"idle<TAB>missing\", \"file<TAB>KIND<TAB>PATH\" (mesh, part,\n"
    "                     material or animation not in the client), \"unit<TAB>unreadable\"\n"
    "                     (NEW's file missing or refused), \"caption-height<TAB>OLD<TAB>NEW\"\n"
    "                     (not a loss); status 0 nothing lost, 1 something lost, 2 failed\n"
    "  export             the client's swap list: \"OLD<TAB>NEW\" for every ID with a backup, NEW\n"
    "                     the ID whose official file holds OLD's bytes now (\"?\" when none)\n"
    "  apply FILE|-       replace OLD NEW for every \"OLD<TAB>NEW\" line of FILE (-: standard\n"
    "                     input), in order; blank and '#' lines are skipped; a malformed line\n"
    "                     refuses the whole list, the first failing line stops it (status 2)\n"
    "\n"
    "Exit status: 0 done; 1 nothing to do (show, find: no such record; replace: OLD or\n"
    "NEW has no character record, nothing is touched); 2 failed (a one-line message on\n"
    "stderr, the details in the log).\n"
    "  --help             this text\n"
    "  --version          rltool's version\n";

namespace
{

const int MAX_LIST_ID = 29999;

struct KRLTOOL_COMMAND
{
    const char* pcszName;
    int         nArguments;
    BOOL        bLoadTable;
    BOOL        bBackupStore;
    const char* pcszUsage;
};

const KRLTOOL_COMMAND s_aCommand[] = {
    {"path", 1, FALSE, FALSE, "path ID"},
    {"list", 0, FALSE, FALSE, "list"},        // loads the table itself, beside the checks
    {"show", 1, TRUE, FALSE, "show ID"},
    {"find", 1, TRUE, FALSE, "find NAME"},
    {"replace", 2, TRUE, TRUE, "replace OLD NEW"},
    {"restore", 1, FALSE, TRUE, "restore ID"},
    {"restore-all", 0, TRUE, TRUE, "restore-all"},
    {"status", 0, FALSE, TRUE, "status"},
    {"check", 2, FALSE, FALSE, "check OLD NEW"},
    {"export", 0, TRUE, TRUE, "export"},
    {"apply", 1, TRUE, TRUE, "apply FILE|-"},
};

std::string GetCurrentFolder()
{
    char szFolder[MAX_PATH];
#ifdef _WIN32
    if (!_getcwd(szFolder, sizeof(szFolder)))
        return std::string();
#else
    if (!getcwd(szFolder, sizeof(szFolder)))
        return std::string();
#endif
    return szFolder;
}

BOOL EnterFolder(const char* pcszFolder)
{
#ifdef _WIN32
    return _chdir(pcszFolder) == 0;
#else
    return chdir(pcszFolder) == 0;
#endif
}

// The viewer's file-system preparation, with the client folder as the
// program's folder; returns that prior root, with its separator. Without
// bPackages the packages are left for the command to register
// (InitPackageFiles).
std::string PrepareFileSystem(const std::string& strClientFolder, BOOL bPackages)
{
    std::string strPriorRoot = strClientFolder;
    if (strPriorRoot.empty() || (strPriorRoot.back() != '/' && strPriorRoot.back() != '\\'))
        strPriorRoot += QV_PATH_SEPARATOR;

    if (bPackages)
        PrepareClientFiles(strPriorRoot.c_str());
    else
        ResetClientFiles(strPriorRoot.c_str());
    return strPriorRoot;
}

// A positive ID in decimal, as "%d" writes it (the list formats 50,000 of
// them); returns the length.
size_t FormatID(int nID, char szID[12])
{
    char   szReversed[12];
    size_t uLength = 0;
    size_t i       = 0;
    do
    {
        szReversed[uLength++] = (char)('0' + nID % 10);
        nID /= 10;
    } while (nID > 0);
    for (; i < uLength; ++i)
        szID[i] = szReversed[uLength - 1 - i];
    szID[uLength] = '\0';
    return uLength;
}

// Which IDs from 0 to MAX_LIST_ID have a represent file: one listing of the
// represent folders and the package index.
struct KLIST_CHECKS
{
    BOOL              bDone;
    std::vector<char> aExists;      // index: the ID
};

// The packages registered, then the listing: on a thread of their own.
void FindRepresentFiles(void* pvChecks)
{
    KLIST_CHECKS* pChecks = (KLIST_CHECKS*)pvChecks;

    InitPackageFiles();
    pChecks->bDone = GetRLFileSet(MAX_LIST_ID, &pChecks->aExists);
}

// The character list's rows: the IDs the character view lists, with the
// names it shows. Only the names are read (LoadCharacterNames: the character
// table's rules without its full records); the force table is still loaded,
// as every command that reads the table needs both. The file system comes
// without packages: a second thread registers them and lists the represent
// files while this one reads the table, when it is a loose file (a loose
// file is found before any package copy, so the packages cannot change which
// one is read; asked before any is registered, the existence check answers
// for the loose file alone). The two share nothing but the file system,
// which takes concurrent readers and writers. Lines are written in one piece.
int ListCommand(KRLToolContext* pContext, const std::string& strClient, FILE* pOut, FILE* pErr)
{
    int              nResult     = RLTOOL_FAILED;
    BOOL             bThread     = FALSE;
    BOOL             bLooseTable = FALSE;
    BOOL             bLoaded     = FALSE;
    KThread          Thread;
    KLIST_CHECKS     Checks;
    KCHARACTER_NAMES Names;
    std::string      strLines;
    char             szID[12];

    Checks.bDone = FALSE;
    bLooseTable  = g_IsFileExist(NPC_TEMPLATE_FILE_NAME);
    bThread      = Thread.Create(FindRepresentFiles, &Checks);

    if (bThread && bLooseTable)
        bLoaded = LoadCharacterNames(&Names);
    if (bThread)
        Thread.Destroy();
    else
        FindRepresentFiles(&Checks);
    if (!bThread || !bLooseTable)
        bLoaded = LoadCharacterNames(&Names);
    // the force table may be a package's
    bLoaded = bLoaded && pContext->CharacterMgr().LoadForceRelation();

    if (!bLoaded)
    {
        fprintf(pErr, "rltool: the character table of %s cannot be loaded; see the log\n", strClient.c_str());
        goto Exit0;
    }
    if (!Checks.bDone)
    {
        fprintf(pErr, "rltool: the represent files of %s cannot be listed; see the log\n", strClient.c_str());
        goto Exit0;
    }

    // the names are walked beside the IDs, both ascending: what
    // GetCharacter would find for each ID, without a search per ID
    strLines.reserve(1 << 20);
    {
        size_t uEntry = 0;
        for (int nID = 1; nID <= MAX_LIST_ID; ++nID)
        {
            if (!Checks.aExists[nID])
                continue;
            while (uEntry < Names.aEntry.size() && Names.aEntry[uEntry].dwRepresentID < (DWORD)nID)
                ++uEntry;
            strLines.append(szID, FormatID(nID, szID));
            strLines += '\t';
            if (uEntry < Names.aEntry.size() && Names.aEntry[uEntry].dwRepresentID == (DWORD)nID)
                strLines += Names.GetName(uEntry);
            strLines += '\n';
        }
    }
    fwrite(strLines.data(), 1, strLines.size(), pOut);

    nResult = RLTOOL_OK;
Exit0:
    return nResult;
}

int ShowCommand(KRLToolContext* pContext, const char* pcszID, FILE* pOut, FILE* pErr)
{
    int                    nResult       = RLTOOL_NOTHING;
    const char*            pcszForceName = NULL;
    const KCHARACTER_INFO* pCharacter    = pContext->CharacterMgr().GetCharacter(pcszID);

    if (!pCharacter)
    {
        fprintf(pErr, "rltool: no character record under represent ID %s\n", pcszID);
        goto Exit0;
    }
    pcszForceName = pContext->CharacterMgr().GetForceName((DWORD)pCharacter->nForceID);

    fprintf(pOut, "dwRepresentID\t%u\n", (unsigned)pCharacter->dwRepresentID);
    fprintf(pOut, "nID\t%d\n", pCharacter->nID);
    fprintf(pOut, "szName\t%s\n", pCharacter->szName);
    fprintf(pOut, "szTitle\t%s\n", pCharacter->szTitle);
    fprintf(pOut, "szMapName\t%s\n", pCharacter->szMapName);
    fprintf(pOut, "nForceID\t%d\n", pCharacter->nForceID);
    fprintf(pOut, "nSpecies\t%d\n", pCharacter->nSpecies);
    fprintf(pOut, "nLevel\t%d\n", pCharacter->nLevel);
    fprintf(pOut, "nMaxLife\t%d\n", pCharacter->nMaxLife);
    fprintf(pOut, "nMaxMana\t%d\n", pCharacter->nMaxMana);
    fprintf(pOut, "ForceName\t%s\n", pcszForceName ? pcszForceName : "");
    nResult = RLTOOL_OK;
Exit0:
    return nResult;
}

int FindCommand(KRLToolContext* pContext, const char* pcszName, FILE* pOut, FILE* pErr)
{
    int                    nResult    = RLTOOL_NOTHING;
    const KCHARACTER_INFO* pCharacter = pContext->CharacterMgr().FindCharacter(pcszName);

    if (pCharacter)
    {
        fprintf(pOut, "%u\n", (unsigned)pCharacter->dwRepresentID);
        nResult = RLTOOL_OK;
    }
    else
    {
        fprintf(pErr, "rltool: no character named %s\n", pcszName);
    }
    return nResult;
}

int ReplaceCommand(KRLToolContext* pContext, const char* pcszOldID, const char* pcszNewID, FILE* pErr)
{
    RLTOOL_RESULT eResult = pContext->ReplaceCharacter(pcszOldID, pcszNewID);
    if (eResult == RLTOOL_NOTHING)
    {
        const char* pcszMissing = pContext->CharacterMgr().GetCharacter(pcszOldID) ? pcszNewID : pcszOldID;
        fprintf(pErr, "rltool: no character record under represent ID %s; nothing changed\n", pcszMissing);
    }
    else if (eResult == RLTOOL_FAILED)
    {
        fprintf(pErr, "rltool: replacing %s by %s failed; see the log\n", pcszOldID, pcszNewID);
    }
    return eResult;
}

int RestoreCommand(KRLToolContext* pContext, const char* pcszID, FILE* pErr)
{
    int nResult = RLTOOL_OK;

    if (!pContext->RestoreCharacter(pcszID))
    {
        fprintf(pErr, "rltool: restoring %s failed; see the log\n", pcszID);
        nResult = RLTOOL_FAILED;
    }
    return nResult;
}

int RestoreAllCommand(KRLToolContext* pContext, FILE* pErr)
{
    int   nResult    = RLTOOL_OK;
    DWORD dwFailedID = 0;

    if (!pContext->RestoreAllCharacter(&dwFailedID))
    {
        // no table row files ID 0: 0 is a failure after the walk
        if (dwFailedID == 0)
            fprintf(pErr, "rltool: restore-all restored every ID but left stale temporary files; see the log\n");
        else
            fprintf(pErr, "rltool: restore-all stopped at represent ID %d; see the log\n", (int)dwFailedID);
        nResult = RLTOOL_FAILED;
    }
    return nResult;
}

}  // namespace

// The backups on disk, in every folder of represent/rl, ascending by ID, with
// their paths (KRLStoreFiles.h); a listing that misses a folder is logged.
std::vector<std::pair<int, std::string>> ListBackupFiles()
{
    std::vector<KRL_STORE_FILE>              Files;
    std::vector<std::pair<int, std::string>> Backups;

    KRLListStoreFiles(&Files);
    for (const KRL_STORE_FILE& File : Files)
        if (File.eKind == RLSF_BACKUP)
            Backups.emplace_back(File.nID, File.strPath);
    return Backups;
}

namespace
{

// Backups and stale temporaries are found on disk, in every folder of
// represent/rl, so that those of any ID are reported (KRLStoreFiles.h); an
// ID with stale temporaries gets one "stale" line, after its backup's.
int StatusCommand(KRLToolContext* pContext, FILE* pOut, FILE* pErr)
{
    int                         nResult    = RLTOOL_OK;
    int                         nStaleID   = 0;
    BOOL                        bStaleLine = FALSE;
    std::vector<KRL_STORE_FILE> Files;

    // a listing that misses a folder is not the whole state
    if (!KRLListStoreFiles(&Files))
    {
        fprintf(pErr, "rltool: a represent folder cannot be read; see the log\n");
        nResult = RLTOOL_FAILED;
        Files.clear();
    }

    for (const KRL_STORE_FILE& File : Files)
    {
        if (File.eKind == RLSF_STALE)
        {
            if (!bStaleLine || File.nID != nStaleID)
                fprintf(pOut, "%d\tstale\n", File.nID);
            bStaleLine = TRUE;
            nStaleID   = File.nID;
            continue;
        }

        const char* pcszWhere = "invalid";
        KRLBackup&  rBackup   = pContext->Backup();
        if (rBackup.ReadBackupFile(File.strPath.c_str()) && rBackup.m_uBuffer >= sizeof(KRL_BACKUP_FILE))
        {
            const KRL_BACKUP_FILE* prlBKFile = (const KRL_BACKUP_FILE*)rBackup.m_pvBuffer;
            if (prlBKFile->cbSize == sizeof(KRL_BACKUP_FILE))
                pcszWhere = prlBKFile->dwType == RLBK_TYPE_LOOSE ? "loose" : "package";
        }
        fprintf(pOut, "%d\t%s\n", File.nID, pcszWhere);
    }
    return nResult;
}

// What the command line asks for.
struct KRLTOOL_LINE
{
    BOOL                   bHelp;
    BOOL                   bVersion;
    const char*            pcszClient;     // null: the current directory
    const KRLTOOL_COMMAND* pCommand;
    char**                 ppszArgs;       // pCommand->nArguments of them
};

// FALSE with a one-line message on stderr for a line that asks for nothing
// rltool can do.
BOOL ParseCommandLine(int argc, char** argv, KRLTOOL_LINE* pLine, FILE* pErr)
{
    BOOL        bResult = FALSE;
    int         nArg    = 1;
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
    pLine->ppszArgs = argv + nArg + 1;
    if (argc - nArg - 1 != pLine->pCommand->nArguments)
    {
        strError = std::string("usage: rltool [--client DIR] ") + pLine->pCommand->pcszUsage;
        goto Exit0;
    }
    // every argument but find's NAME and apply's FILE is a represent ID
    for (int i = 0; i < pLine->pCommand->nArguments && strcmp(pLine->pCommand->pcszName, "find") != 0 &&
                    strcmp(pLine->pCommand->pcszName, "apply") != 0;
         ++i)
    {
        if (!IsRepresentID(pLine->ppszArgs[i]))
        {
            strError = std::string("not a represent ID: '") + pLine->ppszArgs[i] + "'";
            goto Exit0;
        }
    }

    bResult = TRUE;
Exit0:
    if (!bResult)
        fprintf(pErr, "rltool: %s; see rltool --help\n", strError.c_str());
    return bResult;
}

}  // namespace

// no typing slip lands on ID 0
BOOL IsRepresentID(const char* pcszText)
{
    const char* pcszDigits = pcszText[0] == '-' ? pcszText + 1 : pcszText;
    size_t      uDigits    = strlen(pcszDigits);
    if (uDigits == 0 || uDigits > 10 || strspn(pcszDigits, "0123456789") != uDigits)
        return FALSE;
    long long llValue = strtoll(pcszText, NULL, 10);
    return llValue >= -2147483648LL && llValue <= 2147483647LL;
}

int RLToolMain(int argc, char** argv, FILE* pOut, FILE* pErr)
{
    int            nResult  = RLTOOL_FAILED;
    BOOL           bLogInit = FALSE;
    const char*    pcszName = NULL;
    char**         ppszArgs = NULL;
    KRLTOOL_LINE   Line;
    std::string    strClient;
    std::string    strPriorRoot;
    KRLToolContext Context;

    if (!ParseCommandLine(argc, argv, &Line, pErr))
        goto Exit0;
    if (Line.bHelp)
    {
        fputs(RLTOOL_HELP, pOut);
        nResult = RLTOOL_OK;
        goto Exit0;
    }
    if (Line.bVersion)
    {
        fputs("rltool " QV_VERSION_TEXT "\n", pOut);
        nResult = RLTOOL_OK;
        goto Exit0;
    }
    pcszName = Line.pCommand->pcszName;
    ppszArgs = Line.ppszArgs;

    // relative represent paths work against the client folder, as in the viewer
    if (Line.pcszClient && !EnterFolder(Line.pcszClient))
    {
        fprintf(pErr, "rltool: cannot enter the client folder %s\n", Line.pcszClient);
        goto Exit0;
    }
    strClient = GetCurrentFolder();

    bLogInit = OpenClientLog("rltool");
    if (!bLogInit)
        fprintf(pErr, "rltool: warning: cannot open the log in %s" QV_PATH_SEPARATOR "logs\n", strClient.c_str());
    QVLogPrintf(QVLOG_INFO, "<rltool Start> %s %s.\n", strClient.c_str(), pcszName);

    // list registers the packages itself, while the table is read
    strPriorRoot = PrepareFileSystem(strClient, strcmp(pcszName, "list") != 0);

    if (!Context.Init(Line.pCommand->bLoadTable, Line.pCommand->bBackupStore))
    {
        if (Line.pCommand->bLoadTable)
            fprintf(pErr, "rltool: the character table of %s cannot be loaded; see the log\n", strClient.c_str());
        else
            fprintf(pErr, "rltool: out of memory\n");
        goto Exit1;
    }

    if (strcmp(pcszName, "path") == 0)
    {
        char szFilePath[MAX_PATH];
        nResult = GetRLFilePath(ppszArgs[0], szFilePath) ? RLTOOL_OK : RLTOOL_FAILED;
        if (nResult == RLTOOL_OK)
            fprintf(pOut, "%s\n", szFilePath);
    }
    else if (strcmp(pcszName, "list") == 0)
        nResult = ListCommand(&Context, strClient, pOut, pErr);
    else if (strcmp(pcszName, "show") == 0)
        nResult = ShowCommand(&Context, ppszArgs[0], pOut, pErr);
    else if (strcmp(pcszName, "find") == 0)
        nResult = FindCommand(&Context, ppszArgs[0], pOut, pErr);
    else if (strcmp(pcszName, "replace") == 0)
        nResult = ReplaceCommand(&Context, ppszArgs[0], ppszArgs[1], pErr);
    else if (strcmp(pcszName, "restore") == 0)
        nResult = RestoreCommand(&Context, ppszArgs[0], pErr);
    else if (strcmp(pcszName, "restore-all") == 0)
        nResult = RestoreAllCommand(&Context, pErr);
    else if (strcmp(pcszName, "status") == 0)
        nResult = StatusCommand(&Context, pOut, pErr);
    else if (strcmp(pcszName, "check") == 0)
        nResult = CheckCommand(ppszArgs[0], ppszArgs[1], pOut, pErr);
    else if (strcmp(pcszName, "export") == 0)
        nResult = ExportCommand(&Context, strPriorRoot.c_str(), pOut, pErr);
    else if (strcmp(pcszName, "apply") == 0)
        nResult = ApplyCommand(&Context, strPriorRoot.c_str(), ppszArgs[0], pErr);

Exit1:
    Context.UnInit();
    ClearClientPackages();
    CloseClientLog();
Exit0:
    // a script must not take a cut-off listing for a whole one
    if (fflush(pOut) != 0 || ferror(pOut))
    {
        fprintf(pErr, "rltool: the output could not be written\n");
        nResult = RLTOOL_FAILED;
    }
    return nResult;
}
