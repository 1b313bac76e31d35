// KNuvSingleton: the viewer application, the one object derived from the
// frame. For now it shows the empty black main window with its menu and
// ends on the menu's exit command; the viewer's start-up, per-frame work and
// commands grow here.
#pragma once

#include "app/QVWin32App.h"

class KNuvSingleton : public QVWin32App
{
public:
    KNuvSingleton();
    virtual ~KNuvSingleton();

    virtual BOOL    OnInit();
    virtual void    OnExit();
    virtual BOOL    OnLoop();
    virtual void    OnPaint(BOOL bEmptyClient);
    virtual BOOL    OnPreMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
};
