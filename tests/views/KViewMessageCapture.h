// Reads the views' messages instead of showing them: while one of these
// lives, each message box of KViewMessage.h is recorded with its owner and
// answered at once.
#pragma once

#include "views/KViewMessage.h"

#include <string>
#include <vector>
#include <windows.h>

class KViewMessageCapture
{
public:
    KViewMessageCapture()
    {
        Texts().clear();
        g_pfnViewMessageBox = Record;
    }
    ~KViewMessageCapture() { g_pfnViewMessageBox = MessageBoxW; }

    // the texts recorded since the last Take, then none
    std::vector<std::wstring> Take()
    {
        std::vector<std::wstring> aText;
        aText.swap(Texts());
        return aText;
    }
    static HWND& Owner()
    {
        static HWND s_hOwner = NULL;
        return s_hOwner;
    }

private:
    static std::vector<std::wstring>& Texts()
    {
        static std::vector<std::wstring> s_aText;
        return s_aText;
    }
    static int WINAPI Record(HWND hOwner, const wchar_t* pcwszText, const wchar_t*, UINT)
    {
        Owner() = hOwner;
        Texts().push_back(pcwszText);
        return IDOK;
    }
};
