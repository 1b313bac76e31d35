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

// A swap list longer than this is refused unread: a client has fewer than
// 30000 represent IDs, and a line of two is at most 13 bytes (26 in UTF-16),
// which leaves room for comments; endless input ends here.
const size_t RLTOOL_MAX_LIST_BYTES = 4 << 20;

// At most 80 bytes of a line, as a message quotes it: bytes that are not
// printable ASCII as \xNN, "..." after a cut.
std::string QuoteLine(const std::string& strLine)
{
    const size_t RLTOOL_QUOTE_BYTES = 80;

    return RLEscapeBytes(strLine.substr(0, RLTOOL_QUOTE_BYTES), FALSE) +
           (strLine.size() > RLTOOL_QUOTE_BYTES ? "..." : "");
}

// One line of a swap list.
struct KSWAP_LINE
{
    int         nLine;                  // from 1
    std::string strOldID;
    std::string strNewID;
};

// FALSE with a one-line message naming the first malformed line.
BOOL ParseSwapList(const std::string& strList, const char* pcszName, std::vector<KSWAP_LINE>* pLines,
                   KRLTOOL_RUN* pRun)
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
        if (IsRepresentID(Line.strOldID.c_str()) && Line.strNewID == "?")
        {
            RLToolFail(pRun, "%s line %d is \"%s<TAB>?\": export found no official file holding %s's bytes (its file "
                             "changed or was edited); give a NEW or remove the line; nothing applied",
                       pcszName, nLine, Line.strOldID.c_str(), Line.strOldID.c_str());
            goto Exit0;
        }
        if (strText.find('\0') != std::string::npos || !IsRepresentID(Line.strOldID.c_str()) ||
            !IsRepresentID(Line.strNewID.c_str()))
        {
            RLToolFail(pRun, "%s line %d is not \"OLD<TAB>NEW\" with two represent IDs: '%s'; nothing applied",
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
// drops a CR or ends the list at a Ctrl-Z. At most uLimit bytes are read:
// *pbLonger tells that more follow (endless input, /dev/zero).
BOOL ReadListFile(const char* pcszListFile, size_t uLimit, std::string* pstrList, BOOL* pbLonger)
{
    BOOL   bResult = FALSE;
    FILE*  pFile   = NULL;
    char   szBuffer[4096];
    size_t uRead   = 0;

    *pbLonger = FALSE;
    errno     = 0;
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
    while (!*pbLonger && (uRead = fread(szBuffer, 1, sizeof(szBuffer), pFile)) > 0)
    {
        pstrList->append(szBuffer, uRead);
        *pbLonger = pstrList->size() > uLimit;
    }
    QV_PROCESS_ERROR(*pbLonger || !ferror(pFile));

    bResult = TRUE;
Exit0:
    if (pFile && pFile != stdin)
        fclose(pFile);
    return bResult;
}

// UTF-16 code units as UTF-8 (a unit without its pair of surrogates as
// U+FFFD, which no swap line holds).
std::string UTF16ToUTF8(const std::string& strBytes, BOOL bBigEndian)
{
    std::string strText;

    for (size_t i = 0; i + 1 < strBytes.size(); i += 2)
    {
        unsigned char cFirst  = (unsigned char)strBytes[i];
        unsigned char cSecond = (unsigned char)strBytes[i + 1];
        unsigned      uUnit   = bBigEndian ? (cFirst << 8 | cSecond) : (cSecond << 8 | cFirst);
        unsigned      uChar   = uUnit;

        if (uUnit >= 0xD800 && uUnit < 0xDC00 && i + 3 < strBytes.size())
        {
            unsigned char cThird  = (unsigned char)strBytes[i + 2];
            unsigned char cFourth = (unsigned char)strBytes[i + 3];
            unsigned      uLow    = bBigEndian ? (cThird << 8 | cFourth) : (cFourth << 8 | cThird);
            if (uLow >= 0xDC00 && uLow < 0xE000)
            {
                uChar = 0x10000 + ((uUnit - 0xD800) << 10) + (uLow - 0xDC00);
                i += 2;
            }
        }
        if (uChar >= 0xD800 && uChar < 0xE000)
            uChar = 0xFFFD;
        if (uChar < 0x80)
        {
            strText += (char)uChar;
        }
        else if (uChar < 0x800)
        {
            strText += (char)(0xC0 | uChar >> 6);
            strText += (char)(0x80 | (uChar & 0x3F));
        }
        else if (uChar < 0x10000)
        {
            strText += (char)(0xE0 | uChar >> 12);
            strText += (char)(0x80 | (uChar >> 6 & 0x3F));
            strText += (char)(0x80 | (uChar & 0x3F));
        }
        else
        {
            strText += (char)(0xF0 | uChar >> 18);
            strText += (char)(0x80 | (uChar >> 12 & 0x3F));
            strText += (char)(0x80 | (uChar >> 6 & 0x3F));
            strText += (char)(0x80 | (uChar & 0x3F));
        }
    }
    return strText;
}

// A list with a byte-order mark as the same text without one: UTF-8's mark
// goes, UTF-16 (what Windows PowerShell 5's ">" writes, little-endian) is
// read as its text. FALSE for UTF-16 cut in the middle of a unit.
BOOL RemoveByteOrderMark(std::string* pstrList)
{
    const std::string strUTF8Mark("\xEF\xBB\xBF");
    const std::string strLittleMark("\xFF\xFE");
    const std::string strBigMark("\xFE\xFF");
    BOOL              bBigEndian = pstrList->compare(0, strBigMark.size(), strBigMark) == 0;

    if (pstrList->compare(0, strUTF8Mark.size(), strUTF8Mark) == 0)
    {
        pstrList->erase(0, strUTF8Mark.size());
        return TRUE;
    }
    if (!bBigEndian && pstrList->compare(0, strLittleMark.size(), strLittleMark) != 0)
        return TRUE;
    if (pstrList->size() % 2 != 0)
        return FALSE;
    *pstrList = UTF16ToUTF8(pstrList->substr(2), bBigEndian);
    return TRUE;
}

}  // namespace

int ExportCommand(KRLTOOL_RUN* pRun, char** /*ppszArgs*/)
{
    FILE*              pOut   = pRun->pOut;
    std::vector<int>   aOldID = ListBackupIDs(pRun);
    std::vector<int>   aLooseID;
    std::map<int, int> Matched;     // OLD -> NEW
    int                nResult = RLTOOL_OK;

    // the table's IDs ascending: the smallest match wins
    pRun->pStore->MatchOfficialBytes(aOldID, (DWORD)RLTOOL_MAX_ID, &aLooseID, &Matched);
    for (int nOldID : aOldID)
    {
        if (Matched.count(nOldID))
        {
            fprintf(pOut, "%d\t%d\n", nOldID, Matched[nOldID]);
            continue;
        }
        // a line apply refuses: the list is not the client's whole state
        fprintf(pOut, "%d\t?\n", nOldID);
        RLToolSay(pRun->pErr, "represent ID %d: its file holds no official file's bytes (changed after the replacement, "
                              "edited or removed); written as \"%d<TAB>?\", which apply refuses",
                  nOldID, nOldID);
        nResult = RLTOOL_NOTHING;
    }
    return nResult;
}

int ApplyCommand(KRLTOOL_RUN* pRun, char** ppszArgs)
{
    const char*             pcszName     = strcmp(ppszArgs[0], "-") == 0 ? "standard input" : ppszArgs[0];
    int                     nResult      = RLTOOL_FAILED;
    BOOL                    bHeld        = FALSE;
    BOOL                    bLonger      = FALSE;
    std::string             strListFile  = strcmp(ppszArgs[0], "-") == 0 ? "-" : RLToolStartPath(pRun, ppszArgs[0]);
    const char*             pcszListFile = strListFile.c_str();
    std::string             strList;
    std::vector<KSWAP_LINE> Lines;
    QV_FUNCTION_NAME_DECLARE(s_Function);

    if (strListFile.empty())
    {
        RLToolFail(pRun, "the swap list %s cannot be found: the folder rltool was started in cannot be named; give "
                         "its full path",
                   pcszName);
        goto Exit0;
    }
    // the whole list is read and checked before anything is locked or written
    if (!ReadListFile(pcszListFile, RLTOOL_MAX_LIST_BYTES, &strList, &bLonger))
    {
        RLToolFail(pRun, "the swap list cannot be read: %s: %s", pcszName, RLToolSystemReason().c_str());
        goto Exit0;
    }
    if (bLonger)
    {
        RLToolFail(pRun, "the swap list %s is longer than %u bytes (a client has fewer than 30000 represent IDs); "
                         "nothing applied",
                   pcszName, (unsigned)RLTOOL_MAX_LIST_BYTES);
        goto Exit0;
    }
    if (!RemoveByteOrderMark(&strList))
    {
        RLToolFail(pRun, "the swap list %s is UTF-16 cut in the middle of a character; nothing applied", pcszName);
        goto Exit0;
    }
    if (!ParseSwapList(strList, pcszName, &Lines, pRun))
        goto Exit0;
    // the whole list is one writer's: official bytes read by one line are
    // still official when a later line copies them
    bHeld = pRun->pStore->BeginWrites();
    if (!bHeld)
    {
        if (!RLToolDescribeLockFailure().empty())
            RLToolFail(pRun, "the represent files cannot be locked: %s; nothing applied",
                       RLToolDescribeLockFailure().c_str());
        else
            RLToolFail(pRun, "another program is writing the represent files; nothing applied");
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
            std::string strWhy;
            if (eOutcome == RLSO_UNKNOWN)
                strWhy = std::string("no character record under represent ID ") +
                         RLToolGetUnknownID(pRun, pcszOldID, pcszNewID);
            else
                strWhy = RLToolDescribeReplaceFailure(pRun, pcszOldID, pcszNewID, TRUE);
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
