// KNuvSingleton: the viewer application, the one object derived from the
// frame. Its start-up prepares the client's file system and packages, loads
// the engine and the represent library from the program's folder, makes the
// represent context and shows NPC 33 in scene 3; its shutdown takes all of
// it down in reverse, each interface released before its library is freed.
// Its message handler runs the main menu's commands, the find and help
// dialogs, the restore-all confirmation and the camera's mouse control.
//
// Rules for callers: only the frame calls the hooks, on the main thread.
// The libraries are loaded by full path from the program's folder only, so
// that no file of the same name elsewhere (the current directory, the path)
// is ever run.
#pragma once

#include "app/KViewerPlaces.h"
#include "app/QVWin32App.h"
#include "client/KEngineLibrary.h"
#include "client/KRLLibrary.h"
#include "client/QVClientSetup.h"
#include "client/QVSystem.h"
#include "platform/BraskRepresent.h"
#include "platform/QV3DEngine.h"
#include "views/KRepresentWatch.h"

class KNuvSingleton : public QVWin32App, public IQV3DSoundShellHolder
{
public:
    KNuvSingleton();
    virtual ~KNuvSingleton();                       // releases nothing: OnExit does

    virtual BOOL    OnInit();                       // the whole start-up; FALSE after any failure, all released
    virtual void    OnExit();                       // the context, the packages, the represent library, the engine
    virtual BOOL    OnLoop();                       // one engine frame, a repaint request, the collectors' turn
    virtual void    OnPaint(BOOL bEmptyClient);     // nothing: the engine draws
    virtual BOOL    OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);  // FALSE always
    virtual LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);                       // 0 always
    virtual HANDLE  GetWaitHandle();                // the represent folders' change notification
    virtual void    OnWaitHandle();                 // a change noted; it counts once it has settled

    // the sound shell the engine could ask for: there is none
    virtual int  IsSoundShellReady();               // 1
    virtual void LockSoundShell();
    virtual void UnlockSoundShell();
    virtual int  GetSoundShell();                   // 0

    void OnCommand(UINT uCommandID);                // a main menu command
    void OnViewNameChecked();                       // the name caption on or off, then its check mark
    void OnViewTitleChecked();                      // the title caption on or off, then its check mark
    void OnRestoreAllCommand();                     // after the user's OK: every NPC back to the official version

protected:
    // The start-up's stages, in the order OnInit runs them between the
    // loading window's progress steps. A harness that runs the viewer
    // without the loading window calls them itself in the same order and
    // leaves out the ones it does not need; OnExit takes down whatever they
    // built. Each logs its failing step (the later ones under
    // "KNuvSingleton::OnInit", whose steps they are) and leaves what it built
    // for OnInit's exits or OnExit.
    virtual BOOL LocateFolders();                   // m_szExePath and m_szClientPath: both the program's folder
    BOOL InitClientFiles();                         // the folders, the file system on the client's, the start line
    BOOL Init3DEngine();                            // frees its library on its own failures
    BOOL InitRepresent();                           // frees its library on its own failures
    BOOL CreateContext();                           // the context on the engine with m_piRLLoader, the table, the backups
    BOOL CreateViews();                             // both list windows, the character list filled
    void ShowMainWindow();                          // normal or maximised as created, in front, with the focus
    BOOL CreateScene();                             // scene 3 in the main window, the start-up camera, the character in it
    // NPC 33 standing in the scene, playing its idle animation; its row
    // selected and focused, its animations listed, as after a click
    BOOL ShowFirstCharacter();
    void PlaceListWindows();                        // the places the player gave them last time, when there are
    void SavePlaces();                              // the list windows' places into the settings file
    void StartWatch();                              // the represent folders watched from now on; logged when not

    // after restore-all or another program's write: the Description cells
    // filled and the NPC shown, read again from the files as they are now
    BOOL ShowChangedData();
    void OnOutsideChange();                         // another program wrote represent files: all read again

    void FreeRepresent();                           // the represent object released, then its library; safe when not loaded
    void Free3DEngine();                            // the manager released, then its library; safe when not loaded

    char                m_szExePath[nExePathBufferSize];  // the program's folder, with its backslash: the libraries
    KEngineLibrary      m_EngineLibrary;            // the engine's library, its manager and its XLogic interface
    KRLLibrary          m_RLLibrary;                // the represent library and its represent object; the loader
                                                    // is taken from it into m_piRLLoader
    IRLLoader*          m_piRLLoader;               // handed to the represent context, which releases it; a
                                                    // harness may put its own here before CreateContext
    char                m_szClientPath[nExePathBufferSize];  // the game's files, with its backslash; the viewer
                                                             // runs in the program's folder, a harness may not
    DWORD               m_dwRepaintTime;            // tick count of the last repaint request
    KRepresentWatch     m_Watch;                    // the represent folders, once start-up is through
    BOOL                m_bSavePlaces;              // OnInit went through: the places are kept at the end
};

// The find dialog (107): the NPC of the name typed is selected in the
// character list and shown; the same name again moves on to the next NPC of
// that name (ascending represent IDs, round again after the last). A name no
// NPC has is told, with names that contain it. The help dialog (110): what
// the mouse does. Both are modal, owned by the main window.
void             ShowFindDialog();
void             ShowHelpDialog();
INT_PTR CALLBACK FindDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HelpDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void             FindCharacterByName(const char* pcszName);   // what the find dialog's OK does
