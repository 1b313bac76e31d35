#include "tools/rltool/KRLToolJournal.h"

#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <direct.h>
#define QV_PATH_SEPARATOR "\\"
#else
#include <sys/stat.h>
#define QV_PATH_SEPARATOR "/"
#endif

KRLToolJournal::KRLToolJournal()
    : m_pErr(NULL)
    , m_bBroken(FALSE)
{
}

void KRLToolJournal::Open(const char* pcszClientFolder, FILE* pErr)
{
    m_strFolder = pcszClientFolder ? pcszClientFolder : "";
    m_pErr      = pErr;
    m_bBroken   = FALSE;
}

void KRLToolJournal::Write(const char* pcszFormat, ...)
{
    char        szText[1024];
    char        szDay[16];
    char        szTime[32];
    time_t      tNow = time(NULL);
    struct tm   Now;
    std::string strFolder;
    std::string strPath;
    FILE*       pFile    = NULL;
    BOOL        bWritten = FALSE;
    va_list     Args;

    if (m_strFolder.empty() || m_bBroken)
        return;

    va_start(Args, pcszFormat);
    vsnprintf(szText, sizeof(szText), pcszFormat, Args);
    va_end(Args);

#ifdef _WIN32
    localtime_s(&Now, &tNow);
#else
    localtime_r(&tNow, &Now);
#endif
    strftime(szDay, sizeof(szDay), "%Y%m%d", &Now);
    strftime(szTime, sizeof(szTime), "%Y-%m-%d %H:%M:%S", &Now);

    strFolder = m_strFolder + QV_PATH_SEPARATOR "logs";
    strPath   = strFolder + QV_PATH_SEPARATOR "rltool_" + szDay + ".log";
#ifdef _WIN32
    _mkdir(strFolder.c_str());
#else
    mkdir(strFolder.c_str(), 0777);
#endif
    // one write of the whole line: two runs appending at once do not mix their lines
    errno = 0;
    pFile = fopen(strPath.c_str(), "ab");
    if (pFile)
    {
        bWritten = fprintf(pFile, "%s %s\n", szTime, szText) > 0;
        bWritten = fclose(pFile) == 0 && bWritten;
    }
    if (!bWritten)
    {
        int nError = errno != 0 ? errno : EIO;
        fprintf(m_pErr, "rltool: the journal %s cannot be written: %s\n", strPath.c_str(), strerror(nError));
        m_bBroken = TRUE;
    }
}
