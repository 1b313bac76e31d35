// The views' test bed: a small client folder written by the test (tables,
// represent files in a package and loose, the engine's demo content), the
// start-up steps the viewer shares with every program that shows the scene
// (the file system, the engine and the represent library from
// build/win32/bin, the represent context and scene 3) under a plain main
// window of the bed's own, both views made by their own Init and LoadData,
// a loader that can hand out units the test builds
// (for values no represent file may hold), and drivers for the modal
// dialogs and pop-up menus the views open. Controls are read back through
// the list-view and window messages.
#pragma once

#include "client/KEngineLibrary.h"
#include "client/KRLLibrary.h"
#include "platform/BraskRepresent.h"
#include "tests/support/QVTestSupport.h"
#include "tests/views/KViewMessageCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Forwards to the represent library's loader; units put in m_Patched are
// handed out instead for their ID.
class KViewsLoader : public IRLLoader
{
public:
    void                Release() override;
    const KRLUnit*      GetUnit(const char* pcszRepresentID) override;
    HRESULT             ReservedSlot2() override { return E_FAIL; }
    HRESULT             ReservedSlot3() override { return E_FAIL; }
    BOOL                Reset() override;
    HRESULT             ReservedSlot5() override { return E_FAIL; }
    const KRLAnimation* GetAnimation(const KRLUnit* pUnit, DWORD dwAnimationID) override;
    DWORD               GetAnimationID(const KRLUnit* pUnit, const char* pcszName) override;

    struct PATCHED
    {
        KRLUnit                   Unit;
        std::vector<KRLAnimation> aAnimation;
    };

    IRLLoader*                     m_piLoader = NULL;   // the library's; released with this one
    std::map<std::string, PATCHED> m_Patched;
    int                            m_nReset = 0;
    int                            m_nGetUnit = 0;      // units asked for
};

// What a driven dialog or menu showed.
struct KSHOWN
{
    bool                         bShown = false;
    std::wstring                 strCaption;
    std::map<int, std::wstring>  Texts;             // control ID -> text
    std::map<int, int>           Checks;            // check box ID -> BST_ state
    std::vector<std::wstring>    aMenuItem;         // a menu's item texts
    std::vector<UINT>            aMenuID;
};

class KViewsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static void WriteClient(const KTempFolder& Client);

    // rows and cells of a list control, through its messages
    static int          RowCount(HWND hList);
    static std::wstring Cell(HWND hList, int nRow, int nColumn);
    static std::string  CellA(HWND hList, int nRow, int nColumn);
    static std::vector<std::wstring> Column(HWND hList, int nColumn);
    static std::wstring Header(HWND hList, int nColumn);
    static bool         IsSelected(HWND hList, int nRow);
    static void         Focus(HWND hList, int nRow);

    // a notification as the list control sends it to its window
    static void Notify(HWND hWindow, UINT uCode, int nRow, UINT uControlID = 1);
    static void Command(HWND hWindow, UINT uID);
    static void Pump();

    // runs pfnOpen; the dialog it opens is read into *pShown, pfnAct may type
    // into it, then it is closed with the button nCloseID
    static void WithDialog(const std::function<void()>& Open, KSHOWN* pShown, int nCloseID = IDOK,
                           const std::function<void(HWND)>& Act = nullptr);
    // runs Open; a pop-up menu it opens is read into *pShown and dismissed
    static void WithMenu(const std::function<void()>& Open, KSHOWN* pShown);

    HWND MainWindow() const;                        // the views' owner and the scene's window
    HWND CharacterWindow() const;
    HWND CharacterList() const;
    HWND AnimationWindow() const;
    HWND AnimationList() const;

    std::vector<std::string> Logged() const;

    static KLogCapture*       s_pLog;
    static KTempFolder*       s_pClient;
    static KCurrentDirectory* s_pDirectory;
    static HWND               s_hMainWindow;
    static KEngineLibrary*    s_pEngine;
    static KRLLibrary*        s_pRLLibrary;
    static KViewsLoader*      s_pLoader;              // the context releases what it wraps

    KLogCapture&       m_Log     = *s_pLog;
    const KTempFolder& m_Client  = *s_pClient;
    KViewsLoader*      m_pLoader = NULL;
    KViewMessageCapture m_Messages;                  // the views' message boxes, read instead of shown
};

// the represent paths and bytes of the small client
std::string KViewsFilePath(int nID);
std::string KViewsReadFile(const std::string& strPath);   // "<missing>" when there is no such file
