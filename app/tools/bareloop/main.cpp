// bareloop: the viewer's frame (QVWin32App) with hooks that do nothing, the
// yardstick of what an engine costs at rest (bench/rest/measure.sh). The
// window, the timer, the wait and the message drain are the viewer's own.
//
//   bareloop [-exit MS]
#include "app/QVWin32App.h"

#include <stdlib.h>
#include <string.h>

namespace
{

class KBareLoop : public QVWin32App
{
public:
    BOOL OnInit() override
    {
        for (int i = 1; i + 1 < __argc; ++i)
            if (strcmp(__argv[i], "-exit") == 0)
                m_dwExitAfter = (DWORD)strtoul(__argv[++i], NULL, 10);
        m_dwStart = GetTickCount();
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
        return SetTitle("bareloop");
    }
    void OnExit() override {}
    BOOL OnLoop() override { return !m_dwExitAfter || GetTickCount() - m_dwStart < m_dwExitAfter; }
    void OnPaint(BOOL bEmptyClient) override {}
    BOOL OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override { return FALSE; }
    LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override { return 0; }

private:
    DWORD m_dwExitAfter = 0;
    DWORD m_dwStart     = 0;
};

KBareLoop s_BareLoop;

}  // namespace
