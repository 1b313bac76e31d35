// rltool export and apply: swap lists, one "OLD<TAB>NEW" line per replaced
// represent ID, to hand a whole set of replacements to someone else.
//
// The official bytes of an ID are what a restore would give back: its
// backup's when it has one (the package copy for a backup of a package
// file), else its file. export names, for each replaced ID, the smallest
// represent ID of the table whose official bytes are exactly the bytes its
// loose file holds now. apply copies official bytes too: a NEW that the
// list (or anything before it) has replaced already is copied from its
// official state, so that a list of swaps (401 by 33, 33 by 401) gives the
// same files in any state of the client, and applying it twice gives the
// same files as once.
#include "tools/rltool/KRLToolCommands.h"

#include "platform/QVBase.h"
#include "platform/QVCheck.h"
#include "represent_files/KRLFilePath.h"
#include "represent_files/KRLRepresentID.h"

#include <errno.h>
#include <map>
#include <string.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace
{

// At most 80 bytes of a line, as a message quotes it: bytes that are not
// printable ASCII as \xNN, "..." after a cut.
std::string QuoteLine(const std::string& strLine)
{
    const size_t RLTOOL_QUOTE_BYTES = 80;
    std::string  strQuoted;

    for (size_t i = 0; i < strLine.size() && i < RLTOOL_QUOTE_BYTES; ++i)
    {
        unsigned char cByte = (unsigned char)strLine[i];
        if (cByte >= 0x20 && cByte < 0x7F && cByte != '\\')
        {
            strQuoted += (char)cByte;
        }
        else
        {
            char szEscape[8];
            snprintf(szEscape, sizeof(szEscape), "\\x%02X", cByte);
            strQuoted += szEscape;
        }
    }
    if (strLine.size() > RLTOOL_QUOTE_BYTES)
        strQuoted += "...";
    return strQuoted;
}

// One line of a swap list.
struct KSWAP_LINE
{
    int         nLine;                  // from 1
    std::string strOldID;
    std::string strNewID;
};

// FALSE with a one-line message naming the first malformed line.
BOOL ParseSwapList(const std::string& strList, const char* pcszName, std::vector<KSWAP_LINE>* pLines, FILE* pErr)
{
    BOOL   bResult = FALSE;
    int    nLine   = 0;
    size_t uStart  = 0;

    while (uStart < strList.size())
    {
        size_t      uEnd    = strList.find('\n', uStart);
        std::string strText = strList.substr(uStart, uEnd == std::string::npos ? std::string::npos : uEnd - uStart);
        size_t      uTab    = std::string::npos;
        KSWAP_LINE  Line;

        uStart = uEnd == std::string::npos ? strList.size() : uEnd + 1;
        ++nLine;
        // one CR before the LF; any other byte outside the IDs refuses the list
        if (!strText.empty() && strText.back() == '\r')
            strText.pop_back();
        if (strText.find('\0') == std::string::npos &&
            (strText.find_first_not_of(" \t") == std::string::npos || strText[strText.find_first_not_of(" \t")] == '#'))
            continue;

        uTab          = strText.find('\t');
        Line.nLine    = nLine;
        Line.strOldID = strText.substr(0, uTab);
        Line.strNewID = uTab == std::string::npos ? std::string() : strText.substr(uTab + 1);
        if (strText.find('\0') != std::string::npos || !IsRepresentID(Line.strOldID.c_str()) ||
            !IsRepresentID(Line.strNewID.c_str()))
        {
            fprintf(pErr, "rltool: %s line %d is not \"OLD<TAB>NEW\" with two represent IDs: '%s'; nothing applied\n",
                    pcszName, nLine, QuoteLine(strText).c_str());
            goto Exit0;
        }
        pLines->push_back(Line);
    }

    bResult = TRUE;
Exit0:
    return bResult;
}

// The list's bytes, from a file or standard input alike: no text mode
// drops a CR or ends the list at a Ctrl-Z.
BOOL ReadListFile(const char* pcszListFile, std::string* pstrList)
{
    BOOL   bResult = FALSE;
    FILE*  pFile   = NULL;
    char   szBuffer[4096];
    size_t uRead   = 0;

    errno = 0;
    if (strcmp(pcszListFile, "-") == 0)
    {
        pFile = stdin;
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    }
    else
    {
        pFile = fopen(pcszListFile, "rb");
    }
    QV_PROCESS_ERROR(pFile);
    while ((uRead = fread(szBuffer, 1, sizeof(szBuffer), pFile)) > 0)
        pstrList->append(szBuffer, uRead);
    QV_PROCESS_ERROR(!ferror(pFile));

    bResult = TRUE;
Exit0:
    if (pFile && pFile != stdin)
        fclose(pFile);
    return bResult;
}

}  // namespace

int ExportCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    FILE*              pOut   = pRun->pOut;
    std::vector<int>   aOldID = ListBackupIDs(pRun);
    std::vector<int>   aLooseID;
    std::map<int, int> Matched;     // OLD -> NEW

    // the table's IDs ascending: the smallest match wins
    pRun->pStore->MatchOfficialBytes(aOldID, (DWORD)RLTOOL_MAX_ID, &aLooseID, &Matched);
    for (int nOldID : aOldID)
    {
        if (Matched.count(nOldID))
            fprintf(pOut, "%d\t%d\n", nOldID, Matched[nOldID]);
        else
            fprintf(pOut, "%d\t?\n", nOldID);
    }
    return RLTOOL_OK;
}

int ApplyCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*             pcszName     = strcmp(ppszArgs[0], "-") == 0 ? "standard input" : ppszArgs[0];
    FILE*                   pErr         = pRun->pErr;
    int                     nResult      = RLTOOL_FAILED;
    BOOL                    bHeld        = FALSE;
    std::string             strListFile  = strcmp(ppszArgs[0], "-") == 0 ? "-" : RLToolStartPath(pRun, ppszArgs[0]);
    const char*             pcszListFile = strListFile.c_str();
    std::string             strList;
    std::vector<KSWAP_LINE> Lines;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    if (!ReadListFile(pcszListFile, &strList))
    {
        RLToolFail(pRun, "the swap list cannot be read: %s: %s", pcszName, RLToolSystemReason().c_str());
        goto Exit0;
    }
    // the whole list is checked before anything is written
    if (!ParseSwapList(strList, pcszName, &Lines, pErr))
        goto Exit0;
    // the whole list is one writer's: official bytes read by one line are
    // still official when a later line copies them
    bHeld = pRun->pStore->BeginWrites();
    if (!bHeld)
    {
        if (!RLToolDescribeLockFailure().empty())
            fprintf(pErr, "rltool: the represent files cannot be locked: %s; nothing applied\n",
                    RLToolDescribeLockFailure().c_str());
        else
            fprintf(pErr, "rltool: another program is writing the represent files; nothing applied\n");
        goto Exit0;
    }

    for (const KSWAP_LINE& Line : Lines)
    {
        const char*       pcszOldID = Line.strOldID.c_str();
        const char*       pcszNewID = Line.strNewID.c_str();
        KRL_STORE_OUTCOME eOutcome  = RLSO_FAILED;
        std::string       strWhere  = std::string(pcszName) + " line " + std::to_string(Line.nLine);

        errno    = 0;
        eOutcome = pRun->pStore->Replace(pcszOldID, pcszNewID, RLNB_OFFICIAL, pRun->bForce, s_Function.sz);
        if (eOutcome == RLSO_CHANGED)
        {
            RLToolReportChanged(pRun, (strWhere + ": ").c_str(), pcszOldID, "not replaced",
                                "rltool apply --force overwrites it", "; the lines before it are applied");
            nResult = RLTOOL_NOTHING;
            goto Exit0;
        }
        if (eOutcome != RLSO_DONE)
        {
            char        szFilePath[MAX_PATH];
            std::string strWhy = "no character record for one of them";
            if (eOutcome != RLSO_UNKNOWN)
                strWhy = (GetRLFilePath(pcszOldID, szFilePath) ? std::string(szFilePath) + ": " : "") +
                         RLToolSystemReason();
            RLToolFail(pRun, "%s: replacing %s by %s failed (%s); the lines before it are applied", strWhere.c_str(),
                       pcszOldID, pcszNewID, strWhy.c_str());
            goto Exit0;
        }
        RLToolJournalReplace(pRun, ("apply " + strWhere).c_str(), pcszOldID, pcszNewID);
    }

    nResult = RLTOOL_OK;
Exit0:
    if (bHeld)
        pRun->pStore->EndWrites();
    return nResult;
}
