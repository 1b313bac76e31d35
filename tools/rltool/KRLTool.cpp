#include "tools/rltool/KRLTool.h"

#include "QVVersion.h"
#include "app/QVClientSetup.h"
#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLRepresentID.h"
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

// The help text's parts around the command table's lines.
const char* const RLTOOL_HELP_HEAD =
    "usage: rltool [--client DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Works on the represent files of a game client: the folder DIR (default: the\n"
    "current directory), which holds settings/NpcTemplate.tab and, when present,\n"
    "package.ini and NewPackageList.txt. Represent files are found in the packages\n"
    "and as loose files; replaced files are written as loose files, and the state\n"
    "before the first replacement is kept in \"<represent file>.bak\". The log goes\n"
    "to DIR/logs.\n"
    "\n"
    "Commands (ID is a represent ID, a decimal number from 1 to 29999):\n";
const char* const RLTOOL_HELP_TAIL =
    "\n"
    "Exit status: 0 done; 1 nothing to do (show, find: no such record; replace: OLD or\n"
    "NEW has no character record, nothing is touched); 2 failed (a one-line message on\n"
    "stderr, the details in the log).\n"
    "  --help             this text\n"
    "  --version          rltool's version\n";

namespace
{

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
// program's folder; returns that prior root, with its separator.
std::string PrepareFileSystem(const std::string& strClientFolder)
{
    std::string strPriorRoot = strClientFolder;
    if (strPriorRoot.empty() || (strPriorRoot.back() != '/' && strPriorRoot.back() != '\\'))
        strPriorRoot += QV_PATH_SEPARATOR;

    PrepareClientFiles(strPriorRoot.c_str());
    return strPriorRoot;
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

// The character list's rows: the IDs the character view lists, with the
// names it shows. Only the names are read (LoadCharacterNames: the character
// table's rules without its full records); the force table is still loaded,
// as every command that reads the table needs both. The file system's
// listing runs on a second thread while the table loads on this one (the two
// share nothing but the file system, which takes concurrent readers); lines
// are written in one piece.
int ListCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    KRLToolContext*  pContext  = pRun->pContext;
    std::string      strClient = pRun->pcszClient;
    FILE*            pOut      = pRun->pOut;
    FILE*            pErr      = pRun->pErr;
    int              nResult = RLTOOL_FAILED;
    BOOL             bThread = FALSE;
    BOOL             bLoaded = FALSE;
    KThread          Thread;
    KLIST_CHECKS     Checks;
    KCHARACTER_NAMES Names;
    std::string      strLines;
    char             szID[12];

    Checks.bDone = FALSE;
    bThread      = Thread.Create(CheckRepresentFiles, &Checks);

    bLoaded = LoadCharacterNames(&Names) && pContext->CharacterMgr().LoadForceRelation();

    if (bThread)
        Thread.Destroy();
    else
        CheckRepresentFiles(&Checks);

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
        for (int nID = 1; nID <= RLTOOL_MAX_ID; ++nID)
        {
            if (!Checks.aExists[nID])
                continue;
            while (uEntry < Names.aEntry.size() && Names.aEntry[uEntry].dwRepresentID < (DWORD)nID)
                ++uEntry;
            RLFormatRepresentID((DWORD)nID, szID);
            strLines += szID;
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

int ShowCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    KRLToolContext*        pContext      = pRun->pContext;
    const char*            pcszID        = ppszArgs[0];
    FILE*                  pOut          = pRun->pOut;
    FILE*                  pErr          = pRun->pErr;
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

int FindCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    KRLToolContext*        pContext   = pRun->pContext;
    const char*            pcszName   = ppszArgs[0];
    FILE*                  pOut       = pRun->pOut;
    FILE*                  pErr       = pRun->pErr;
    int                    nResult    = RLTOOL_NOTHING;
    const KCHARACTER_INFO* pCharacter = pContext->CharacterMgr().FindCharacter(pcszName);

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
        fprintf(pErr, "rltool: no character named %s\n", pcszName);
    }
    return nResult;
}

int ReplaceCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    KRLToolContext* pContext  = pRun->pContext;
    const char*     pcszOldID = ppszArgs[0];
    const char*     pcszNewID = ppszArgs[1];
    FILE*           pErr      = pRun->pErr;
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

int RestoreCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    KRLToolContext* pContext = pRun->pContext;
    const char*     pcszID   = ppszArgs[0];
    FILE*           pErr     = pRun->pErr;
    int nResult = RLTOOL_OK;

    if (!pContext->RestoreCharacter(pcszID))
    {
        fprintf(pErr, "rltool: restoring %s failed; see the log\n", pcszID);
        nResult = RLTOOL_FAILED;
    }
    return nResult;
}

int RestoreAllCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    KRLToolContext* pContext = pRun->pContext;
    FILE*           pErr     = pRun->pErr;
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
        if (File.eKind == RLSF_BACKUP && File.nID >= 1 && File.nID <= RLTOOL_MAX_ID)
            Backups.emplace_back(File.nID, File.strPath);
    return Backups;
}

namespace
{

// Backups and stale temporaries are found on disk, in every folder of
// represent/rl, so that those of any ID are reported (KRLStoreFiles.h); an
// ID with stale temporaries gets one "stale" line, after its backup's.
int StatusCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    KRLToolContext*             pContext   = pRun->pContext;
    FILE*                       pOut       = pRun->pOut;
    FILE*                       pErr       = pRun->pErr;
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
        // the IDs rltool takes, as everywhere
        if (File.nID < 1 || File.nID > RLTOOL_MAX_ID)
            continue;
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

// ------------------------------------------------------------ the command table

enum RLTOOL_ARGUMENT
{
    RLTA_NONE = 0,          // no further argument
    RLTA_ID,                // a represent ID (IsRepresentID)
    RLTA_TEXT,              // any text: a name, a file
};

// What a command needs before it runs.
enum RLTOOL_NEED
{
    RLTN_TABLE  = 1,        // the character and force tables loaded
    RLTN_BUFFER = 2,        // the transfer buffer of the backup store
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
    {"list", ListCommand, {RLTA_NONE}, 0, "list",
     "every ID from 1 to 29999 whose represent file exists, ascending,\n"
     "one line \"ID<TAB>NAME\" (NAME: the NPC using the ID, as the table's\n"
     "bytes; empty when no NPC uses it)"},
    {"show", ShowCommand, {RLTA_ID}, RLTN_TABLE, "show ID",
     "the character record filed under ID, one \"FIELD<TAB>VALUE\" line\n"
     "per field, then \"ForceName<TAB>...\""},
    {"find", FindCommand, {RLTA_TEXT}, RLTN_TABLE, "find NAME",
     "the represent ID of the first record (smallest ID) named exactly NAME"},
    {"replace", ReplaceCommand, {RLTA_ID, RLTA_ID}, RLTN_TABLE | RLTN_BUFFER, "replace OLD NEW",
     "OLD's represent file becomes a loose copy of NEW's; OLD's state is\n"
     "backed up first (kept from before its first replacement). Both IDs\n"
     "need a character record"},
    {"restore", RestoreCommand, {RLTA_ID}, RLTN_BUFFER, "restore ID",
     "puts ID's backed-up state back and removes the backup\n"
     "(done also when ID has no backup)"},
    {"restore-all", RestoreAllCommand, {RLTA_NONE}, RLTN_TABLE | RLTN_BUFFER, "restore-all",
     "restores every represent ID of the character table, ascending,\n"
     "stopping at the first failure, then removes every stale\n"
     "temporary file (\"<represent file>.tmp\", \"<represent file>.bak.tmp\")"},
    {"status", StatusCommand, {RLTA_NONE}, RLTN_BUFFER, "status",
     "every represent ID with a backup, ascending, one line\n"
     "\"ID<TAB>package|loose\": where its file was before the first\n"
     "replacement (\"invalid\" for a backup a restore would refuse);\n"
     "then \"ID<TAB>stale\" when a write cut off by a crash left a\n"
     "temporary file of ID's represent file or backup"},
    {"check", CheckCommand, {RLTA_ID, RLTA_ID}, 0, "check OLD NEW",
     "what replacing OLD by NEW would lose, read by the represent library,\n"
     "one finding a line: \"state<TAB>N<TAB>NAME\" (a state OLD has, NEW\n"
     "lacks), \"idle<TAB>missing\", \"file<TAB>KIND<TAB>PATH\" (mesh, part,\n"
     "material or animation not in the client), \"unit<TAB>unreadable\"\n"
     "(NEW's file missing or refused), \"caption-height<TAB>OLD<TAB>NEW\"\n"
     "(not a loss); status 0 nothing lost, 1 something lost, 2 failed"},
    {"export", ExportCommand, {RLTA_NONE}, RLTN_TABLE | RLTN_BUFFER, "export",
     "the client's swap list: \"OLD<TAB>NEW\" for every ID with a backup, NEW\n"
     "the ID whose official file holds OLD's bytes now (\"?\" when none)"},
    {"apply", ApplyCommand, {RLTA_TEXT}, RLTN_TABLE | RLTN_BUFFER, "apply FILE|-",
     "replace OLD NEW for every \"OLD<TAB>NEW\" line of FILE (-: standard\n"
     "input), in order; blank and '#' lines are skipped; a malformed line\n"
     "refuses the whole list, the first failing line stops it (status 2)"},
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
    const KRLTOOL_COMMAND* pCommand;
    char**                 ppszArgs;       // as many as pCommand's argument kinds
};

// FALSE with a one-line message on stderr for a line that asks for nothing
// rltool can do.
BOOL ParseCommandLine(int argc, char** argv, KRLTOOL_LINE* pLine, FILE* pErr)
{
    BOOL        bResult    = FALSE;
    int         nArg       = 1;
    int         nArguments = 0;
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
    nArguments      = GetArgumentCount(*pLine->pCommand);
    if (argc - nArg - 1 != nArguments)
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
        fprintf(pErr, "rltool: %s; see rltool --help\n", strError.c_str());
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

int RLToolMain(int argc, char** argv, FILE* pOut, FILE* pErr)
{
    int            nResult  = RLTOOL_FAILED;
    BOOL           bLogInit = FALSE;
    KRLTOOL_LINE   Line;
    KRLTOOL_RUN    Run;
    std::string    strClient;
    std::string    strPriorRoot;
    std::string    strStartFolder = GetCurrentFolder();
    KRLToolContext Context;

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
    QVLogPrintf(QVLOG_INFO, "<rltool Start> %s %s.\n", strClient.c_str(), Line.pCommand->pcszName);

    strPriorRoot = PrepareFileSystem(strClient);

    if (!Context.Init((Line.pCommand->dwNeeds & RLTN_TABLE) != 0, (Line.pCommand->dwNeeds & RLTN_BUFFER) != 0))
    {
        if (Line.pCommand->dwNeeds & RLTN_TABLE)
            fprintf(pErr, "rltool: the character table of %s cannot be loaded; see the log\n", strClient.c_str());
        else
            fprintf(pErr, "rltool: out of memory\n");
        goto Exit1;
    }

    Run.pContext        = &Context;
    Run.pcszClient      = strClient.c_str();
    Run.pcszPriorRoot   = strPriorRoot.c_str();
    Run.pcszStartFolder = strStartFolder.c_str();
    Run.pOut            = pOut;
    Run.pErr            = pErr;
    nResult             = Line.pCommand->pfnRun(&Run, Line.ppszArgs);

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
