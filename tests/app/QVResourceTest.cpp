// The program's resources as Windows reads them: the main menu's texts,
// command IDs and states, the icon, the version and the manifest. Run under
// two ANSI code pages (936 and 1252): the texts are UTF-16 either way.
#include "QVVersion.h"
#include "platform/QVTypes.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

// Loads the resources out of the running test program and compares them with what the project's
// headers and a table of expected menu rows say. The menu is walked depth first into two parallel
// lists, one of rows and one of texts, which are then matched to the table index by index. Texts
// are compared as hex codes, and the version block is read both as numbers and as a string.
struct KMENU_ROW
{
    int            nDepth;          // 0: a menu of the bar, 1: its items, 2: the contact sub-menu's items
    UINT           uID;             // 0 for separators and sub-menus
    const wchar_t* pwszText;        // NULL for a separator
    UINT           uState;          // MFS_GRAYED, MFS_CHECKED
};

// Order matters: a sub-menu's own row comes directly before its items, because the walk records
// them that way. Moving an item in the resource means moving its row here.
const KMENU_ROW s_aMainMenu[] = {
    {0, 0, L"文件(&F)", 0},
    {1, ID_FILE_PACK, L"数据打包(&P)", MFS_GRAYED},
    {1, ID_FILE_UNPACK, L"数据解包(&U)", MFS_GRAYED},
    {1, 0, NULL, 0},
    {1, ID_FILE_FIND, L"查找(&F)", 0},
    {1, 0, NULL, 0},
    {1, ID_FILE_RESTORE_ALL, L"还原到官方版本(&R)", 0},
    {1, 0, NULL, 0},
    {1, ID_FILE_EXIT, L"退出(&X)", 0},
    {0, 0, L"显示(&V)", 0},
    {1, ID_VIEW_NAME, L"头顶名字(&N)", MFS_CHECKED},
    {1, ID_VIEW_TITLE, L"人物称号(&T)", MFS_CHECKED},
    {0, 0, L"帮助(H)", 0},
    {1, ID_HELP_OPERATION, L"操作(&O)", 0},
    {1, ID_HELP_VERSION, L"版本(Brask Quellor 2.0)", 0},
    {1, 0, NULL, 0},
    {1, 0, L"联系(L)", 0},
    {2, ID_HELP_CONTACT_ISSUES, L"问题反馈: 项目的问题列表", 0},
    {2, ID_HELP_CONTACT_SOURCE, L"源代码: 项目的代码仓库", 0},
};

// the menu flattened in the rows' order
void Flatten(HMENU hMenu, int nDepth, std::vector<KMENU_ROW>* paRows, std::vector<std::wstring>* paTexts)
{
    int nCount = GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        wchar_t wszText[128] = L"";
        MENUITEMINFOW Info = {};
        Info.cbSize = sizeof(Info);
        Info.fMask  = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        // A failed assertion leaves only this call of Flatten. The caller carries on with the rows
        // gathered so far, and its check of the row count then stops the test.
        ASSERT_TRUE(GetMenuItemInfoW(hMenu, (UINT)i, TRUE, &Info));
        GetMenuStringW(hMenu, (UINT)i, wszText, 128, MF_BYPOSITION);

        // a separator's state says nothing: the system grays it
        UINT uState = 0;
        // MF_GRAYED is a single bit while MFS_GRAYED has two, so the one bit is tested and the
        // full value stored, as the table has it.
        if (!(Info.fType & MFT_SEPARATOR))
            uState = ((Info.fState & MF_GRAYED) ? MFS_GRAYED : 0) | (Info.fState & MFS_CHECKED);
        // A sub-menu has no command, so its ID is set to 0. The text pointer stays NULL because
        // wszText ends with this pass; the copy in paTexts at the same index holds the text.
        KMENU_ROW Row = {nDepth, Info.hSubMenu ? 0 : Info.wID, NULL, uState};
        paTexts->push_back((Info.fType & MFT_SEPARATOR) ? L"" : wszText);
        paRows->push_back(Row);
        if (Info.hSubMenu)
            Flatten(Info.hSubMenu, nDepth + 1, paRows, paTexts);
    }
}

std::string Hex(const std::wstring& wstr)
{
    std::string str;
    char szCode[8];
    for (wchar_t c : wstr)
    {
        // Four digits, a space and the terminator take 6 of the 8 bytes. For example, 文 is U+6587
        // and gives "6587 ", which a failure message can print under either code page.
        snprintf(szCode, sizeof(szCode), "%04X ", (unsigned)c);
        str += szCode;
    }
    return str;
}

}  // namespace

TEST(Resources, MainMenuReadsBackAsUtf16WhateverTheCodePage)
{
    // Without the variable the code page check is skipped and the menu is still compared.
    const char* pcszExpectedACP = getenv("QV_EXPECT_ACP");
    if (pcszExpectedACP)
    {
        EXPECT_EQ((UINT)atoi(pcszExpectedACP), GetACP()) << "the run's ANSI code page is not the one it tests";
    }

    HMENU hMenu = LoadMenuW(GetModuleHandle(NULL), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_TRUE(hMenu != NULL);

    std::vector<KMENU_ROW>    aRows;
    std::vector<std::wstring> aTexts;
    Flatten(hMenu, 0, &aRows, &aTexts);
    DestroyMenu(hMenu);

    const size_t uExpected = sizeof(s_aMainMenu) / sizeof(s_aMainMenu[0]);
    // Has to stop the test on a difference, since the loop below indexes both lists up to this
    // count.
    ASSERT_EQ(uExpected, aRows.size());
    for (size_t i = 0; i < uExpected; ++i)
    {
        const KMENU_ROW& Want = s_aMainMenu[i];
        std::wstring     wstrWant = Want.pwszText ? Want.pwszText : L"";
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(Want.nDepth, aRows[i].nDepth);
        EXPECT_EQ(Want.uID, aRows[i].uID);
        EXPECT_EQ(Want.uState, aRows[i].uState);
        EXPECT_EQ(Hex(wstrWant), Hex(aTexts[i]));
    }
}

TEST(Resources, IconVersionAndManifestAreThere)
{
    HINSTANCE hInstance = GetModuleHandle(NULL);
    EXPECT_TRUE(LoadIcon(hInstance, MAKEINTRESOURCE(IDI_BRASK)) != NULL);
    EXPECT_TRUE(FindResource(hInstance, MAKEINTRESOURCE(VS_VERSION_INFO), RT_VERSION) != NULL);
    // 1 is the ID under which Windows looks for a program's own manifest.
    EXPECT_TRUE(FindResource(hInstance, MAKEINTRESOURCE(1), RT_MANIFEST) != NULL);
}

// The version resource carries the project's version, in numbers and text.
TEST(Resources, VersionIsTheProjects)
{
    HRSRC   hVersion = FindResource(GetModuleHandle(NULL), MAKEINTRESOURCE(VS_VERSION_INFO), RT_VERSION);
    HGLOBAL hData    = hVersion ? LoadResource(GetModuleHandle(NULL), hVersion) : NULL;
    ASSERT_TRUE(hData != NULL);
    // VerQueryValue wants a writable copy
    std::vector<char> aCopy((const char*)LockResource(hData), (const char*)LockResource(hData) + SizeofResource(GetModuleHandle(NULL), hVersion));
    VS_FIXEDFILEINFO* pFixed = NULL;
    UINT              uSize  = 0;
    ASSERT_TRUE(VerQueryValueW(aCopy.data(), L"\\", (void**)&pFixed, &uSize));
    // MAKELONG takes the low word first, so the major number ends up in the high word: major 2 and
    // minor 0 would give 0x00020000.
    EXPECT_EQ((DWORD)MAKELONG(QV_VERSION_MINOR, QV_VERSION_MAJOR), pFixed->dwFileVersionMS);
    EXPECT_EQ((DWORD)MAKELONG(0, QV_VERSION_PATCH), pFixed->dwFileVersionLS);
    wchar_t* pwszText = NULL;
    // The block is named by language 0804 and code page 04b0, which is 1200, UTF-16. Under another
    // pair this query would find nothing.
    ASSERT_TRUE(VerQueryValueW(aCopy.data(), L"\\StringFileInfo\\080404b0\\FileVersion", (void**)&pwszText, &uSize));
    EXPECT_EQ(std::wstring(L"" QV_VERSION_FILE), std::wstring(pwszText));
}
