/*
 * Fills the log's settings record for a given current directory; a failed check leaves through
 * Exit0 with FALSE, with the record possibly half filled.
 */
#include "app/QVLogParam.h"

#include "platform/QVCheck.h"

#include <stdio.h>
#include <string.h>

BOOL FillLogParam(const char* pcszCurrentDirectory, QVLOG_PARAM* pParam)
{
    BOOL bResult  = FALSE;
    int  nRetCode = 0;

    QVLOG_PROCESS_ERROR(pcszCurrentDirectory);
    QVLOG_PROCESS_ERROR(pParam);

    memset(pParam, 0, sizeof(*pParam));

    // a longer directory is cut: snprintf always terminates the field
    nRetCode = snprintf(pParam->szPath, sizeof(pParam->szPath), "%s\\%s", pcszCurrentDirectory, "logs");
    QVLOG_PROCESS_ERROR(nRetCode > 0);

    nRetCode = snprintf(pParam->szIdent, sizeof(pParam->szIdent), "%s", "BraskSingleton");
    // Unlike the folder, a cut identity is a failure: its 14 characters and the terminator must
    // fit.
    QVLOG_PROCESS_ERROR(nRetCode > 0 && nRetCode < (int)sizeof(pParam->szIdent));

    pParam->dwOptions     = 1;
    pParam->dwMaxFileSize = 131072;

    bResult = TRUE;
Exit0:
    return bResult;
}
