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

#ifndef _WIN32
#include <signal.h>
#include <stdlib.h>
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

// The folders of runs killed before they removed theirs (SIGKILL between
// making the folder and removing it): natively, those whose process is gone.
void RemoveStaleLogFolders()
{
#ifndef _WIN32
    std::error_code Error;
    size_t          uPrefix = strlen(RLTOOL_LOG_FOLDER_PREFIX);

    for (const auto& Entry : std::filesystem::directory_iterator(GetLogFolderBase(Error), Error))
    {
        std::string strName = Entry.path().filename().string();
        pid_t       nPID    = 0;
        if (strName.compare(0, uPrefix, RLTOOL_LOG_FOLDER_PREFIX) != 0)
            continue;
        nPID = (pid_t)atoi(strName.c_str() + uPrefix);
        if (nPID > 0 && nPID != QVGetProcessNumber() && kill(nPID, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(Entry.path(), Error);
    }
#endif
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
        if (!Error && std::filesystem::create_directory(Folder, Error) && !Error)
            m_strLogFolder = Folder.string();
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
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(m_strLogFolder, Error))
        if (!m_pLog && Entry.is_regular_file())
            m_pLog = fopen(Entry.path().string().c_str(), "rb");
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
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(m_strLogFolder, Error))
        if (!m_pLog && Entry.is_regular_file())
            m_pLog = fopen(Entry.path().string().c_str(), "rb");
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
        // one write of the whole line: two runs appending at once do not mix their lines
        // control bytes escaped: a name from the client or the command line
        // (a swap list's, the client path) never makes a line of its own
        bWritten = fprintf(pFile, "%s %s\n", szTime, RLEscapeBytes(szText, TRUE).c_str()) > 0;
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
