/*
 * Turns the two list windows' places into a small text and back, and reads or replaces the
 * settings file that holds it. One key table drives both directions, so the writer and the strict
 * parser agree on the keys. Loading runs from the folder handle through a bounded read to the
 * parser, and one bad line discards the whole text. Saving formats first, then writes a temporary
 * and renames it within the same held folder. The last two functions stand apart from the file:
 * one measures a live window, the other tests a place against the present monitors.
 */
#include "app/KViewerPlaces.h"

#include "client/QVSystem.h"
#include "platform/QVCheck.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <windows.h>

namespace
{

#define KVIEWER_PLACES_SECTION "[Places]"
#define KVIEWER_MIN_SIZE       60                   // pixels: smaller is no window a person made
#define KVIEWER_MAX_SIZE       16384
#define KVIEWER_MAX_POSITION   32767

struct KPLACE_KEY
{
    const char*    pcszKey;
    KWINDOW_PLACE KVIEWER_PLACES::*pPlace;
};

// A new window needs a row here and a member in KVIEWER_PLACES. Taking a row out makes files that
// still carry its key unreadable as a whole, since the parser refuses unknown keys.
const KPLACE_KEY s_aKey[] = {
    {"CharacterView", &KVIEWER_PLACES::Character},
    {"AnimationView", &KVIEWER_PLACES::Animation},
};

// "x,y,width,height", each a decimal number in range, nothing else
BOOL ParsePlace(const std::string& strValue, KWINDOW_PLACE* pPlace)
{
    const char* pcszAt = strValue.c_str();
    long        alValue[4];

    for (int i = 0; i < 4; ++i)
    {
        char* pszEnd = NULL;
        if (i > 0)
        {
            if (*pcszAt != ',')
                return FALSE;
            ++pcszAt;
        }
        // strtol alone would skip leading blanks and take a plus sign, so "10, 20,300,400" is
        // refused here. A lone minus passes and is caught by the end pointer below.
        if (!((*pcszAt >= '0' && *pcszAt <= '9') || *pcszAt == '-'))
            return FALSE;
        alValue[i] = strtol(pcszAt, &pszEnd, 10);
        if (pszEnd == pcszAt)
            return FALSE;
        pcszAt = pszEnd;
    }
    if (*pcszAt != '\0')
        return FALSE;
    // Negative positions are valid: a monitor left of or above the primary one has them. A number
    // too big for long comes back from strtol as its limit and fails these checks too.
    for (int i = 0; i < 2; ++i)
        if (alValue[i] < -KVIEWER_MAX_POSITION || alValue[i] > KVIEWER_MAX_POSITION)
            return FALSE;
    for (int i = 2; i < 4; ++i)
        if (alValue[i] < KVIEWER_MIN_SIZE || alValue[i] > KVIEWER_MAX_SIZE)
            return FALSE;
    // Written only after all four numbers have passed, so a refused value leaves the place unset.
    pPlace->bSet    = TRUE;
    pPlace->x       = (int)alValue[0];
    pPlace->y       = (int)alValue[1];
    pPlace->nWidth  = (int)alValue[2];
    pPlace->nHeight = (int)alValue[3];
    return TRUE;
}

// The folder of the settings file pcszPath, held (on Windows no other
// program renames it meanwhile), and the file's name in it: the file is read,
// made and renamed there by name, never through a link.
BOOL OpenSettingsFolder(const char* pcszPath, QVFolder* pFolder, const char** ppcszName)
{
    const char* pcszSeparator = NULL;
    std::string strFolder;

    for (const char* p = pcszPath; *p; ++p)
        if (*p == '\\' || *p == '/')
            pcszSeparator = p;
    // A bare file name, or a path ending in its separator, is refused.
    if (!pcszSeparator || !pcszSeparator[1])
        return FALSE;
    // For "C:\a.ini" this yields "C:", which without its separator would mean the drive's current
    // directory.
    strFolder.assign(pcszPath, (size_t)(pcszSeparator - pcszPath));
    // a drive's root is named with its separator
    if (strFolder.empty() || strFolder.back() == ':')
        strFolder += pcszSeparator[0];
    *ppcszName = pcszSeparator + 1;
    return pFolder->Open(strFolder.c_str(), NULL, FALSE);
}

}  // namespace

std::string FormatViewerPlaces(const KVIEWER_PLACES& Places)
{
    std::string strText = KVIEWER_PLACES_SECTION "\r\n";
    // The longest line is 13 characters of key, "=", four numbers of up to 11, three commas and
    // the line end: 63 characters.
    char        szLine[128];

    for (const KPLACE_KEY& Key : s_aKey)
    {
        const KWINDOW_PLACE& Place = Places.*Key.pPlace;
        // A window without a place gets no line, and so reads back as unset.
        if (!Place.bSet)
            continue;
        snprintf(szLine, sizeof(szLine), "%s=%d,%d,%d,%d\r\n", Key.pcszKey, Place.x, Place.y, Place.nWidth,
                 Place.nHeight);
        strText += szLine;
    }
    return strText;
}

BOOL ParseViewerPlaces(const char* pcszText, size_t uSize, KVIEWER_PLACES* pPlaces)
{
    BOOL           bResult = FALSE;
    KVIEWER_PLACES Read;
    std::string    strText;
    size_t         uStart  = 0;

    QVLOG_PROCESS_ERROR(pcszText);
    QVLOG_PROCESS_ERROR(pPlaces);
    QV_PROCESS_ERROR(uSize <= KVIEWER_PLACES_MAX_SIZE);
    // ParsePlace works on a C string: it would stop at a zero byte and accept whatever followed
    // it.
    QV_PROCESS_ERROR(memchr(pcszText, '\0', uSize) == NULL);
    // bSet at zero means "key not seen yet", which the duplicate check relies on.
    memset(&Read, 0, sizeof(Read));
    strText.assign(pcszText, uSize);

    // An empty text, or one with the section line alone, succeeds with both places unset.
    while (uStart < strText.size())
    {
        size_t      uEnd  = strText.find('\n', uStart);
        std::string strLine;
        size_t      uEqual = 0;
        BOOL        bKnown = FALSE;

        // The last line may lack its newline; uStart then passes the end and the loop stops.
        if (uEnd == std::string::npos)
            uEnd = strText.size();
        strLine = strText.substr(uStart, uEnd - uStart);
        uStart  = uEnd + 1;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.empty() || strLine == KVIEWER_PLACES_SECTION)
            continue;

        uEqual = strLine.find('=');
        QV_PROCESS_ERROR(uEqual != std::string::npos);
        for (const KPLACE_KEY& Key : s_aKey)
        {
            if (strLine.compare(0, uEqual, Key.pcszKey) != 0 || strlen(Key.pcszKey) != uEqual)
                continue;
            QV_PROCESS_ERROR(!(Read.*Key.pPlace).bSet);
            QV_PROCESS_ERROR(ParsePlace(strLine.substr(uEqual + 1), &(Read.*Key.pPlace)));
            bKnown = TRUE;
        }
        QV_PROCESS_ERROR(bKnown);
    }

    *pPlaces = Read;
    bResult  = TRUE;
Exit0:
    return bResult;
}

BOOL LoadViewerPlaces(const char* pcszPath, KVIEWER_PLACES* pPlaces)
{
    BOOL        bResult     = FALSE;
    FILE*       pFile       = NULL;
    size_t      uRead       = 0;
    const char* pcszName    = NULL;
    const char* pcszRefusal = NULL;
    QVFolder    Folder;
    char        szText[KVIEWER_PLACES_MAX_SIZE + 1];

    QVLOG_PROCESS_ERROR(pcszPath);
    QVLOG_PROCESS_ERROR(pPlaces);
    // Cleared before the file is tried, so after a failed load the caller finds both places unset.
    memset(pPlaces, 0, sizeof(*pPlaces));

    QV_PROCESS_ERROR(OpenSettingsFolder(pcszPath, &Folder, &pcszName));
    pFile = Folder.OpenForReading(pcszName, &pcszRefusal);
    if (!pFile && pcszRefusal)
        QVLogPrintf(QVLOG_INFO, "The window places in %s cannot be read (it is %s): the first places are used.\n",
                    pcszPath, pcszRefusal);
    QV_PROCESS_ERROR(pFile);                        // no file yet: the first places
    // The buffer is one byte larger than the limit: a longer file gives 4097 bytes, which the
    // parser refuses, instead of being cut to a valid beginning.
    uRead = fread(szText, 1, sizeof(szText), pFile);
    if (ferror(pFile) || !ParseViewerPlaces(szText, uRead, pPlaces))
    {
        QVLogPrintf(QVLOG_INFO, "The window places in %s cannot be read: the first places are used.\n", pcszPath);
        memset(pPlaces, 0, sizeof(*pPlaces));
        goto Exit0;
    }

    bResult = TRUE;
Exit0:
    if (pFile)
        fclose(pFile);
    return bResult;
}

BOOL SaveViewerPlaces(const char* pcszPath, const KVIEWER_PLACES& Places)
{
    BOOL        bResult  = FALSE;
    int         nRetCode = FALSE;
    FILE*       pFile    = NULL;
    std::string strText  = FormatViewerPlaces(Places);
    const char* pcszName = NULL;
    unsigned    uRandom  = 0;
    QVFolder    Folder;
    char        szTemp[MAX_PATH];

    QVLOG_PROCESS_ERROR(pcszPath);
    nRetCode = OpenSettingsFolder(pcszPath, &Folder, &pcszName);
    QVLOG_PROCESS_ERROR(nRetCode);

    // a new name each try: a name that is taken (a stale temporary, a
    // planted file or link) is never written through
    for (int nTry = 0; nTry < 4 && !pFile; ++nTry)
    {
        nRetCode = QVGetRandomNumber(&uRandom);
        QVLOG_PROCESS_ERROR(nRetCode);
        nRetCode = snprintf(szTemp, sizeof(szTemp), "%s.%08x.tmp", pcszName, uRandom);
        QVLOG_PROCESS_ERROR(nRetCode > 0 && nRetCode < (int)sizeof(szTemp));
        pFile = Folder.CreateNew(szTemp);
    }
    QVLOG_PROCESS_ERROR(pFile);

    nRetCode = fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    // The call stands before the && so that flush and close run even after a failed write, while
    // the first failure is kept.
    nRetCode = QVFlushFileToDisk(pFile) && nRetCode;
    nRetCode = fclose(pFile) == 0 && nRetCode;
    pFile    = NULL;
    // renamed in the folder it was made in (a link in the file's place is
    // replaced, never followed)
    if (nRetCode)
        nRetCode = Folder.Rename(szTemp, pcszName);
    // Must come before the check below, which would leave the function with the temporary still in
    // the folder.
    if (!nRetCode)
        Folder.Remove(szTemp);
    QVLOG_PROCESS_ERROR(nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}

KWINDOW_PLACE GetWindowPlace(HWND hWnd)
{
    KWINDOW_PLACE Place;
    RECT          Rect;

    memset(&Place, 0, sizeof(Place));
    // Windows parks a minimised window far off the screen, so its rectangle is no place worth
    // keeping.
    if (!hWnd || !IsWindow(hWnd) || IsIconic(hWnd) || !GetWindowRect(hWnd, &Rect))
        return Place;
    Place.bSet    = TRUE;
    Place.x       = Rect.left;
    Place.y       = Rect.top;
    Place.nWidth  = Rect.right - Rect.left;
    Place.nHeight = Rect.bottom - Rect.top;
    return Place;
}

BOOL IsPlaceOnScreen(const KWINDOW_PLACE& Place)
{
    RECT Caption;

    if (!Place.bSet)
        return FALSE;
    // the caption bar must be on a screen, or the window cannot be dragged back
    Caption.left   = Place.x;
    Caption.top    = Place.y;
    Caption.right  = Place.x + Place.nWidth;
    Caption.bottom = Place.y + GetSystemMetrics(SM_CYCAPTION);
    // Any overlap is enough: with x = -290 and a width of 300, the caption reaches 10 pixels into
    // a monitor that starts at 0.
    return MonitorFromRect(&Caption, MONITOR_DEFAULTTONULL) != NULL;
}
