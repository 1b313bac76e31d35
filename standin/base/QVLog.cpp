// The base library's log: one text file per run, in the folder the record
// names, called "<identity>_<yyyymmdd>_<hhmmss>_<pid>.log". Each entry is one
// line "yyyy-mm-dd hh:mm:ss.mmm <priority> text". Entries are written whole
// and flushed under one lock, so two threads may log at once and a crash
// loses nothing that was logged before it.
#include "platform/QVBase.h"

#include <mutex>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace
{

std::mutex s_LogLock;
FILE*      s_pLogFile = NULL;
DWORD      s_dwOptions = 0;

struct LOCAL_TIME
{
    struct tm Tm;
    int       nMilliseconds;
};

LOCAL_TIME GetLocalTimeNow()
{
    LOCAL_TIME Now;
#ifdef _WIN32
    SYSTEMTIME st;
    GetLocalTime(&st);
    memset(&Now.Tm, 0, sizeof(Now.Tm));
    Now.Tm.tm_year = st.wYear - 1900;
    Now.Tm.tm_mon  = st.wMonth - 1;
    Now.Tm.tm_mday = st.wDay;
    Now.Tm.tm_hour = st.wHour;
    Now.Tm.tm_min  = st.wMinute;
    Now.Tm.tm_sec  = st.wSecond;
    Now.nMilliseconds = st.wMilliseconds;
#else
    struct timeval tv;
    gettimeofday(&tv, NULL);
    time_t t = tv.tv_sec;
    localtime_r(&t, &Now.Tm);
    Now.nMilliseconds = (int)(tv.tv_usec / 1000);
#endif
    return Now;
}

void MakeFolder(const char* pcszPath)
{
#ifdef _WIN32
    _mkdir(pcszPath);
#else
    mkdir(pcszPath, 0777);
#endif
}

int GetProcessNumber()
{
#ifdef _WIN32
    return _getpid();
#else
    return (int)getpid();
#endif
}

}  // namespace

extern "C" QVBASE_API int QVLogInit(const QVLOG_PARAM* pParam, void* /*pvReserved*/)
{
    char       szPath[1024 + 1024 + 64];
    char       szFolder[1024];
    char       szIdent[1024];
    LOCAL_TIME Now;
    FILE*      pFile = NULL;

    if (!pParam)
        return 0;

    // the record's fields need not be terminated by the caller
    memcpy(szFolder, pParam->szPath, sizeof(szFolder));
    szFolder[sizeof(szFolder) - 1] = '\0';
    memcpy(szIdent, pParam->szIdent, sizeof(szIdent));
    szIdent[sizeof(szIdent) - 1] = '\0';
    if (!szFolder[0] || !szIdent[0])
        return 0;

    MakeFolder(szFolder);

    Now = GetLocalTimeNow();
    snprintf(szPath, sizeof(szPath), "%s/%s_%04d%02d%02d_%02d%02d%02d_%d.log", szFolder, szIdent,
             Now.Tm.tm_year + 1900, Now.Tm.tm_mon + 1, Now.Tm.tm_mday, Now.Tm.tm_hour, Now.Tm.tm_min,
             Now.Tm.tm_sec, GetProcessNumber());

    pFile = fopen(szPath, "ab");
    if (!pFile)
        return 0;

    std::lock_guard<std::mutex> Lock(s_LogLock);
    if (s_pLogFile)
        fclose(s_pLogFile);
    s_pLogFile  = pFile;
    s_dwOptions = pParam->dwOptions;
    return 1;
}

extern "C" QVBASE_API int QVLogPrintf(int nPriority, const char* pszFormat, ...)
{
    char       szText[4096];
    char       szLine[4096 + 64];
    int        nLength = 0;
    int        nPrefix = 0;
    LOCAL_TIME Now;
    va_list    Args;

    if (!pszFormat)
        return 0;

    va_start(Args, pszFormat);
    nLength = vsnprintf(szText, sizeof(szText), pszFormat, Args);
    va_end(Args);
    if (nLength < 0)
        return 0;
    if (nLength >= (int)sizeof(szText))
        nLength = (int)sizeof(szText) - 1;

    // one entry is one line: the entry's own line breaks at its end are dropped
    while (nLength > 0 && (szText[nLength - 1] == '\n' || szText[nLength - 1] == '\r'))
        szText[--nLength] = '\0';

    Now = GetLocalTimeNow();
    nPrefix = snprintf(szLine, sizeof(szLine), "%04d-%02d-%02d %02d:%02d:%02d.%03d %d ",
                       Now.Tm.tm_year + 1900, Now.Tm.tm_mon + 1, Now.Tm.tm_mday, Now.Tm.tm_hour,
                       Now.Tm.tm_min, Now.Tm.tm_sec, Now.nMilliseconds, nPriority);
    memcpy(szLine + nPrefix, szText, (size_t)nLength);
    szLine[nPrefix + nLength] = '\n';

    std::lock_guard<std::mutex> Lock(s_LogLock);
    if (!s_pLogFile)
        return 0;
    fwrite(szLine, 1, (size_t)(nPrefix + nLength + 1), s_pLogFile);
    fflush(s_pLogFile);
#ifdef _WIN32
    if (s_dwOptions & 1)
    {
        szLine[nPrefix + nLength + 1] = '\0';
        OutputDebugStringA(szLine);
    }
#endif
    return 1;
}

extern "C" QVBASE_API void QVLogUnInit(void* /*pvReserved*/)
{
    std::lock_guard<std::mutex> Lock(s_LogLock);
    if (s_pLogFile)
    {
        fclose(s_pLogFile);
        s_pLogFile = NULL;
    }
}
