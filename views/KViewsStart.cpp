/*
 * Builds both views in one straight run in which a failed check skips everything after it, and
 * nothing already made is undone here.
 */
#include "views/KViewsStart.h"

#include "platform/QVCheck.h"
#include "views/KAnimationView.h"
#include "views/KCharacterView.h"

BOOL CreateListViews(HINSTANCE hInstance, HWND hOwner, const char* pcszFunction)
{
    BOOL            bResult        = FALSE;
    int             nRetCode       = FALSE;
    // Declared ahead of the checks, since a jump to Exit0 may not cross an initialisation.
    KCharacterView* pCharacterView = NULL;
    KAnimationView* pAnimationView = NULL;

    pCharacterView = KCharacterView::Create();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, pCharacterView);
    nRetCode = pCharacterView->Init(hInstance, hOwner);
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);
    nRetCode = pCharacterView->LoadData();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);
    // Follows LoadData because marks belong to rows; its outcome does not affect the result.
    pCharacterView->UpdateMarks();                  // the NPCs swapped in an earlier run

    pAnimationView = KAnimationView::Create();
    QVLOG_PROCESS_ERROR_IN(pcszFunction, pAnimationView);
    nRetCode = pAnimationView->Init(hInstance, hOwner);
    QVLOG_PROCESS_ERROR_IN(pcszFunction, nRetCode);

    bResult = TRUE;
Exit0:
    return bResult;
}
