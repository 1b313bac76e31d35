// npcview: the viewer with a command line, to look at one NPC of the client
// through the viewer's own start-up, frame and shutdown. Run it in a client
// folder beside the program files:
//
//   npcview [ID] [-play ANIMATION_ID] [-exit MS]
//     ID                 the represent ID to show after start-up (default 33)
//     -play ANIMATION_ID once the NPC stands, play that animation of its unit
//     -exit MS           close MS milliseconds after start-up
//
// Right-drag orbits, the wheel zooms (the viewer's own input), the space bar
// plays the unit's next play-once animation (the idle loop comes back when
// it ends). The window is captioned "npcview"; the log is the viewer's, with
// "<npcview Exit>" written at the end of a run that started.
#include "app/KNuvSingleton.h"
#include "platform/QVCheck.h"
#include "represent/KRepresent.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

#include <stdlib.h>
#include <string.h>

namespace
{

class KNpcView : public KNuvSingleton
{
public:
    BOOL OnInit() override
    {
        BOOL        bResult    = FALSE;
        int         nRetCode   = FALSE;
        KRepresent* pRepresent = NULL;

        ReadCommandLine();

        nRetCode = KNuvSingleton::OnInit();
        QV_PROCESS_ERROR(nRetCode);
        pRepresent = s_pRepresent;

        nRetCode = SetTitle("npcview");
        QVLOG_PROCESS_ERROR(nRetCode);

        // one NPC in the whole window: the list windows would stand over it
        if (s_CharacterView)
            ShowWindow(s_CharacterView->m_ListView.m_hMainWindow, SW_HIDE);
        if (s_AnimationView)
            ShowWindow(s_AnimationView->m_ListView.m_hMainWindow, SW_HIDE);

        // the NPC shown as a click on its row shows it
        if (strcmp(m_pcszID, "33") != 0)
        {
            QVLOG_PROCESS_ERROR(s_CharacterView);
            nRetCode = s_CharacterView->UpdateDisplayData(m_pcszID);
            QVLOG_PROCESS_ERROR(nRetCode);
        }
        if (m_dwPlayID)
        {
            nRetCode = pRepresent->m_Character.PlayAnimation(m_dwPlayID);
            QVLOG_PROCESS_ERROR(nRetCode);
        }
        m_dwStart = GetTickCount();

        bResult = TRUE;
    Exit0:
        return bResult;
    }

    BOOL OnLoop() override
    {
        KNuvSingleton::OnLoop();
        return !m_dwExitAfter || GetTickCount() - m_dwStart < m_dwExitAfter;
    }

    void OnExit() override
    {
        QVLogPrintf(QVLOG_INFO, "<npcview Exit>\n");
        KNuvSingleton::OnExit();
    }

    LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_KEYDOWN && wParam == VK_SPACE)
            PlayNextAnimation();
        return KNuvSingleton::OnMessage(uMsg, wParam, lParam);
    }

private:
    void ReadCommandLine()
    {
        for (int i = 1; i < __argc; ++i)
        {
            if (strcmp(__argv[i], "-play") == 0 && i + 1 < __argc)
                m_dwPlayID = (DWORD)strtoul(__argv[++i], NULL, 10);
            else if (strcmp(__argv[i], "-exit") == 0 && i + 1 < __argc)
                m_dwExitAfter = (DWORD)strtoul(__argv[++i], NULL, 10);
            else
                m_pcszID = __argv[i];
        }
    }

    // the unit's next play-once animation, so that its end and the idle
    // loop's return can be seen
    void PlayNextAnimation()
    {
        const KRLUnit* pUnit = s_pRepresent ? s_pRepresent->m_Character.m_pUnit : NULL;
        if (!pUnit || pUnit->nAnimationCount <= 0)
            return;
        for (int i = 0; i < pUnit->nAnimationCount; ++i)
        {
            int                 nIndex     = (m_nNextAnimation + i) % pUnit->nAnimationCount;
            const KRLAnimation* pAnimation = &pUnit->pAnimations[nIndex];
            if (pAnimation->nPlayMode == 0)
            {
                m_nNextAnimation = (nIndex + 1) % pUnit->nAnimationCount;
                s_pRepresent->m_Character.PlayAnimation(pAnimation->dwAnimationID);
                return;
            }
        }
    }

    const char* m_pcszID         = "33";
    DWORD       m_dwPlayID       = 0;
    DWORD       m_dwExitAfter    = 0;
    DWORD       m_dwStart        = 0;
    int         m_nNextAnimation = 0;
};

KNpcView s_NpcView;

}  // namespace
