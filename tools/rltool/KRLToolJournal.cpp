#include "tools/rltool/KRLToolJournal.h"

#include "client/QVClientSetup.h"
#include "client/QVSystem.h"
#include "platform/QVBase.h"
#include "tools/rltool/KRLToolCommands.h"
#include "tools/rltool/KRLToolText.h"

#include <errno.h>
#include <filesystem>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

const char* const RLTOOL_LOG_FOLDER_PREFIX = "rltool-";     // "rltool-<process>-<run>" in the temporary folder
// the base library's line that ends the start-up: the check reports of a
// failure are those after the last of these
const char* const RLTOOL_COMMAND_MARK = "rltool: the command begins";

// Where a run's folder for the base library's log goes. Natively a folder in
// memory where there is one (the user's own, else the system's): the log
// file is removed as soon as it is made and read back through a handle, so
// on a disk its making and removal would cost more than the reading it
// serves. Else, and on Windows, the temporary folder.
std::filesystem::path GetLogFolderBase(std::error_code& Error)
{
#ifndef _WIN32
    for (const char* pcszFolder : {(const char*)getenv("XDG_RUNTIME_DIR"), "/dev/shm"})
    {
        struct stat Stat;
        if (pcszFolder && pcszFolder[0] == '/' && stat(pcszFolder, &Stat) == 0 && S_ISDIR(Stat.st_mode) &&
            access(pcszFolder, W_OK | X_OK) == 0)
            return pcszFolder;
    }
#endif
    return std::filesystem::temp_directory_path(Error);
}

// A run's process has ended: no process has its number, or the one that
// has it has ended (another holds its handle). A number that a new process
// took over keeps the folder: it is removed once that one ends too.
BOOL IsProcessGone(int nPID)
{
#ifdef _WIN32
    HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)nPID);
    DWORD  dwError  = GetLastError();
    BOOL   bGone    = FALSE;

    if (!hProcess)
        return dwError == ERROR_INVALID_PARAMETER;
    bGone = WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0;
    CloseHandle(hProcess);
    return bGone;
#else
    return kill(nPID, 0) != 0 && errno == ESRCH;
#endif
}

// The folders of runs killed before they removed theirs (a kill between
// making the folder and removing it): those whose process is gone.
void RemoveStaleLogFolders()
{
    std::error_code       Error;
    size_t                uPrefix = strlen(RLTOOL_LOG_FOLDER_PREFIX);
    std::filesystem::path Base    = GetLogFolderBase(Error);

    for (std::filesystem::directory_iterator itEntry(Base, Error), itEnd; !Error && itEntry != itEnd;
         itEntry.increment(Error))
    {
        // the name compared unit by unit: a name the ANSI code page cannot
        // hold is no run's and throws nothing
        std::filesystem::path Name    = itEntry->path().filename();
        const auto&           strName = Name.native();
        int                   nPID    = 0;
        size_t                i       = 0;
        std::error_code       RemoveError;
        for (; i < strName.size() && i < uPrefix; ++i)
            if ((unsigned)strName[i] != (unsigned char)RLTOOL_LOG_FOLDER_PREFIX[i])
                break;
        if (i < uPrefix)
            continue;
        for (; i < strName.size() && strName[i] >= '0' && strName[i] <= '9' && nPID < 100000000; ++i)
            nPID = nPID * 10 + (int)(strName[i] - '0');
        if (nPID > 0 && nPID != QVGetProcessNumber() && IsProcessGone(nPID))
            std::filesystem::remove_all(itEntry->path(), RemoveError);
    }
}

// A file that is empty or ends in a line break (FALSE: its last line was
// cut off, by a full disk).
BOOL EndsInLineBreak(const QVFolder& Folder, const char* pcszName)
{
    const char* pcszRefusal = NULL;
    FILE*       pFile       = Folder.OpenForReading(pcszName, &pcszRefusal);
    BOOL        bEnds       = TRUE;

    if (pFile && fseek(pFile, -1, SEEK_END) == 0)
        bEnds = fgetc(pFile) == '\n';
    if (pFile)
        fclose(pFile);
    return bEnds;
}

// A path as the base library and the C library take it: in the ANSI code
// page on Windows; FALSE for one it cannot hold. Never throws.
BOOL GetNarrowPath(const std::filesystem::path& Path, std::string* pstrPath)
{
#ifdef _WIN32
    const std::wstring& strWide      = Path.native();
    BOOL                bUsedDefault = FALSE;
    int                 nLength      = 0;

    pstrPath->clear();
    if (strWide.empty())
        return TRUE;
    nLength = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, strWide.c_str(), (int)strWide.size(), NULL, 0, NULL,
                                  &bUsedDefault);
    if (nLength <= 0 || bUsedDefault)
        return FALSE;
    pstrPath->resize((size_t)nLength);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, strWide.c_str(), (int)strWide.size(), &(*pstrPath)[0], nLength,
                        NULL, &bUsedDefault);
    return !bUsedDefault;
#else
    *pstrPath = Path.native();
    return TRUE;
#endif
}

// The first regular file in a run's folder (the base library's log),
// opened for reading; null when there is none.
FILE* OpenLogFile(const std::string& strFolder)
{
    std::error_code Error;
    std::string     strPath;
    FILE*           pFile = NULL;

    for (std::filesystem::recursive_directory_iterator itEntry(strFolder, Error), itEnd;
         !Error && itEntry != itEnd && !pFile; itEntry.increment(Error))
    {
        if (itEntry->is_regular_file(Error) && GetNarrowPath(itEntry->path(), &strPath))
            pFile = fopen(strPath.c_str(), "rb");
    }
    return pFile;
}

}  // namespace

KRLToolJournal::KRLToolJournal()
    : m_pErr(NULL)
    , m_pLog(NULL)
    , m_bBroken(FALSE)
{
}

KRLToolJournal::~KRLToolJournal()
{
    Close(FALSE);
}

void KRLToolJournal::Open(const char* pcszClientFolder, FILE* pErr)
{
    static int      s_nRun = 0;
    std::error_code Error;
    QVLOG_PARAM     LogParam;

    m_strFolder = pcszClientFolder ? pcszClientFolder : "";
    m_pErr      = pErr;
    m_bBroken   = FALSE;

    RemoveStaleLogFolders();

    // a folder of the run's own: runs of other processes, and earlier runs
    // of this one, never share it
    m_strLogFolder.clear();
    for (int nTry = 0; nTry < 100 && m_strLogFolder.empty(); ++nTry)
    {
        std::filesystem::path Folder = GetLogFolderBase(Error) /
                                       (RLTOOL_LOG_FOLDER_PREFIX + std::to_string(QVGetProcessNumber()) + "-" +
                                        std::to_string(++s_nRun));
        if (!Error && std::filesystem::create_directory(Folder, Error) && !Error &&
            !GetNarrowPath(Folder, &m_strLogFolder))
        {
            // a temporary folder the base library cannot be given
            m_strLogFolder.clear();
            std::filesystem::remove(Folder, Error);
            break;
        }
    }
    // without it the run goes on, only without the check reports
    if (!m_strLogFolder.empty() &&
        !(FillLogParam(m_strLogFolder.c_str(), "rltool", &LogParam) && QVLogInit(&LogParam, NULL)))
    {
        std::filesystem::remove_all(m_strLogFolder, Error);
        m_strLogFolder.clear();
    }
#ifndef _WIN32
    // read through a handle of our own and gone from the disk at once: a run
    // that is killed leaves nothing behind
    if (!m_strLogFolder.empty())
        m_pLog = OpenLogFile(m_strLogFolder);
    if (!m_strLogFolder.empty())
        std::filesystem::remove_all(m_strLogFolder, Error);
#endif
}

void KRLToolJournal::Close(BOOL bFailed)
{
    std::error_code          Error;
    std::vector<std::string> Reports;
    char                     szLine[4096];

    if (m_strLogFolder.empty())
        return;
    QVLogUnInit(NULL);
#ifdef _WIN32
    m_pLog = OpenLogFile(m_strLogFolder);
#endif
    // "yyyy-mm-dd hh:mm:ss.mmm PRIORITY TEXT": the journal gives its own
    // time; only the check reports and errors logged since the command
    // began belong to its failure (not the packages' information lines of
    // the start-up)
    while (bFailed && m_pLog && fgets(szLine, sizeof(szLine), m_pLog))
    {
        const char* pcszPriority = szLine;
        const char* pcszText     = NULL;
        int         nPriority    = 0;
        for (int nField = 0; nField < 2 && pcszPriority; ++nField)
            pcszPriority = strchr(pcszPriority, ' ') ? strchr(pcszPriority, ' ') + 1 : NULL;
        pcszText                        = pcszPriority ? strchr(pcszPriority, ' ') : NULL;
        szLine[strcspn(szLine, "\r\n")] = '\0';
        if (!pcszText)
            continue;
        ++pcszText;
        nPriority = atoi(pcszPriority);
        if (strcmp(pcszText, RLTOOL_COMMAND_MARK) == 0)
            Reports.clear();
        else if (nPriority == QVLOG_ERR || nPriority == QVLOG_DEBUG)
            Reports.push_back(pcszText);
    }
    for (const std::string& strReport : Reports)
        Write("%s", strReport.c_str());
    if (m_pLog)
    {
        fclose(m_pLog);
        m_pLog = NULL;
    }
    std::filesystem::remove_all(m_strLogFolder, Error);
    m_strLogFolder.clear();
}

void KRLToolJournal::MarkCommand()
{
    if (!m_strLogFolder.empty())
        QVLogPrintf(QVLOG_INFO, "%s\n", RLTOOL_COMMAND_MARK);
}

void KRLToolJournal::Write(const char* pcszFormat, ...)
{
    char        szText[1024];
    char        szDay[16];
    char        szTime[32];
    time_t      tNow = time(NULL);
    struct tm   Now;
    std::string strName;
    std::string strPath;
    std::string strLink;
    std::string strReason;
    QVFolder    Logs;
    const char* pcszRefusal = NULL;
    FILE*       pFile       = NULL;
    BOOL        bWritten    = FALSE;
    va_list     Args;

    if (m_strFolder.empty() || m_bBroken)
        return;

    va_start(Args, pcszFormat);
    vsnprintf(szText, sizeof(szText), pcszFormat, Args);
    va_end(Args);

    QVGetLocalTime(tNow, &Now);
    strftime(szDay, sizeof(szDay), "%Y%m%d", &Now);
    strftime(szTime, sizeof(szTime), "%Y-%m-%d %H:%M:%S", &Now);

    strName = std::string("rltool_") + szDay + ".log";
    strPath = m_strFolder + QV_PATH_SEPARATOR "logs" QV_PATH_SEPARATOR + strName;
    // logs/ and the day's file as the store opens its files: never through a
    // link, never a FIFO (that would hold the run), a new file made exclusively
    errno = 0;
    if (Logs.Open(m_strFolder.c_str(), "logs", TRUE, &strLink))
        pFile = Logs.OpenForAppending(strName.c_str(), &pcszRefusal);
    if (pFile)
    {
        // one write of the whole line: two runs appending at once do not mix
        // their lines; control bytes escaped: a name from the client or the
        // command line (a swap list's, the client path) never makes a line of
        // its own; a line a full disk cut off before is ended first
        bWritten = fprintf(pFile, "%s%s %s\n", EndsInLineBreak(Logs, strName.c_str()) ? "" : "\n", szTime,
                           RLEscapeBytes(szText, TRUE).c_str()) > 0;
        bWritten = fclose(pFile) == 0 && bWritten;
    }
    if (!bWritten)
    {
        if (!strLink.empty())
            strReason = strLink + " is a link";
        else if (pcszRefusal)
            strReason = std::string("it is ") + pcszRefusal;
        else
            strReason = strerror(errno != 0 ? errno : EIO);
        RLToolSay(m_pErr, "the journal %s cannot be written: %s", strPath.c_str(), strReason.c_str());
        m_bBroken = TRUE;
    }
}
