// The ini reader: "[section]" lines open a section, "key=value" lines fill
// it; lines starting with ';' or '#' are comments. White space around
// section names, keys and values is dropped; names and keys are matched
// without regard to ASCII letter case, as Windows does. Keys before the
// first section belong to the section with the empty name. When a section
// or key comes twice, the first key found wins.
#include "platform/QVBase.h"

#include "standin/base/QVBasePrivate.h"

#include <new>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unordered_map>

namespace
{

// Works byte by byte without the C library's locale, so bytes above 127, such as parts of UTF-8
// characters, pass unchanged. Load and Find both use it, so stored and requested names meet in the
// same form.
std::string LowerAscii(const char* p, size_t uLength)
{
    std::string str(p, uLength);
    for (char& c : str)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return str;
}

// '\n' is left out because Load has already split the text there; '\r' is in, so lines ending in
// CR LF lose the CR.
BOOL IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Moves both ends inwards until they meet at the latest, so a range of blanks comes out with equal
// pointers, which Load tests for as empty.
void Trim(const char** ppBegin, const char** ppEnd)
{
    while (*ppBegin < *ppEnd && IsBlank(**ppBegin))
        ++*ppBegin;
    while (*ppEnd > *ppBegin && IsBlank((*ppEnd)[-1]))
        --*ppEnd;
}

class KIniFile final : public IQVIniFile
{
public:
    void Load(const char* pcszText, size_t uSize);

    BOOL GetString(const char* pszSection, const char* pszKey, const char* pszDefault, char* pszValue,
                   unsigned uCapacity) override;
    BOOL GetInteger(const char* pszSection, const char* pszKey, int nDefault, int* pnValue) override;
    void Release() override { delete this; }

private:
    const std::string* Find(const char* pszSection, const char* pszKey) const;

    // "section\nkey" (both lowered) to the value
    std::unordered_map<std::string, std::string> m_Values;
};

// The text needs no terminator: each search is bounded by pEnd or by the end of the line.
void KIniFile::Load(const char* pcszText, size_t uSize)
{
    const char* p    = pcszText;
    const char* pEnd = pcszText + uSize;
    std::string strSection;

    // A UTF-8 byte order mark would otherwise count as part of the first line and hide a '[' at
    // its start.
    if (uSize >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < pEnd)
    {
        const char* pLineEnd = (const char*)memchr(p, '\n', (size_t)(pEnd - p));
        const char* pNext    = pLineEnd ? pLineEnd + 1 : pEnd;
        const char* pBegin   = p;
        if (!pLineEnd)
            pLineEnd = pEnd;
        Trim(&pBegin, &pLineEnd);
        // Must come before the first continue, or a skipped line would be read again for ever.
        p = pNext;
        if (pBegin == pLineEnd || *pBegin == ';' || *pBegin == '#')
            continue;
        if (*pBegin == '[')
        {
            const char* pClose = (const char*)memchr(pBegin, ']', (size_t)(pLineEnd - pBegin));
            if (!pClose)
                continue;   // a broken section line is skipped
            const char* pNameBegin = pBegin + 1;
            const char* pNameEnd   = pClose;
            Trim(&pNameBegin, &pNameEnd);
            strSection = LowerAscii(pNameBegin, (size_t)(pNameEnd - pNameBegin));
            continue;
        }
        // Only the first '=' splits the line: "a = b=c" gives the key "a" and the value "b=c".
        const char* pEqual = (const char*)memchr(pBegin, '=', (size_t)(pLineEnd - pBegin));
        if (!pEqual)
            continue;
        const char* pKeyEnd    = pEqual;
        const char* pValueBegin = pEqual + 1;
        const char* pValueEnd   = pLineEnd;
        Trim(&pBegin, &pKeyEnd);
        Trim(&pValueBegin, &pValueEnd);
        if (pBegin == pKeyEnd)
            continue;
        // No line holds a '\n', so the joined name is unambiguous. emplace leaves an existing pair
        // alone, which is how the first key wins.
        m_Values.emplace(strSection + '\n' + LowerAscii(pBegin, (size_t)(pKeyEnd - pBegin)),
                         std::string(pValueBegin, (size_t)(pValueEnd - pValueBegin)));
    }
}

// The result points into m_Values and lasts no longer than the reader. Names are lowered but not
// trimmed here, so blanks in a caller's name count.
const std::string* KIniFile::Find(const char* pszSection, const char* pszKey) const
{
    if (!pszSection || !pszKey)
        return NULL;
    std::string strName = LowerAscii(pszSection, strlen(pszSection)) + '\n' + LowerAscii(pszKey, strlen(pszKey));
    auto        it      = m_Values.find(strName);
    return it == m_Values.end() ? NULL : &it->second;
}

BOOL KIniFile::GetString(const char* pszSection, const char* pszKey, const char* pszDefault, char* pszValue,
                         unsigned uCapacity)
{
    const std::string* pstrValue = Find(pszSection, pszKey);
    if (!pszValue || uCapacity == 0)
        return FALSE;
    QVCopyText(pszValue, uCapacity, pstrValue ? pstrValue->c_str() : (pszDefault ? pszDefault : ""));
    // Tells a stored value from the default: "key=" gives an empty text and TRUE, a missing key
    // gives the default and FALSE.
    return pstrValue != NULL;
}

BOOL KIniFile::GetInteger(const char* pszSection, const char* pszKey, int nDefault, int* pnValue)
{
    const std::string* pstrValue = Find(pszSection, pszKey);
    if (!pnValue)
        return FALSE;
    // A value that does not parse is treated like a missing key: the default replaces whatever the
    // failed parse left in *pnValue.
    if (pstrValue && QVParseInt(pstrValue->c_str(), pnValue))
        return TRUE;
    *pnValue = nDefault;
    return FALSE;
}

}  // namespace

IQVIniFile* QVCreateIniFile(const void* pvBytes, size_t uSize, const char* /*pcszName*/)
{
    if (!pvBytes && uSize)
        return NULL;
    KIniFile* pIniFile = new (std::nothrow) KIniFile();
    if (!pIniFile)
        return NULL;
    pIniFile->Load((const char*)pvBytes, uSize);
    return pIniFile;
}

extern "C" QVBASE_API IQVIniFile* g_OpenIniFile(const char* pszFileName, int /*nMode*/, int /*nFlags*/)
{
    char*       pszText = NULL;
    DWORD       uSize   = 0;
    IQVIniFile* piIni   = NULL;

    if (!QVReadGameFile(pszFileName, &pszText, &uSize))
        return NULL;
    piIni = QVCreateIniFile(pszText, uSize, pszFileName);
    // Load has copied names and values into strings, so the text can go while the reader lives on.
    free(pszText);
    return piIni;
}
