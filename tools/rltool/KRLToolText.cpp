/*
 * Converts text between the table's bytes and the encoding the user reads and types, and renders
 * raw bytes for messages. Init settles the user's encoding once and leaves in the object what the
 * other methods read: whether bytes pass unchanged, the two names, and the code page or iconv
 * handles. Output is added to the end of the caller's string, while ToTable replaces its string.
 * On Windows a conversion takes two steps through wide characters; elsewhere one iconv run does
 * it. Text that is pure ASCII skips the converters, since GBK and UTF-8 write it alike.
 */
#include "tools/rltool/KRLToolText.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <iconv.h>
#endif

namespace
{

BOOL IsASCII(const char* pcszText, size_t uLength)
{
    // The cast matters where char is signed: 0xD5 would be negative there and pass for ASCII. An
    // empty text counts as ASCII.
    for (size_t i = 0; i < uLength; ++i)
        if ((unsigned char)pcszText[i] >= 0x80)
            return FALSE;
    return TRUE;
}

#ifdef _WIN32
const UINT RLTOOL_TABLE_CODE_PAGE = 936;            // GBK, the game's ANSI code page, whatever the system's is

// Text of one code page as wide characters; FALSE for bytes that are not
// text of it.
BOOL ToWide(UINT uCodePage, const char* pcszText, size_t uLength, std::vector<wchar_t>* paWide)
{
    int nWide = 0;

    // One wide character per byte is enough, plus one for the terminator: four GBK bytes holding
    // two characters get 5 places, of which 3 are kept.
    paWide->assign(uLength + 1, L'\0');
    // The API treats a length of zero as an error, so an empty text is answered here, with the
    // terminator alone.
    if (uLength == 0)
        return TRUE;
    nWide = MultiByteToWideChar(uCodePage, MB_ERR_INVALID_CHARS, pcszText, (int)uLength, paWide->data(),
                                (int)paWide->size());
    if (nWide <= 0)
        return FALSE;
    (*paWide)[(size_t)nWide] = L'\0';
    // Exactly one terminator stays at the end: some callers take size() - 1 as the length, and
    // AppendOutput measures with wcslen.
    paWide->resize((size_t)nWide + 1);
    return TRUE;
}

// Wide characters in a code page, appended; FALSE (nothing appended) for a
// character it has no equivalent of.
BOOL AppendFromWide(UINT uCodePage, const wchar_t* pcwszText, size_t uLength, std::string* pstrText)
{
    BOOL              bDefault = FALSE;
    std::vector<char> aBytes(uLength * 4 + 4);
    int               nBytes   = 0;

    if (uLength == 0)
        return TRUE;
    // WC_NO_BEST_FIT_CHARS keeps a character from silently becoming a look-alike, and bDefault
    // reports one replaced by the default character. The API rejects a default-character pointer
    // for CP_UTF8, hence the two cases.
    nBytes = WideCharToMultiByte(uCodePage, uCodePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS, pcwszText, (int)uLength,
                                 aBytes.data(), (int)aBytes.size(), NULL, uCodePage == CP_UTF8 ? NULL : &bDefault);
    if (nBytes <= 0 || bDefault)
        return FALSE;
    pstrText->append(aBytes.data(), (size_t)nBytes);
    return TRUE;
}
#else
const char* const RLTOOL_TABLE_CHARSET = "GBK";     // the game's ANSI code page

// The locale's word for UTF-8, as the C library reads the variables.
BOOL IsUTF8Locale()
{
    const char* pcszLocale = NULL;
    // The first variable with a non-empty value decides, even against a later one: LC_ALL=C with
    // LANG=en_US.UTF-8 is not UTF-8.
    for (const char* pcszName : {"LC_ALL", "LC_CTYPE", "LANG"})
    {
        pcszLocale = getenv(pcszName);
        if (pcszLocale && pcszLocale[0])
            break;
    }
    if (!pcszLocale || !pcszLocale[0])
        return FALSE;
    std::string strLocale;
    // Dropping hyphens and case lets one search match the usual spellings: "zh_CN.UTF-8" becomes
    // "zh_cn.utf8".
    for (const char* p = pcszLocale; *p; ++p)
        if (*p != '-')
            strLocale += (char)tolower((unsigned char)*p);
    return strLocale.find("utf8") != std::string::npos;
}

// One run of iconv over a whole text, appended to *pstrOut in place (a
// listing converts a name per line: no buffer of its own for each); FALSE,
// *pstrOut as it was, on a byte it cannot convert.
BOOL Convert(void* pvConverter, const char* pcszFrom, size_t uLength, size_t uOutRatio, std::string* pstrOut)
{
    iconv_t hConverter = (iconv_t)pvConverter;
    size_t  uStart     = pstrOut->size();
    // uOutRatio is the most output bytes per input byte, rounded up. A GBK pair becomes at most
    // three UTF-8 bytes, so ratio 2 gives it 2 * 2 + 8 = 12 bytes of room.
    size_t  uRoom      = uLength * uOutRatio + 8;
    char*   pIn        = const_cast<char*>(pcszFrom);
    size_t  uIn        = uLength;

    pstrOut->resize(uStart + uRoom);
    // Taken after the resize, which may move the string's storage.
    char*  pOut = &(*pstrOut)[uStart];
    size_t uOut = uRoom;
    // The handle is shared between calls, so it goes back to its initial state first; a run that
    // failed halfway must not affect the next text.
    iconv(hConverter, NULL, NULL, NULL, NULL);
    // The second call, without input, flushes what the converter still holds. Output already
    // written when either call fails is cut off below.
    if (iconv(hConverter, &pIn, &uIn, &pOut, &uOut) == (size_t)-1 || uIn != 0 ||
        iconv(hConverter, NULL, NULL, &pOut, &uOut) == (size_t)-1)
    {
        pstrOut->resize(uStart);
        return FALSE;
    }
    pstrOut->resize(uStart + (uRoom - uOut));
    return TRUE;
}
#endif

}  // namespace

BOOL RLIsLeadByte(unsigned char cByte)
{
#ifdef _WIN32
    return IsDBCSLeadByteEx(RLTOOL_TABLE_CODE_PAGE, cByte);
#else
    return cByte >= 0x81 && cByte <= 0xFE;
#endif
}

size_t RLGetWholeTextLength(const char* pcszTable, size_t uLength)
{
    // The walk must begin at the first byte, because a trail byte can have the value of a lead
    // byte or of an ASCII letter. For D5 C5 D5, i goes to 2, the next step would reach 4, and the
    // result is 2. Trail bytes are not checked here; the conversion does that.
    size_t i = 0;
    while (i < uLength)
    {
        size_t uNext = i + (RLIsLeadByte((unsigned char)pcszTable[i]) ? 2 : 1);
        if (uNext > uLength)
            break;
        i = uNext;
    }
    return i;
}

std::string RLDescribeBytes(const char* pcszBytes, size_t uLength)
{
    std::string strBytes;
    char        szByte[4];
    for (size_t i = 0; i < uLength; ++i)
    {
        // Without the cast a negative char would be widened and print as FFFFFFD5, cut to fit
        // szByte.
        snprintf(szByte, sizeof(szByte), "%02X", (unsigned char)pcszBytes[i]);
        if (i > 0)
            strBytes += ' ';
        strBytes += szByte;
    }
    return strBytes;
}

std::string RLEscapeBytes(const std::string& strBytes, BOOL bControlsOnly)
{
    std::string strEscaped;
    char        szEscape[8];

    strEscaped.reserve(strBytes.size());
    for (char cChar : strBytes)
    {
        unsigned char cByte   = (unsigned char)cChar;
        BOOL          bEscape = cByte < 0x20 || cByte == 0x7F;
        // The backslash is escaped too in this mode, as \x5C, so that a backslash in the result
        // always starts an escape.
        if (!bControlsOnly)
            bEscape = bEscape || cByte >= 0x80 || cByte == '\\';
        if (!bEscape)
        {
            strEscaped += cChar;
            continue;
        }
        snprintf(szEscape, sizeof(szEscape), "\\x%02X", cByte);
        strEscaped += szEscape;
    }
    return strEscaped;
}

// Until Init runs, m_bSame lets table text pass unchanged, and the null handles give the
// destructor nothing to close.
KRLToolText::KRLToolText()
    : m_bSame(TRUE)
#ifdef _WIN32
    , m_uUserCodePage(0)
#else
    , m_pToUser(NULL)
    , m_pToTable(NULL)
    , m_pWideToUser(NULL)
    , m_bWideRefused(FALSE)
#endif
{
    m_szUserName[0]  = '\0';
    m_szTableName[0] = '\0';
}

KRLToolText::~KRLToolText()
{
#ifndef _WIN32
    // A null test is enough because a failed iconv_open is stored as NULL, never as (iconv_t)-1.
    // This also closes the one converter that opened when Init failed on the other.
    for (void* pvConverter : {m_pToUser, m_pToTable, m_pWideToUser})
        if (pvConverter)
            iconv_close((iconv_t)pvConverter);
#endif
}

BOOL KRLToolText::Init(const char* pcszEncoding, FILE* pOut, std::string* pstrError)
{
    BOOL bResult = FALSE;
    BOOL bUTF8   = FALSE;

    // The match is exact and in lower case: "UTF-8" is refused.
    if (pcszEncoding && strcmp(pcszEncoding, "utf-8") != 0 && strcmp(pcszEncoding, "gbk") != 0)
    {
        *pstrError = std::string("unknown encoding '") + pcszEncoding + "' (gbk or utf-8)";
        goto Exit0;
    }

#ifdef _WIN32
    {
        // The braces keep uTable out of scope at Exit0; the goto above could not jump past its
        // initialisation otherwise.
        UINT uTable = RLTOOL_TABLE_CODE_PAGE;
        if (pcszEncoding)
            m_uUserCodePage = strcmp(pcszEncoding, "utf-8") == 0 ? CP_UTF8 : 936;
        else if (GetFileType((HANDLE)_get_osfhandle(_fileno(pOut))) == FILE_TYPE_CHAR && GetConsoleOutputCP() != 0)
            m_uUserCodePage = GetConsoleOutputCP();
        else
            m_uUserCodePage = GetACP();
        m_bSame = m_uUserCodePage == uTable;
        snprintf(m_szTableName, sizeof(m_szTableName), "code page %u", uTable);
        snprintf(m_szUserName, sizeof(m_szUserName), "code page %u", m_uUserCodePage);
        (void)bUTF8;
    }
#else
    (void)pOut;
    bUTF8   = pcszEncoding ? strcmp(pcszEncoding, "utf-8") == 0 : IsUTF8Locale();
    m_bSame = !bUTF8;
    snprintf(m_szTableName, sizeof(m_szTableName), "%s", RLTOOL_TABLE_CHARSET);
    // Not just for messages: AppendOutput passes this name to iconv_open, so it must stay one that
    // iconv knows.
    snprintf(m_szUserName, sizeof(m_szUserName), "%s", bUTF8 ? "UTF-8" : RLTOOL_TABLE_CHARSET);
    // rltool's own texts are converted when one is first written: a listing
    // writes none, and the converter to GBK is a module of its own to load
    if (bUTF8)
    {
        // iconv_open takes the target encoding first, then the source.
        m_pToUser  = (void*)iconv_open("UTF-8", RLTOOL_TABLE_CHARSET);
        m_pToTable = (void*)iconv_open(RLTOOL_TABLE_CHARSET, "UTF-8");
        if (m_pToUser == (void*)(iconv_t)-1)
            m_pToUser = NULL;
        if (m_pToTable == (void*)(iconv_t)-1)
            m_pToTable = NULL;
        if (!m_pToUser || !m_pToTable)
        {
            *pstrError = std::string("the system cannot convert between ") + RLTOOL_TABLE_CHARSET + " and UTF-8";
            goto Exit0;
        }
    }
#endif

    bResult = TRUE;
Exit0:
    return bResult;
}

// Reached from the inline AppendOutput when m_bSame is FALSE, which after a successful Init means
// that m_pToUser is open.
BOOL KRLToolText::AppendConverted(const char* pcszTable, size_t uLength, std::string* pstrText) const
{
    BOOL bResult = FALSE;

    // most names of a script's table are ASCII: no conversion to pay for
    if (IsASCII(pcszTable, uLength))
    {
        pstrText->append(pcszTable, uLength);
        bResult = TRUE;
        goto Exit0;
    }
    // A half character at the end would make the whole conversion fail. A lone lead byte leaves
    // length 0, which appends nothing and succeeds.
    uLength = RLGetWholeTextLength(pcszTable, uLength);
#ifdef _WIN32
    {
        std::vector<wchar_t> aWide;
        if (!ToWide(RLTOOL_TABLE_CODE_PAGE, pcszTable, uLength, &aWide))
            goto Exit0;
        bResult = AppendOutput(aWide.data(), pstrText);
    }
#else
    bResult = Convert(m_pToUser, pcszTable, uLength, 2, pstrText);
#endif
Exit0:
    return bResult;
}

BOOL KRLToolText::AppendOutput(const wchar_t* pcwszText, std::string* pstrText) const
{
    BOOL   bResult = FALSE;
    size_t uLength = wcslen(pcwszText);

#ifdef _WIN32
    bResult = AppendFromWide(m_uUserCodePage, pcwszText, uLength, pstrText);
#else
    // Tried once: m_bWideRefused remembers a failed open, so that later texts fail at once without
    // asking the system again.
    if (!m_pWideToUser && !m_bWideRefused)
    {
        m_pWideToUser = (void*)iconv_open(m_szUserName, "WCHAR_T");
        if (m_pWideToUser == (void*)(iconv_t)-1)
            m_pWideToUser = NULL;
        m_bWideRefused = !m_pWideToUser;
    }
    // iconv counts bytes, hence the factor. A four-byte wchar_t needs at most four bytes in UTF-8,
    // so ratio 1 is enough.
    bResult = m_pWideToUser && Convert(m_pWideToUser, (const char*)pcwszText, uLength * sizeof(wchar_t), 1, pstrText);
#endif
    return bResult;
}

void KRLToolText::AppendMessage(const char* pcszText, std::string* pstrText) const
{
#ifdef _WIN32
    // messages quote the command line and paths, text of the ANSI code page
    std::vector<wchar_t> aWide;
    size_t               uLength = strlen(pcszText);
    // The size() - 1 leaves out the terminator. AppendFromWide appends nothing when it fails, so
    // the plain append below never doubles a text.
    if (m_uUserCodePage != GetACP() && !IsASCII(pcszText, uLength) && ToWide(CP_ACP, pcszText, uLength, &aWide) &&
        AppendFromWide(m_uUserCodePage, aWide.data(), aWide.size() - 1, pstrText))
        return;
#endif
    pstrText->append(pcszText);
}

BOOL KRLToolText::ToTable(const char* pcszText, std::string* pstrTable) const
{
    size_t uLength = strlen(pcszText);

    // A failed conversion therefore leaves *pstrTable empty. pcszText must not point into it.
    pstrTable->clear();
#ifdef _WIN32
    // the command line arrives in the system's ANSI code page: the table's
    // bytes under code page 936, else converted
    std::vector<wchar_t> aWide;
    if (GetACP() == RLTOOL_TABLE_CODE_PAGE || IsASCII(pcszText, uLength))
    {
        pstrTable->assign(pcszText, uLength);
        return TRUE;
    }
    return ToWide(CP_ACP, pcszText, uLength, &aWide) &&
           AppendFromWide(RLTOOL_TABLE_CODE_PAGE, aWide.data(), aWide.size() - 1, pstrTable);
#else
    if (m_bSame || IsASCII(pcszText, uLength))
    {
        pstrTable->assign(pcszText, uLength);
        return TRUE;
    }
    // Ratio 1 is enough because GBK text is no longer than its UTF-8 form: a three-byte character
    // becomes two bytes.
    return Convert(m_pToTable, pcszText, uLength, 1, pstrTable);
#endif
}
