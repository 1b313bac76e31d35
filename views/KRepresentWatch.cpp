/*
 * Turns raw folder notifications into single, settled change reports. Start arms a handle and
 * reads a snapshot of the tree; OnSignalled re-arms the handle and records the times; TakeChange
 * waits for quiet, then compares a fresh snapshot with m_aState. NoteOwnWrite replaces m_aState,
 * so a later signal from the same write finds nothing different. m_hChange is either a live handle
 * or null, and the null tests rely on that.
 */
#include "views/KRepresentWatch.h"

#include "platform/QVCheck.h"

#include <algorithm>
#include <stdio.h>
#include <windows.h>

KRepresentWatch* s_pRepresentWatch = NULL;

namespace
{

#define KREPRESENT_WATCH_TREE "represent"

const DWORD TREE_CHANGES = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE;

BOOL IsFolder(const std::string& strPath)
{
    DWORD dwAttributes = GetFileAttributesA(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// every file below strFolder: its path below the tree, size and write time
void ReadTree(const std::string& strFolder, const std::string& strBelow, std::vector<std::string>* pState)
{
    WIN32_FIND_DATAA Found;
    HANDLE           hFind = FindFirstFileA((strFolder + "\\*").c_str(), &Found);
    char             szLine[64];

    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::string strName = Found.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // A folder is recorded too, with a closing separator, so an empty folder that appears
            // or goes also changes the state.
            pState->push_back(strBelow + strName + "\\");
            ReadTree(strFolder + "\\" + strName, strBelow + strName + "\\", pState);
            continue;
        }
        // Four numbers of at most ten digits and four bars make 44 characters, which fit in the
        // 64. A file name cannot contain a bar, so name and numbers never run together.
        snprintf(szLine, sizeof(szLine), "|%lu|%lu|%lu|%lu", Found.nFileSizeHigh, Found.nFileSizeLow,
                 Found.ftLastWriteTime.dwHighDateTime, Found.ftLastWriteTime.dwLowDateTime);
        pState->push_back(strBelow + strName + szLine);
    } while (FindNextFileA(hFind, &Found));
    FindClose(hFind);
}

}  // namespace

void NoteOwnWrite()
{
    if (s_pRepresentWatch)
        s_pRepresentWatch->NoteOwnWrite();
}

KRepresentWatch::KRepresentWatch()
    : m_hChange(NULL)
    , m_bOnTree(FALSE)
    , m_bPending(FALSE)
    , m_dwFirstSignal(0)
    , m_dwLastSignal(0)
{
}

KRepresentWatch::~KRepresentWatch()
{
    Stop();
}

BOOL KRepresentWatch::Start(const char* pcszFolder)
{
    BOOL bResult  = FALSE;
    int  nRetCode = FALSE;

    QVLOG_PROCESS_ERROR(pcszFolder);
    Stop();
    m_strFolder = pcszFolder;
    if (!m_strFolder.empty() && m_strFolder.back() != '\\' && m_strFolder.back() != '/')
        m_strFolder += "\\";

    // Armed before the state is read: in the other order, a change between the two steps would be
    // neither in the state nor signalled.
    nRetCode = Arm();
    QVLOG_PROCESS_ERROR(nRetCode);
    ReadState(&m_aState);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRepresentWatch::Stop()
{
    if (m_hChange)
        FindCloseChangeNotification(m_hChange);
    m_hChange  = NULL;
    m_bOnTree  = FALSE;
    m_bPending = FALSE;
}

BOOL KRepresentWatch::Arm()
{
    BOOL        bResult = FALSE;
    std::string strTree = m_strFolder + KREPRESENT_WATCH_TREE;

    if (m_hChange)
        FindCloseChangeNotification(m_hChange);
    m_bOnTree = IsFolder(strTree);
    // without the tree, its coming is a new folder in its parent
    m_hChange = m_bOnTree ? FindFirstChangeNotificationA(strTree.c_str(), TRUE, TREE_CHANGES)
                          : FindFirstChangeNotificationA(m_strFolder.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    // Failure comes back as INVALID_HANDLE_VALUE, which is not zero, so it is turned into the null
    // the other methods test for.
    if (m_hChange == INVALID_HANDLE_VALUE)
        m_hChange = NULL;
    QVLOG_PROCESS_ERROR(m_hChange);

    bResult = TRUE;
Exit0:
    return bResult;
}

HANDLE KRepresentWatch::GetHandle() const
{
    return m_hChange;
}

void KRepresentWatch::OnSignalled(DWORD dwNow)
{
    int nRetCode = FALSE;

    QV_PROCESS_ERROR(m_hChange);
    if (!m_bPending)
        m_dwFirstSignal = dwNow;
    m_bPending     = TRUE;
    m_dwLastSignal = dwNow;

    // the tree came or went: the notification moves with it
    if (m_bOnTree != IsFolder(m_strFolder + KREPRESENT_WATCH_TREE))
    {
        nRetCode = Arm();
        QVLOG_PROCESS_ERROR(nRetCode);
    }
    else
    {
        // Without this call the handle would stay signalled and wake its waiter again at once.
        nRetCode = FindNextChangeNotification(m_hChange);
        QVLOG_CHECK_ERROR(nRetCode);
        if (!nRetCode)
            Stop();
    }
Exit0:
    return;
}

BOOL KRepresentWatch::TakeChange(DWORD dwNow)
{
    BOOL                     bResult = FALSE;
    std::vector<std::string> aState;

    if (!m_bPending)
        goto Exit0;
    // Unsigned differences stay right when the tick count wraps. With signals every 100 ms from
    // 1000 on, the quiet time never passes, but at 1500 the second difference is 500, no longer
    // below the limit, and the change is examined.
    if (dwNow - m_dwLastSignal < KREPRESENT_WATCH_QUIET && dwNow - m_dwFirstSignal < KREPRESENT_WATCH_LONGEST)
        goto Exit0;
    m_bPending = FALSE;

    ReadState(&aState);
    if (aState == m_aState)
        goto Exit0;                                 // the viewer's own writes, or nothing that stays
    m_aState.swap(aState);

    bResult = TRUE;
Exit0:
    return bResult;
}

void KRepresentWatch::NoteOwnWrite()
{
    ReadState(&m_aState);
}

void KRepresentWatch::ReadState(std::vector<std::string>* pState) const
{
    pState->clear();
    ReadTree(m_strFolder + KREPRESENT_WATCH_TREE, "", pState);
    // The listing order is up to the file system; sorting makes equal contents compare equal in
    // TakeChange.
    std::sort(pState->begin(), pState->end());
}
