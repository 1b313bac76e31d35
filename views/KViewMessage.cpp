/*
 * Builds the text of each outcome as one wide string and hands it to Show, which calls through
 * g_pfnViewMessageBox. ANSI text passes through FromGameText, numbers through FromNumber and
 * system error codes through DescribeError before they are joined to the fixed sentences. The icon
 * follows the outcome: information, warning, or error for a failed write. FindNpcsNamedLike shows
 * nothing; it gathers the similar names that ShowNoNpcNamedMessage can list.
 */
#include "views/KViewMessage.h"

#include "represent/KRepresent.h"

#include <string>
#include <wchar.h>
#include <windows.h>

KVIEW_MESSAGE_BOX g_pfnViewMessageBox = MessageBoxW;

namespace
{

// ANSI game text as the system's code page reads it
std::wstring FromGameText(const char* pcszText)
{
    int          nLength = 0;
    std::wstring strText;

    if (!pcszText || !pcszText[0])
        return strText;
    // With a length of -1 the count includes the closing null: "36" gives 3, the string is sized
    // to 3, filled, then cut back to 2. A failed conversion gives 0 and, like a lone null, ends as
    // an empty text.
    nLength = MultiByteToWideChar(CP_ACP, 0, pcszText, -1, NULL, 0);
    if (nLength <= 1)
        return strText;
    strText.resize((size_t)nLength);
    MultiByteToWideChar(CP_ACP, 0, pcszText, -1, &strText[0], nLength);
    strText.resize((size_t)nLength - 1);
    return strText;
}

std::wstring FromNumber(DWORD dwValue)
{
    // The largest DWORD has ten digits, so 16 characters leave room for the closing null.
    wchar_t wszText[16];
    swprintf(wszText, 16, L"%lu", (unsigned long)dwValue);
    return wszText;
}

// the system's own sentence for an error code, without its line break
std::wstring DescribeError(unsigned long uError)
{
    wchar_t* pwszText = NULL;
    std::wstring strText;

    if (uError == 0)
        return L"系统没有给出原因（详见 logs 文件夹中的日志）";
    // The system allocates the buffer and writes its address into pwszText, which is why the
    // pointer's own address is passed and LocalFree must follow. Inserts are ignored because no
    // arguments are supplied for them.
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       NULL, (DWORD)uError, 0, (LPWSTR)&pwszText, 0, NULL) && pwszText)
    {
        strText = pwszText;
        LocalFree(pwszText);
    }
    while (!strText.empty() && (strText.back() == L'\r' || strText.back() == L'\n' || strText.back() == L' '))
        strText.pop_back();
    // A code the system has no sentence for still gives the player its number.
    if (strText.empty())
        strText = L"错误代码 " + FromNumber((DWORD)uError);
    return strText;
}

void Show(HWND hOwner, const std::wstring& strText, UINT uIcon)
{
    g_pfnViewMessageBox(hOwner, strText.c_str(), KVIEW_MESSAGE_CAPTION, MB_OK | uIcon);
}

// Ends in a space because the callers append to it: ShowKeptMessage the actual ID,
// ShowRestoreAllMessage the letters "ID", as several may have been kept.
const wchar_t* const RESTORE_ANYWAY =
    L"如仍要还原，请关闭本程序，在客户端文件夹中运行：\r\nrltool restore --force ";

}  // namespace

void ShowNotAnIDMessage(HWND hOwner, const char* pcszTyped)
{
    Show(hOwner,
         L"“" + FromGameText(pcszTyped) + L"”不是表现ID：请在 New: 中输入一个数字，例如 36。\r\n没有替换任何文件。",
         MB_ICONWARNING);
}

void ShowNoNpcRecordMessage(HWND hOwner, const char* pcszShownID)
{
    Show(hOwner,
         L"当前显示的表现ID " + FromGameText(pcszShownID) +
             L" 没有NPC记录（列表中名字为空），不能替换。\r\n请先选中一个有名字的NPC。没有替换任何文件。",
         MB_ICONWARNING);
}

void ShowNoNpcUsesIDMessage(HWND hOwner, const char* pcszID)
{
    Show(hOwner, L"没有NPC使用表现ID " + FromGameText(pcszID) + L"。\r\n没有替换任何文件。", MB_ICONWARNING);
}

void ShowNoRepresentFileMessage(HWND hOwner, const char* pcszID)
{
    Show(hOwner, L"表现ID " + FromGameText(pcszID) + L" 没有表现文件。\r\n没有替换任何文件。", MB_ICONWARNING);
}

void ShowNothingToRestoreMessage(HWND hOwner, const char* pcszID)
{
    Show(hOwner, L"表现ID " + FromGameText(pcszID) + L" 没有被替换过，已经是官方版本，无须还原。",
         MB_ICONINFORMATION);
}

void ShowKeptMessage(HWND hOwner, const char* pcszID)
{
    std::wstring strID = FromGameText(pcszID);
    Show(hOwner,
         L"表现ID " + strID +
             L" 的表现文件在替换之后又被改过（例如游戏更新或其他工具），为了不丢失这些改动，"
             L"已保留该文件和它的备份，没有还原。\r\n\r\n" + RESTORE_ANYWAY + strID,
         MB_ICONWARNING);
}

void ShowWriteFailedMessage(HWND hOwner, const char* pcszID, unsigned long uError)
{
    Show(hOwner,
         L"表现ID " + FromGameText(pcszID) + L" 的文件写入失败，没有做任何改动。\r\n原因：" + DescribeError(uError),
         MB_ICONERROR);
}

void ShowRestoreAllMessage(HWND hOwner, int nRestored, const std::vector<DWORD>& aKeptID, BOOL bWhole,
                           DWORD dwFailedID, unsigned long uError)
{
    std::wstring strText = L"已还原 " + FromNumber((DWORD)nRestored) + L" 个，保留 " +
                           FromNumber((DWORD)aKeptID.size()) + L" 个。";
    UINT uIcon = MB_ICONINFORMATION;

    if (!aKeptID.empty())
    {
        strText += L"\r\n\r\n保留的表现ID（替换之后又被改过）：";
        // The separator goes before every entry but the first, so 36 and 40 read "36, 40".
        for (size_t i = 0; i < aKeptID.size(); ++i)
            strText += (i ? L", " : L"") + FromNumber(aKeptID[i]);
        strText += L"\r\n";
        strText += RESTORE_ANYWAY;
        strText += L"ID";
        uIcon = MB_ICONWARNING;
    }
    // Tested after the kept list, so a failure's error icon replaces the warning while both
    // paragraphs stay in the text. A nonzero dwFailedID names the ID and the reason from uError;
    // with 0, the branch below gives a general sentence and leaves uError out.
    if (!bWhole && dwFailedID)
    {
        strText += L"\r\n\r\n表现ID " + FromNumber(dwFailedID) + L" 的文件写入失败，它和之后的表现ID没有还原。\r\n原因：" +
                   DescribeError(uError);
        uIcon = MB_ICONERROR;
    }
    else if (!bWhole)
    {
        strText += L"\r\n\r\n有的表现文件夹无法读取，或留下的临时文件无法删除（详见 logs 文件夹中的日志）。";
        uIcon = MB_ICONERROR;
    }
    Show(hOwner, strText, uIcon);
}

void ShowNoNpcNamedMessage(HWND hOwner, const char* pcszName, const std::vector<KVIEW_NPC>& aSimilar)
{
    std::wstring strName = FromGameText(pcszName);
    std::wstring strText = L"没有名为“" + strName + L"”的NPC。";

    if (!aSimilar.empty())
    {
        strText += L"\r\n\r\n名字中含有“" + strName + L"”的NPC：";
        for (const KVIEW_NPC& Npc : aSimilar)
            strText += L"\r\n" + FromNumber(Npc.dwRepresentID) + L"  " + FromGameText(Npc.pcszName);
    }
    Show(hOwner, strText, MB_ICONINFORMATION);
}

void ShowNpcWithoutFileMessage(HWND hOwner, const char* pcszName, DWORD dwRepresentID)
{
    Show(hOwner,
         L"NPC“" + FromGameText(pcszName) + L"”使用的表现ID " + FromNumber(dwRepresentID) +
             L" 没有表现文件，列表中没有它，无法显示。",
         MB_ICONINFORMATION);
}

std::vector<KVIEW_NPC> FindNpcsNamedLike(const char* pcszName, size_t uMax)
{
    std::vector<KVIEW_NPC> aNpc;
    std::wstring           strName = FromGameText(pcszName);

    // An empty name is turned away here because find would report it inside every other name.
    if (!s_pRepresent || strName.empty())
        return aNpc;
    for (const auto& Entry : s_pRepresent->m_CharacterMgr.m_CharacterMap)
    {
        // Checked before adding, so uMax 0 gives an empty result.
        if (aNpc.size() >= uMax)
            break;
        std::wstring strOther = FromGameText(Entry.second.szName);
        // The pointer comes from the map's own entry, reached by reference, and the text is not
        // copied: use the result before the character table changes.
        if (strOther != strName && strOther.find(strName) != std::wstring::npos)
            aNpc.push_back(KVIEW_NPC{Entry.first, Entry.second.szName});
    }
    return aNpc;
}
